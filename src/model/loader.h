#pragma once

// The local content store under the data folder: its folders, file names, reads, writes and deletion.

#include <cstdint>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace strilka {

// Raised when a file to be read does not exist; its message names the full path.
class LoaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Files under the content root (<data folder>/Content/), by folder kind and extension kind. Every other
// file-system failure surfaces as the platform's error. Loader never creates folders.
struct Loader {
  enum class PathType { Root = 0, All = 1, Crosswords = 2, Images = 3, Packs = 4, PacksData = 5 };
  enum class PatternType { none = 0, all = 1, bytes = 2, png = 3, txt = 4 };

  // The largest file read from here (or downloaded into it): a crossword whose pictures fill the pixel
  // budget stored without compression (16 Mi pixels × 4 bytes). Real crosswords take tens of kilobytes,
  // and one with 30 picture clues of 512 × 512 stays under half of it. A larger file is refused from its
  // size, before it is read (files::FileTooLarge).
  static constexpr uint64_t kMaxFileBytes = 64ull << 20;

  static std::string ContentRoot();
  static std::string Folder(PathType type);           // "" for Root, else "<Name>/"
  static std::string Extension(PatternType pattern);  // "" for none, else ".<name>"
  static std::string FullPath(PathType type, PatternType pattern, std::string_view name);

  static void SaveBytes(PathType type, PatternType pattern, std::string_view name,
                        const std::vector<uint8_t>& data);
  static void SaveText(PathType type, PatternType pattern, std::string_view name, std::string_view data);
  // A file of the player's own: as SaveBytes, its flush to the disk left to the program's flusher when
  // it has one (files::WritePlayerFile).
  static void SavePlayerBytes(PathType type, PatternType pattern, std::string_view name,
                              const std::vector<uint8_t>& data);
  // With `local`, `path` is a name in the folder of `type`; otherwise a full path from GetFilePaths,
  // to which only the extension is added.
  static std::vector<uint8_t> LoadBytes(PathType type, PatternType pattern, std::string_view path,
                                        bool local);
  static std::future<std::vector<uint8_t>> LoadBytesAsync(PathType type, PatternType pattern,
                                                          std::string_view path, bool local);
  static std::string LoadText(PathType type, PatternType pattern, std::string_view path, bool local);
  // Files directly inside the folder (no sub-folders) whose names end with the extension.
  static std::vector<std::string> GetFilePaths(PathType type, PatternType pattern,
                                               std::string_view directory);
  static std::vector<std::vector<uint8_t>> LoadBytesAll(PathType type, PatternType pattern,
                                                        std::string_view directory);
  static std::vector<std::string> LoadTextAll(PathType type, PatternType pattern, std::string_view directory);
  static bool Exists(PathType type, PatternType pattern, std::string_view name);
  static void Delete(PathType type, PatternType pattern, std::string_view name);
};

}  // namespace strilka
