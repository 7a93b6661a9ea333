/*
 * Serves configuration values by key from an activated JSON object kept in memory, falling back to
 * the defaults when the object lacks the key. Fetch only puts a document on disk; nothing a reader
 * sees changes until Activate checks that document, copies it to the active file and swaps the
 * object in memory. The constructor reads the active file back, so the next run starts with the
 * same values. The object and the defaults have no lock, so Activate and SetDefaults must not
 * overlap with reads.
 */
#include "platform/services/config_service.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/services/file_store.h"
#include "platform/services/files.h"

namespace strilka {

struct StoredConfig::Values {
  nlohmann::json object = nlohmann::json::object();
};

namespace {

namespace fs = std::filesystem;

// The document at `path`, checked before anything walks it: a regular file within the size limit,
// nested no deeper than any document of ours, an object of values.
struct Document {
  std::string text;
  nlohmann::json object;
};
std::variant<Document, std::string> ReadDocument(const fs::path& path) {
  std::string problem;
  std::optional<std::string> text = files::ReadUntrusted(path, StoredConfig::kMaxDocument, problem);
  if (!text) return "cannot use " + path.string() + ": " + problem;
  if (!text::JsonNestingWithin(*text, text::kMaxJsonNesting))
    return path.string() + " is nested more than " + std::to_string(text::kMaxJsonNesting) + " levels deep";
  try {
    nlohmann::json doc = nlohmann::json::parse(*text);
    if (!doc.is_object()) return path.string() + " does not hold an object of values";
    // The raw text travels with the parsed object so that Activate can store exactly the bytes
    // that were checked.
    return Document{std::move(*text), std::move(doc)};
  } catch (const std::exception& e) {
    return path.string() + " is not JSON: " + e.what();
  }
}

// A kept copy that cannot be used goes, so that it is not tried again at every start.
std::string Discard(const fs::path& path, const std::string& problem) {
  std::error_code ec;
  fs::remove(path, ec);
  return problem;
}

}  // namespace

StoredConfig::StoredConfig(std::string folder, std::shared_ptr<FileStore> transport, std::string document)
    : folder_(std::move(folder)),
      transport_(std::move(transport)),
      document_(std::move(document)),
      active_(std::make_unique<Values>()) {
  if (!transport_) return;
  // What an earlier run activated stays in force; a damaged copy counts as none, and goes.
  const fs::path active = fs::path(folder_) / "active.json";
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link counts as present, fails to
  // read and is discarded.
  if (!fs::exists(fs::symlink_status(active, ec))) return;
  auto stored = ReadDocument(active);
  if (auto* doc = std::get_if<Document>(&stored))
    active_->object = std::move(doc->object);
  else
    engine_log::Error("[RemoteConfig] " + Discard(active, std::get<std::string>(stored)));
}

StoredConfig::~StoredConfig() = default;

// Replaces the whole map: keys from an earlier call are dropped, not merged.
void StoredConfig::SetDefaults(std::map<std::string, ConfigDefault> defaults) {
  defaults_ = std::move(defaults);
}

std::optional<std::string> StoredConfig::Text(const std::string& key) const {
  auto it = active_->object.find(key);
  if (it == active_->object.end()) {
    auto d = defaults_.find(key);
    // A key known nowhere gives an empty string, while nullopt is kept for a value of another
    // kind.
    if (d == defaults_.end()) return std::string();
    if (const auto* text = std::get_if<std::string>(&d->second)) return *text;
    return std::to_string(std::get<int64_t>(d->second));
  }
  // An activated value of the wrong kind hides the default instead of falling back to it.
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
    // 9223372036854775808 parses as unsigned and would turn negative in int64_t, so it counts as
    // no integer.
    if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t{std::numeric_limits<int64_t>::max()})
      return std::nullopt;
    return it->get<int64_t>();
  }
  // Configuration consoles keep every value as text.
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be one number in range: "12" gives 12, while "12 ", "1.5", "+5" and ""
    // give none.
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
    // A file stamped in the future has a negative age and is fetched again, or a clock set back
    // could hold off fetching for long. With cacheSeconds at 0 no file is young enough.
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
  // The callback captures only `done`, not this object, so it may run after the object is gone.
  transport_->Download(document_, fetched.string(), nullptr,
                       [done = std::move(done)](const DownloadEnd& end) {
                         done(end.ok ? "" : end.message + ": " + end.cause);
                       });
}

std::string StoredConfig::Activate() {
  if (!transport_) return "";
  const fs::path fetched = fs::path(folder_) / "fetched.json";
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(fetched, ec))) return "";
  auto read = ReadDocument(fetched);
  // Removing the bad document also removes its time stamp, so the next Fetch downloads at once
  // instead of waiting out the cache time.
  if (auto* error = std::get_if<std::string>(&read)) return Discard(fetched, *error);
  Document& doc = std::get<Document>(read);
  try {
    // Disk comes before memory: if the write throws, the object in memory has not been touched
    // yet.
    files::WriteAtomic(fs::path(folder_) / "active.json", doc.text);
  } catch (const files::FileError& e) {
    return e.what();  // the values in force stay, here and on disk
  }
  active_->object = std::move(doc.object);
  return "";
}

}  // namespace strilka
