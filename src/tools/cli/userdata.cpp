/*
 * Prints player data as one line of JSON, either from a single file or after a full load.
 * UserDataShow decodes the bytes of a file itself; UserDataLoad runs the game's own loading and
 * then reads the static members of UserData. ValueJson serves both, so scores and progresses look
 * the same from either. The load needs its steps in order: data folder, lock, preferences, then
 * reset, load and old progress.
 */
#include "tools/cli/userdata.h"

#include <bit>
#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/base/text.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "tools/cli/args.h"

namespace strilka::cli {

const char* const kUserDataShowHelp =
    "usage: strilka-tools userdata show FILE.bytes\n"
    "\n"
    "Prints the records of a user data file of any generation as JSON (key, type code, value); changes "
    "nothing.\n";

const char* const kUserDataLoadHelp =
    "usage: strilka-tools userdata load --data-dir DIR\n"
    "\n"
    "Loads (and migrates) the player data of DIR as the game does at start and prints lamps, timers,\n"
    "solved crosswords, scores and typed letters as JSON. Migrations write their results into DIR.\n";

using Json = nlohmann::ordered_json;

namespace {

Json LetterJson(const DataCrosswordLetter& l) {
  return Json{{"x", l.PosX}, {"y", l.PosY}, {"value", text::Utf16ToUtf8(l.Value)}};
}

Json ValueJson(const UserData::Value& v) {
  if (const auto* p = std::get_if<nrbf::Primitive>(&v)) {
    if (p->IsInteger()) return p->AsInt64();
    if (p->type == nrbf::PrimitiveType::Char) return text::Utf16ToUtf8(static_cast<char16_t>(p->bits));
    if (p->type == nrbf::PrimitiveType::Boolean) return p->bits != 0;
    if (p->type == nrbf::PrimitiveType::Decimal) return p->decimal;
    // The raw bit pattern is reinterpreted, not converted: 0x3FF0000000000000 gives 1.0, where a
    // conversion would give a number near 4.6e18.
    if (p->type == nrbf::PrimitiveType::Double) return std::bit_cast<double>(p->bits);
    // A Single sits in the low 32 bits, and the cast drops the rest: 0x3F800000 gives 1.0.
    if (p->type == nrbf::PrimitiveType::Single) return std::bit_cast<float>(static_cast<uint32_t>(p->bits));
    return static_cast<int64_t>(p->bits);
  }
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* ints = std::get_if<std::vector<int32_t>>(&v)) return *ints;
  if (const auto* scores = std::get_if<std::vector<DataCrosswordScore>>(&v)) {
    Json a = Json::array();
    for (const auto& s : *scores)
      a.push_back(Json{{"id", s.Id}, {"scoreMax", s.ScoreMax}, {"score", s.Score}});
    return a;
  }
  if (const auto* progress = std::get_if<std::vector<DataCrosswordProgress>>(&v)) {
    Json a = Json::array();
    for (const auto& p : *progress) {
      Json letters = Json::array();
      // A record without letters gives an empty array, so the member is there in either case.
      if (p.Letters) {
        for (const auto& l : *p.Letters)
          letters.push_back(LetterJson(l));
      }
      a.push_back(Json{{"id", p.Id}, {"letters", std::move(letters)}});
    }
    return a;
  }
  return nullptr;
}

const char* KeyName(UserData::Keys k) {
  static const char* names[] = {"Version",   "Currency",        "NextBonusTime",       "Solved",
                                "BonusDay",  "CrosswordScores", "CrosswordProgresses", "NoAdsTime",
                                "CloudState"};
  auto i = static_cast<int>(k);
  // The names are indexed by the key's numeric value, so their order has to follow the enum. A new
  // key needs both a name in the array and a higher bound than 9; until then it prints as unknown.
  return i >= 0 && i < 9 ? names[i] : "unknown";
}

}  // namespace

int UserDataShow(const Args& args, std::ostream& out) {
  args.ExpectPositionals(1, "strilka-tools userdata show FILE.bytes");
  std::vector<uint8_t> bytes = ReadInputFile(args.Positionals()[0]);
  Json records = Json::array();
  try {
    for (const auto& f : UserData::Decode(bytes)) {
      records.push_back(
          Json{{"key", KeyName(f.Id)}, {"type", static_cast<int>(f.Type)}, {"value", ValueJson(f.Value)}});
    }
  } catch (const std::exception& current) {
    // The old form is tried when the current decoder fails. If that fails too, the first error is
    // the one reported.
    try {
      for (const auto& f : UserData::DecodeVersion0(bytes)) {
        // This form gives its types by name; the name is mapped to a numeric code and also printed
        // as it stands.
        records.push_back(Json{{"key", KeyName(f.Id)},
                               {"type", static_cast<int>(UserData::DataTypeFunc::FromTypeName(f.Type))},
                               {"typeName", f.Type},
                               {"value", ValueJson(f.Value)}});
      }
    } catch (const std::exception&) {
      throw Failure(current.what());
    }
  }
  // Invalid UTF-8 in a string is replaced in the output; by default dump would throw on it.
  out << records.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
  return 0;
}

int UserDataLoad(const Args& args, std::ostream& out) {
  args.ExpectPositionals(0, "strilka-tools userdata load --data-dir DIR");
  files::SetDataFolder(args.Required("--data-dir"));
  // Migrations write into the folder: a game playing on it would write its own copy over ours.
  std::string holder;
  // The lock is a local, so it stays in scope until the command returns, past the last loading
  // step.
  files::FolderLock lock = files::FolderLock::Take(files::DataFolder(), holder);
  if (!lock)
    throw Failure("the data folder " + files::DataFolder() + " is in use by " + holder +
                  "; close the game first");
  Preferences prefs(files::DataFolder() + "/preferences.json");
  Preferences::SetInstance(&prefs);
  UserData::Reset();
  UserData::LoadData();
  Progress::CheckOldProgress();
  // prefs is a local of this function, so the global pointer to it is withdrawn once the loading
  // steps are done.
  Preferences::SetInstance(nullptr);
  using P = UserData::Progress;
  Json result;
  result["lastVersion"] = UserData::LastVersion();
  result["lamps"] = UserData::Currency::Value();
  result["bonusDay"] = UserData::Time::BonusDay;
  result["nextBonusTime"] = BinaryDateTime::FormatLocal(UserData::Time::NextBonusTimeDT());
  result["noAdsTime"] = BinaryDateTime::FormatLocal(UserData::Time::NoAdsTimeDT());
  result["solved"] = P::SolvedHashes;
  Json perStage;
  for (Language l : {Language::UA, Language::EN, Language::RU}) {
    Json row = Json::array();
    // Each language gets a row of four counts, indexed by stage number.
    for (int s = 0; s < 4; ++s)
      row.push_back(P::SolvedPerStage[static_cast<int>(l)][s]);
    perStage[std::string(LanguageName(l))] = std::move(row);
  }
  result["solvedPerStage"] = std::move(perStage);
  result["scores"] = ValueJson(P::CrosswordScores);
  result["progresses"] = ValueJson(P::CrosswordProgresses);
  out << result.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
  return 0;
}

}  // namespace strilka::cli
