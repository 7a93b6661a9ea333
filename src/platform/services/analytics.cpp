#include "platform/services/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/services/tasks.h"

namespace strilka {
namespace {
Analytics* instance = nullptr;

// The log opened for appending: never through a link put in its place (it would write wherever the link
// points), never a pipe or a device. -1 with errno set otherwise.
int OpenLog(const std::filesystem::path& file) {
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

void Analytics::SetInstance(Analytics* analytics) {
  instance = analytics;
}

Analytics* Analytics::Instance() {
  return instance;
}

JsonLinesAnalytics::JsonLinesAnalytics(std::string folder, Post post, uintmax_t maxBytes)
    : now([] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      }),
      folder_(std::move(folder)),
      post_(std::move(post)),
      maxBytes_(maxBytes) {
  // One poster: lines reach the endpoint in the order they happened.
  if (post_) poster_ = std::make_unique<WorkerPool>(1);
}

// Lines not yet posted are dropped: the program never waits on its way out for a slow endpoint.
JsonLinesAnalytics::~JsonLinesAnalytics() {
  *closing_ = true;
}

void JsonLinesAnalytics::LogEvent(const std::string& name,
                                  const std::vector<AnalyticsParameter>& parameters) {
  nlohmann::ordered_json line;
  line["event"] = name;
  line["time"] = now();
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (const AnalyticsParameter& p : parameters) {
    if (const auto* text = std::get_if<std::string>(&p.value))
      params[p.name] = *text;
    else
      params[p.name] = std::get<int64_t>(p.value);
  }
  line["parameters"] = std::move(params);
  // Texts from outside (a crossword's words) may hold anything: never let a bad byte throw here.
  const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

  std::lock_guard lock(mutex_);
  namespace fs = std::filesystem;
  const fs::path file = fs::path(folder_) / "analytics.jsonl";
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() == fs::file_type::regular && fs::file_size(file, ec) >= maxBytes_ &&
      !ec)
    fs::rename(file, fs::path(folder_) / "analytics.1.jsonl", ec);
  if (const int fd = OpenLog(file); fd >= 0) {
    const bool ok = WriteAll(fd, text + '\n');
    ::close(fd);
    if (!ok) Log::W("[Analytics] cannot write " + file.string());
  } else {
    Log::W("[Analytics] cannot open " + file.string() + ": " +
           (errno == ELOOP ? std::string("a link, not a regular file") : std::strerror(errno)));
  }
  if (post_) {
    poster_->Submit([post = post_, text, closing = closing_] {
      if (!*closing) post(text, *closing);
    });
  }
}

std::string RecordingAnalytics::Event::Text() const {
  std::string s = name;
  for (const AnalyticsParameter& p : parameters) {
    s += " " + p.name + "=";
    if (const auto* text = std::get_if<std::string>(&p.value))
      s += *text;
    else
      s += std::to_string(std::get<int64_t>(p.value));
  }
  return s;
}

}  // namespace strilka
