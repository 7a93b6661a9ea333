/*
 * Maps a folder kind, an extension kind and a name to a path under the content root, and reads,
 * writes, lists and deletes the files there. A read first resolves its path, then tests for a
 * regular file, and only then reads it under the size limit. Saves and deletes work on names under
 * the root, while reads also accept full paths, which is how the directory loaders use what the
 * listing returned. Nothing is kept between calls except the files themselves.
 */
#include "model/loader.h"

#include <filesystem>
#include <system_error>

#include "platform/base/log.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

// Indexed by the enum value, so the order must follow PathType; a new folder kind needs its name
// here at the same position.
constexpr const char* kPathNames[] = {"Root", "All", "Crosswords", "Images", "Packs", "PacksData"};
constexpr const char* kPatternNames[] = {"none", "all", "bytes", "png", "txt"};

// With `local` the name goes through FullPath. Otherwise the path is taken as given, so a caller
// whose path already ends in its extension passes PatternType::none.
std::string ResolvePath(Loader::PathType type, Loader::PatternType pattern, std::string_view path,
                        bool local) {
  return local ? Loader::FullPath(type, pattern, path) : std::string(path) + Loader::Extension(pattern);
}

[[noreturn]] void Missing(const char* kind, const std::string& path) {
  throw LoaderError(std::string("FAIL:: [Res][Loader] LoadFromFile(") + kind + ") : " + path + ".");
}

// The error_code overload makes a path that cannot be examined count as not a file instead of
// throwing.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::vector<uint8_t> ReadChecked(Loader::PathType type, Loader::PatternType pattern, std::string_view path,
                                 bool local, bool logIt) {
  std::string full = ResolvePath(type, pattern, path, local);
  if (!IsFile(full)) Missing("bytes", full);
  if (local && logIt) Log::D("[Res][Loader] LoadFromFile(bytes) : " + full + ".");
  return files::ReadBytes(full, Loader::kMaxFileBytes);
}

}  // namespace

std::string Loader::ContentRoot() {
  return files::DataFolder() + "/Content/";
}

std::string Loader::Folder(PathType type) {
  if (type == PathType::Root) return "";
  return std::string(kPathNames[static_cast<int>(type)]) + "/";
}

std::string Loader::Extension(PatternType pattern) {
  if (pattern == PatternType::none) return "";
  return std::string(".") + kPatternNames[static_cast<int>(pattern)];
}

// For Crosswords, bytes and "UA_Easy_0" this gives the data folder followed by
// "/Content/Crosswords/UA_Easy_0.bytes". The name may itself hold a sub-folder, as "Info/" does
// for the stage list.
std::string Loader::FullPath(PathType type, PatternType pattern, std::string_view name) {
  return ContentRoot() + Folder(type) + std::string(name) + Extension(pattern);
}

void Loader::SaveBytes(PathType type, PatternType pattern, std::string_view name,
                       const std::vector<uint8_t>& data) {
  std::string path = FullPath(type, pattern, name);
  files::WriteAtomic(path, data);
  Log::D("[Res][Loader] SavedToFile(bytes) : " + path + ".");
}

void Loader::SavePlayerBytes(PathType type, PatternType pattern, std::string_view name,
                             const std::vector<uint8_t>& data) {
  std::string path = FullPath(type, pattern, name);
  files::WritePlayerFile(path, data);
  Log::D("[Res][Loader] SavedToFile(bytes) : " + path + ".");
}

void Loader::SaveText(PathType type, PatternType pattern, std::string_view name, std::string_view data) {
  std::string path = FullPath(type, pattern, name);
  files::WriteAtomic(path, data);
  Log::D("[Res][Loader] SavedToFile(text) : " + path + ".");
}

std::vector<uint8_t> Loader::LoadBytes(PathType type, PatternType pattern, std::string_view path,
                                       bool local) {
  return ReadChecked(type, pattern, path, local, true);
}

// The file is looked for on the calling thread, but a missing one is reported through the future:
// the caller meets the LoaderError in get(), not in this call.
std::future<std::vector<uint8_t>> Loader::LoadBytesAsync(PathType type, PatternType pattern,
                                                         std::string_view path, bool local) {
  std::string full = ResolvePath(type, pattern, path, local);
  if (!IsFile(full)) {
    std::promise<std::vector<uint8_t>> failed;
    failed.set_exception(
        std::make_exception_ptr(LoaderError("FAIL:: [Res][Loader] LoadFromFile(bytes) : " + full + ".")));
    return failed.get_future();
  }
  if (local) Log::D("[Res][Loader] LoadFromFile(bytes) : " + full + ".");
  // The path is captured by value because the task can outlive this call. A future from std::async
  // waits for its task when destroyed, so dropping the result blocks until the read ends.
  return std::async(std::launch::async, [full] { return files::ReadBytes(full, kMaxFileBytes); });
}

std::string Loader::LoadText(PathType type, PatternType pattern, std::string_view path, bool local) {
  std::string full = ResolvePath(type, pattern, path, local);
  Log::D("[Res][Loader] TryLoadFromFile(text) : " + full + ".");
  if (!IsFile(full)) Missing("text", full);
  if (local) Log::D("[Res][Loader] LoadFromFile(text) : " + full + ".");
  std::string text = files::ReadText(full, kMaxFileBytes);
  // Text files are UTF-8; a byte-order mark written by another editor is not part of the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

// The paths come in the directory iterator's order, which is unspecified, so a caller that needs
// an order must sort them. An empty extension matches every regular file, and a folder that does
// not exist throws.
std::vector<std::string> Loader::GetFilePaths(PathType type, PatternType pattern,
                                              std::string_view directory) {
  std::string folder = ContentRoot() + Folder(type) + std::string(directory);
  std::string extension = Extension(pattern);
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename().string();
    if (name.size() >= extension.size() && name.ends_with(extension)) out.push_back(entry.path().string());
  }
  return out;
}

// A file that fails to load throws out of the loop, so the caller gets either the whole directory
// or nothing.
std::vector<std::vector<uint8_t>> Loader::LoadBytesAll(PathType type, PatternType pattern,
                                                       std::string_view directory) {
  std::vector<std::vector<uint8_t>> out;
  auto paths = GetFilePaths(type, pattern, directory);
  for (size_t i = 0; i < paths.size(); ++i) {
    Log::D("[Res][Loader] LoadFromDirectory(bytes) [" + std::to_string(i) + "] : " + paths[i] + ".");
    // The listed path is already full and ends in its extension, so neither the folder nor the
    // extension may be added again.
    out.push_back(LoadBytes(type, PatternType::none, paths[i], false));
  }
  return out;
}

// Works as LoadBytesAll does, but through LoadText, so a leading byte-order mark is removed from
// each file.
std::vector<std::string> Loader::LoadTextAll(PathType type, PatternType pattern, std::string_view directory) {
  std::vector<std::string> out;
  auto paths = GetFilePaths(type, pattern, directory);
  for (size_t i = 0; i < paths.size(); ++i) {
    Log::D("[Res][Loader] LoadFromDirectory(text) [" + std::to_string(i) + "] : " + paths[i] + ".");
    out.push_back(LoadText(type, PatternType::none, paths[i], false));
  }
  return out;
}

bool Loader::Exists(PathType type, PatternType pattern, std::string_view name) {
  return IsFile(FullPath(type, pattern, name));
}

void Loader::Delete(PathType type, PatternType pattern, std::string_view name) {
  std::string path = FullPath(type, pattern, name);
  std::error_code ec;
  std::filesystem::remove(path, ec);  // a missing file is no error
  if (ec) throw std::filesystem::filesystem_error("cannot delete", path, ec);
}

}  // namespace strilka
