#pragma once

// Typed helpers over the file store: crossword files, pictures and their presence on the device.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/converter.h"
#include "model/cross_id.h"
#include "model/crossword.h"
#include "model/loader.h"
#include "model/picture_set.h"
#include "platform/formats/picture.h"

namespace strilka {

struct ResHelper {
  // Typed helpers: the folder and extension follow from the record type.
  template <class T>
  static constexpr Loader::PathType GetPathType() {
    if constexpr (std::is_same_v<T, Crossword>) return Loader::PathType::Crosswords;
    if constexpr (std::is_same_v<T, Picture>) return Loader::PathType::Images;
    return Loader::PathType::Root;
  }
  template <class T>
  static constexpr Loader::PatternType GetPatternType() {
    return std::is_same_v<T, Crossword> ? Loader::PatternType::bytes : Loader::PatternType::all;
  }

  template <class T>
  static void SaveBytes(std::string_view name, const T& data) {
    Loader::SaveBytes(GetPathType<T>(), Loader::PatternType::bytes, name, Converter::ToBytes(data));
  }
  template <class T>
  static T LoadBytes(std::string_view name) {
    return Converter::FromBytes<T>(
        Loader::LoadBytes(GetPathType<T>(), Loader::PatternType::bytes, name, true));
  }
  template <class T>
  static bool ExistsBytes(std::string_view name) {
    return Loader::Exists(GetPathType<T>(), Loader::PatternType::bytes, name);
  }
  template <class T>
  static void DeleteBytes(std::string_view name) {
    Loader::Delete(GetPathType<T>(), Loader::PatternType::bytes, name);
  }
  template <class T>
  static std::vector<T> LoadAllBytes(std::string_view directory) {
    return Converter::FromBytes<T>(Loader::LoadBytesAll(GetPathType<T>(), GetPatternType<T>(), directory));
  }
  template <class T>
  static void SaveText(std::string_view name, const T& data) {
    Loader::SaveText(GetPathType<T>(), GetPatternType<T>(), name, Converter::ToJson(data));
  }
  template <class T>
  static T LoadText(std::string_view name) {
    return Converter::FromJson<T>(Loader::LoadText(GetPathType<T>(), GetPatternType<T>(), name, true));
  }
  template <class T>
  static std::vector<T> LoadAllText(std::string_view directory) {
    return Converter::FromJson<T>(Loader::LoadTextAll(GetPathType<T>(), GetPatternType<T>(), directory));
  }
  template <class T>
  static std::vector<std::string> LoadAllFilenames(std::string_view directory) {
    return FileNamesOf(Loader::GetFilePaths(GetPathType<T>(), GetPatternType<T>(), directory));
  }
  // The part after the last '/', cut at its first '.'.
  static std::vector<std::string> FileNamesOf(const std::vector<std::string>& paths);

  // Crossword files.
  static void SaveCrossword(std::string_view name, const Crossword& crossword,
                            const std::vector<Picture>& pictures);
  static void LoadCrossword(std::string_view name, Crossword& crossword, std::vector<Picture>& images);
  static void LoadCrosswords(std::string_view directory, std::vector<Crossword>& crosswords,
                             std::vector<std::vector<Picture>>& pictures);
  // A crossword file read whole; its pictures are decoded from the file's own buffer.
  static void UnpackCrossword(const SharedBytes& file, Crossword& crossword,
                              std::map<std::string, Picture>& pictures);
  // The same, with the pictures left undecoded until something shows them.
  static void UnpackCrossword(const SharedBytes& file, Crossword& crossword,
                              std::shared_ptr<PictureSet>& pictures);
  static void UnpackCrosswords(const std::vector<std::vector<uint8_t>>& bytes,
                               std::vector<Crossword>& crosswords);
  // Whether a usable local file exists; a damaged file, or one holding another crossword, is deleted.
  static bool HasCrossFile(const CrossId& crossId);
  // The same check of the file that is there, even while its download ends (the downloader checks what
  // it fetched with it): false, with the reason in `problem`, when the file cannot be opened as this
  // crossword, and such a file is deleted.
  static bool CheckCrossFile(const CrossId& crossId, std::string* problem = nullptr);
  // Deletes a crossword's local file that cannot be used; a failure to delete is logged.
  static void DropCrossFile(const CrossId& crossId);
  // A loose picture from the Images folder, capped at 512 pixels; none on any failure.
  static std::optional<Picture> LoadSprite(std::string_view path);

  // The download service tells whether a crossword's file is being downloaded right now.
  static void SetDownloadInFlightQuery(std::function<bool(const CrossId&)> query);
};

// The crossword of a file's text[0]. Throws ConvertError when the file has no text.
Crossword CrosswordOf(const Cross& cross);
// The same of a whole file in memory, its text read where it lies in the file; `pictures`, when given,
// takes the file's pictures (their bytes stay in its buffer). Throws ConvertError.
Crossword CrosswordOfFile(const SharedBytes& file, std::vector<ByteAsset>* pictures = nullptr);

}  // namespace strilka
