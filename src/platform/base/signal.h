#pragma once

// Multicast events without results: the subscriptions every layer offers (currency, language, colours).

#include <functional>
#include <utility>
#include <vector>

namespace strilka {

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;
  int Add(Handler h) {
    handlers_.emplace_back(++next_, std::move(h));
    return next_;
  }
  void Remove(int id) {
    std::erase_if(handlers_, [id](const auto& p) { return p.first == id; });
  }
  void RemoveAll() { handlers_.clear(); }
  void Invoke(Args... args) {
    auto copy = handlers_;  // a handler may add or remove handlers
    for (auto& [id, h] : copy)
      h(args...);
  }
  size_t Count() const { return handlers_.size(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int next_ = 0;
};
using Event = Signal<>;

}  // namespace strilka
