/*
 * Converts between crosswords with their pictures and the Cross records kept in files, and decides
 * whether a local crossword file can be used. On the way in, the record is decoded, its first text
 * is parsed as the crossword, and its data becomes pictures, either decoded at once or held in a
 * PictureSet. HasCrossFile relies on CheckCrossFile, which deletes a file it cannot accept. The
 * download query is the only state shared between calls here, and it has its own mutex.
 */
#include "model/res_helper.h"

#include <mutex>
#include <set>

#include "platform/base/log.h"

namespace strilka {
namespace {

// Guards downloadInFlight. HasCrossFile runs the query while holding it, so the query must not
// call HasCrossFile or SetDownloadInFlightQuery: one thread cannot lock a std::mutex twice.
std::mutex queryMutex;
std::function<bool(const CrossId&)> downloadInFlight;

// The crossword goes into text[0] as JSON, the place where CrosswordOf looks for it.
Cross MakeCross(const Crossword& crossword, const std::vector<Picture>& pictures) {
  Cross cross;
  cross.version = 1;
  cross.text = {Converter::ToJson(crossword)};
  cross.data = Converter::SpritesToByteAssets(pictures);
  return cross;
}

// The board finds a picture by its name: a file naming two alike is refused, before anything is decoded.
void RefuseRepeatedPictureNames(const std::vector<ByteAsset>& assets) {
  std::set<std::string> names;
  for (const ByteAsset& a : assets) {
    if (a.IsPicture() && !names.insert(a.name).second) {
      throw ConvertError("the crossword file holds two pictures named \"" + a.name + "\"");
    }
  }
}

}  // namespace

Crossword CrosswordOf(const Cross& cross) {
  if (cross.text.empty()) throw ConvertError("the crossword file has no text");
  return Converter::FromJson<Crossword>(cross.text[0]);
}

Crossword CrosswordOfFile(const SharedBytes& file, std::vector<ByteAsset>* pictures) {
  std::string_view inFile;
  Cross cross = Converter::CrossFromBytes(file, &inFile);
  if (cross.text.empty()) throw ConvertError("the crossword file has no text");
  // Parses the view into the file's own buffer when there is one, and falls back to text[0] when
  // the view is empty.
  Crossword crossword =
      Converter::FromJson<Crossword>(inFile.empty() ? std::string_view(cross.text[0]) : inFile);
  // Handed over only after parsing has succeeded, so a throw leaves the caller's list as it was.
  if (pictures) *pictures = std::move(cross.data);
  return crossword;
}

// "Content/Crosswords/UA_Easy_0.bytes" gives "UA_Easy_0". A name without a dot is kept whole,
// because find then returns npos.
std::vector<std::string> ResHelper::FileNamesOf(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const auto& p : paths) {
    size_t slash = p.rfind('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    out.push_back(name.substr(0, name.find('.')));
  }
  return out;
}

void ResHelper::SaveCrossword(std::string_view name, const Crossword& crossword,
                              const std::vector<Picture>& pictures) {
  Loader::SaveBytes(Loader::PathType::Crosswords, Loader::PatternType::bytes, name,
                    Converter::ToBytes(MakeCross(crossword, pictures)));
}

void ResHelper::LoadCrossword(std::string_view name, Crossword& crossword, std::vector<Picture>& images) {
  Cross cross = Converter::CrossFromBytes(
      Loader::LoadBytes(Loader::PathType::Crosswords, Loader::PatternType::bytes, name, true));
  crossword = CrosswordOf(cross);
  images = Converter::ByteAssetToTextures(cross.data);
}

// On success, pictures[i] belongs to crosswords[i]. Both lists are cleared first, so a throw does
// not bring back their old contents.
void ResHelper::LoadCrosswords(std::string_view directory, std::vector<Crossword>& crosswords,
                               std::vector<std::vector<Picture>>& pictures) {
  crosswords.clear();
  pictures.clear();
  for (auto& bytes :
       Loader::LoadBytesAll(Loader::PathType::Crosswords, Loader::PatternType::bytes, directory)) {
    Cross cross = Converter::CrossFromBytes(std::move(bytes));
    crosswords.push_back(CrosswordOf(cross));
    pictures.push_back(Converter::ByteAssetsToSprites(cross.data));
  }
}

void ResHelper::UnpackCrossword(const SharedBytes& file, Crossword& crossword,
                                std::map<std::string, Picture>& pictures) {
  std::vector<ByteAsset> assets;
  Crossword result = CrosswordOfFile(file, &assets);
  RefuseRepeatedPictureNames(assets);
  std::map<std::string, Picture> byName;
  for (auto& p : Converter::ByteAssetsToSprites(assets)) {
    // The key is copied out first, so it does not depend on the picture that is moved in the same
    // call.
    std::string name = p.name;
    byName.emplace(name, std::move(p));
  }
  // The outputs are assigned last, so a file that fails to decode leaves the caller's values as
  // they were.
  crossword = std::move(result);
  pictures = std::move(byName);
}

void ResHelper::UnpackCrossword(const SharedBytes& file, Crossword& crossword,
                                std::shared_ptr<PictureSet>& pictures) {
  std::vector<ByteAsset> assets;
  Crossword result = CrosswordOfFile(file, &assets);
  RefuseRepeatedPictureNames(assets);
  // The set holds what it needs of each asset, so the local list may go out of scope.
  pictures = std::make_shared<PictureSet>(assets);
  crossword = std::move(result);
}

// crosswords[i] comes from bytes[i]; CrosswordPack::UpdateData relies on this order to match files
// with sub-packs.
void ResHelper::UnpackCrosswords(const std::vector<std::vector<uint8_t>>& bytes,
                                 std::vector<Crossword>& crosswords) {
  crosswords.clear();
  for (const auto& b : bytes)
    crosswords.push_back(CrosswordOf(Converter::FromBytes<Cross>(b)));
}

bool ResHelper::HasCrossFile(const CrossId& crossId) {
  {
    std::lock_guard lock(queryMutex);
    // A file still being downloaded counts as absent without being opened, because CheckCrossFile
    // would delete it if it were incomplete.
    if (downloadInFlight && downloadInFlight(crossId)) return false;
  }
  if (!Loader::Exists(Loader::PathType::Crosswords, Loader::PatternType::bytes, crossId.FileName()))
    return false;
  return CheckCrossFile(crossId);
}

// Compares the name stored inside the file with the one the identifier gives: if the file for
// UA_Easy_0 holds a crossword named UA_Easy_1, it is deleted and the result is false. The pictures
// are checked for repeated names but not decoded.
bool ResHelper::CheckCrossFile(const CrossId& crossId, std::string* problem) {
  const std::string name = crossId.FileName();
  try {
    // What the crossword cache will need of it: the crossword of this name, pictures it can tell apart.
    Cross cross = Converter::FromBytes<Cross>(
        Loader::LoadBytes(Loader::PathType::Crosswords, Loader::PatternType::bytes, name, true));
    const std::string held = CrosswordOf(cross).name;
    RefuseRepeatedPictureNames(cross.data);
    if (held == name) return true;
    if (problem) *problem = "the file holds the crossword " + held;
  } catch (const std::exception& e) {
    // Any failure to read means the file is unusable: it goes, and the crossword counts as not downloaded.
    if (problem) *problem = e.what();
  }
  // Reached after a wrong name as well as after an exception; an accepted file has already
  // returned.
  DropCrossFile(crossId);
  return false;
}

// Exceptions from the deletion stop here, so CheckCrossFile can still return its answer.
void ResHelper::DropCrossFile(const CrossId& crossId) {
  try {
    Loader::Delete(Loader::PathType::Crosswords, Loader::PatternType::bytes, crossId.FileName());
  } catch (const std::exception& e) {
    engine_log::Error(e.what());
  }
}

std::optional<Picture> ResHelper::LoadSprite(std::string_view path) {
  try {
    Picture p = Converter::BytesToSprite(
        Loader::LoadBytes(Loader::PathType::Images, Loader::PatternType::png, path, true), true);
    p.name = std::string(path);
    return p;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// An empty function switches the test off, and HasCrossFile then judges by the file alone.
void ResHelper::SetDownloadInFlightQuery(std::function<bool(const CrossId&)> query) {
  std::lock_guard lock(queryMutex);
  downloadInFlight = std::move(query);
}

}  // namespace strilka
