#pragma once

// Remote configuration as the game sees it: defaults, a document of key → value fetched from a
// configured address and activated, the activated values kept in the data folder between runs.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace strilka {

class FileStore;

using ConfigDefault = std::variant<int64_t, std::string>;

class ConfigService {
 public:
  virtual ~ConfigService() = default;
  virtual void SetDefaults(std::map<std::string, ConfigDefault> defaults) = 0;
  // The value in force (the activated one, else the default); none when it is of another kind.
  virtual std::optional<std::string> Text(const std::string& key) const = 0;
  virtual std::optional<int64_t> Integer(const std::string& key) const = 0;
  // Fetches, unless the last fetched document is younger than `cacheSeconds`. `done(error)` runs once,
  // on any thread; the error is empty on success.
  virtual void Fetch(double cacheSeconds, std::function<void(const std::string& error)> done) = 0;
  // The fetched values become the ones in force. Returns the error, or "".
  virtual std::string Activate() = 0;
};

// The documents live in `folder`: "fetched.json" as it came, "active.json" as activated. Without a
// transport there is no address to fetch from, and only the defaults count.
class StoredConfig : public ConfigService {
 public:
  // `transport` serves `document` (a path below its address).
  StoredConfig(std::string folder, std::shared_ptr<FileStore> transport, std::string document);
  ~StoredConfig() override;
  void SetDefaults(std::map<std::string, ConfigDefault> defaults) override;
  std::optional<std::string> Text(const std::string& key) const override;
  std::optional<int64_t> Integer(const std::string& key) const override;
  void Fetch(double cacheSeconds, std::function<void(const std::string& error)> done) override;
  std::string Activate() override;

  static constexpr uintmax_t kMaxDocument = 1 << 20;

 private:
  struct Values;
  std::string folder_;
  std::shared_ptr<FileStore> transport_;
  std::string document_;
  std::map<std::string, ConfigDefault> defaults_;
  std::unique_ptr<Values> active_;
};

}  // namespace strilka
