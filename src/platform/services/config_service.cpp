#include "platform/services/config_service.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/services/file_store.h"
#include "platform/services/files.h"

namespace strilka {

struct StoredConfig::Values {
  nlohmann::json object = nlohmann::json::object();
};

namespace {

namespace fs = std::filesystem;

// The document at `path` as an object of values; an error text otherwise.
std::variant<nlohmann::json, std::string> ReadDocument(const fs::path& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return "cannot read " + path.string() + ": " + ec.message();
  if (size > StoredConfig::kMaxDocument)
    return path.string() + " is larger than " + std::to_string(StoredConfig::kMaxDocument) + " bytes";
  try {
    nlohmann::json doc = nlohmann::json::parse(files::ReadText(path));
    if (!doc.is_object()) return path.string() + " does not hold an object of values";
    return doc;
  } catch (const std::exception& e) {
    return path.string() + " is not JSON: " + e.what();
  }
}

}  // namespace

StoredConfig::StoredConfig(std::string folder, std::shared_ptr<FileStore> transport, std::string document)
    : folder_(std::move(folder)),
      transport_(std::move(transport)),
      document_(std::move(document)),
      active_(std::make_unique<Values>()) {
  if (!transport_) return;
  // What an earlier run activated stays in force; a damaged copy counts as none.
  auto stored = ReadDocument(fs::path(folder_) / "active.json");
  if (auto* doc = std::get_if<nlohmann::json>(&stored)) active_->object = std::move(*doc);
}

StoredConfig::~StoredConfig() = default;

void StoredConfig::SetDefaults(std::map<std::string, ConfigDefault> defaults) {
  defaults_ = std::move(defaults);
}

std::optional<std::string> StoredConfig::Text(const std::string& key) const {
  auto it = active_->object.find(key);
  if (it == active_->object.end()) {
    auto d = defaults_.find(key);
    if (d == defaults_.end()) return std::string();
    if (const auto* text = std::get_if<std::string>(&d->second)) return *text;
    return std::to_string(std::get<int64_t>(d->second));
  }
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<int64_t> StoredConfig::Integer(const std::string& key) const {
  auto it = active_->object.find(key);
  if (it == active_->object.end()) {
    auto d = defaults_.find(key);
    if (d == defaults_.end()) return 0;
    if (const auto* number = std::get_if<int64_t>(&d->second)) return *number;
    return std::nullopt;
  }
  if (it->is_number_integer()) {
    if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t{std::numeric_limits<int64_t>::max()})
      return std::nullopt;
    return it->get<int64_t>();
  }
  // Configuration consoles keep every value as text.
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) return v;
  }
  return std::nullopt;
}

void StoredConfig::Fetch(double cacheSeconds, std::function<void(const std::string& error)> done) {
  if (!transport_) {
    done("");
    return;
  }
  std::error_code ec;
  const fs::path fetched = fs::path(folder_) / "fetched.json";
  const auto stamp = fs::last_write_time(fetched, ec);
  if (!ec) {
    const auto age = std::chrono::duration<double>(fs::file_time_type::clock::now() - stamp).count();
    if (age >= 0 && age < cacheSeconds) {
      done("");
      return;
    }
  }
  fs::create_directories(folder_, ec);
  if (ec) {
    done("cannot create " + folder_ + ": " + ec.message());
    return;
  }
  transport_->Download(document_, fetched.string(), nullptr,
                       [done = std::move(done)](const DownloadEnd& end) {
                         done(end.ok ? "" : end.message + ": " + end.cause);
                       });
}

std::string StoredConfig::Activate() {
  if (!transport_) return "";
  const fs::path fetched = fs::path(folder_) / "fetched.json";
  if (!fs::exists(fetched)) return "";
  auto read = ReadDocument(fetched);
  if (auto* error = std::get_if<std::string>(&read)) return *error;
  nlohmann::json& doc = std::get<nlohmann::json>(read);
  try {
    files::WriteAtomic(fs::path(folder_) / "active.json", doc.dump());
  } catch (const files::FileError& e) {
    return e.what();  // the values in force stay, here and on disk
  }
  active_->object = std::move(doc);
  return "";
}

}  // namespace strilka
