/*
 * Holds the player's data as a list of id, type and value records and reads and writes it as a
 * .NET binary object graph. LoadData picks the newest usable file, fills the list, and LoadValues
 * spreads it over Currency, Time and Progress; saving goes the other way through SetValue, Encode
 * and WriteNow. Changes are reported to the Cloud() hooks before the save that carries them, since
 * WriteNow also stores the exported cloud state and then pushes. OneSave scopes join several saves
 * into one write. The date-time functions at the end convert between local ticks and the stored
 * binary form.
 */
#include "playerdata/user_data.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>

#include "model/cross_file.h"
#include "model/loader.h"
#include "model/stream_names.h"
#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

using nrbf::ArrayObject;
using nrbf::BinaryType;
using nrbf::ClassInfo;
using nrbf::ClassObject;
using nrbf::Member;
using nrbf::MemberInfo;
using nrbf::Primitive;
using nrbf::PrimitiveType;
using nrbf::StreamError;

// Class names as they stand in the file. Decode and RootList compare against them, so changing one
// makes existing files unreadable. Field_1 is the record of the current layout and Field that of
// version 0.
constexpr const char* kField1 = "Res.UserData+Field_1";
constexpr const char* kField0 = "Res.UserData+Field";
constexpr const char* kKeys = "Res.UserData+Keys";
constexpr const char* kDataType = "Res.UserData+DataType";
constexpr const char* kScore = "Res.DataCrosswordScore";
constexpr const char* kProgress = "Res.DataCrosswordProgress";
constexpr const char* kLetter = "Res.DataCrosswordLetter";

// Describes an array of class elements with no items yet; the callers append references to items.
ArrayObject ClassArray(const std::string& cls, const std::string& lib) {
  ArrayObject a;
  a.elementType = BinaryType::Class;
  a.className = cls;
  a.classLibrary = lib;
  return a;
}

// Writes one value the way the runtime boxes it into an object member.
nrbf::Value EncodeValue(nrbf::GraphBuilder& b, const UserData::Value& v, const std::string& lib) {
  if (const auto* p = std::get_if<Primitive>(&v)) return *p;
  if (const auto* s = std::get_if<std::string>(&v)) return b.String(*s);
  if (const auto* ints = std::get_if<std::vector<int32_t>>(&v)) {
    nrbf::PrimitiveArray a;
    a.type = PrimitiveType::Int32;
    for (int32_t x : *ints) {
      // Lowest byte first, whatever the host's order: 258 becomes the bytes 2, 1, 0, 0.
      for (int k = 0; k < 4; ++k)
        a.data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * k)));
    }
    return b.Primitives(std::move(a));
  }
  // Arrays of other element types, which DecodeValue keeps as they are, go back out unchanged.
  if (const auto* raw = std::get_if<nrbf::PrimitiveArray>(&v)) return b.Primitives(*raw);
  if (const auto* scores = std::get_if<std::vector<DataCrosswordScore>>(&v)) {
    // One class description is shared by the whole list, so its member order must match the order
    // of the values given for each score below.
    auto info =
        std::make_shared<ClassInfo>(ClassInfo{kScore,
                                              lib,
                                              {Member("Id", BinaryType::Primitive, PrimitiveType::Int32),
                                               Member("ScoreMax", BinaryType::Primitive, PrimitiveType::Byte),
                                               Member("Score", BinaryType::Primitive, PrimitiveType::Byte)}});
    ArrayObject a = ClassArray(kScore, lib);
    for (const auto& s : *scores) {
      a.items.push_back(b.Class(
          info, {Primitive::Int32(s.Id), Primitive::Byte(s.ScoreMax), Primitive::Byte(s.Score)}, true));
    }
    return b.Array(std::move(a));
  }
  if (const auto* progresses = std::get_if<std::vector<DataCrosswordProgress>>(&v)) {
    // The list's generic name needs the element type together with its library, in the form
    // "class, library".
    const std::string letterName = std::string(kLetter) + ", " + lib;
    auto progressInfo = std::make_shared<ClassInfo>(
        ClassInfo{kProgress,
                  lib,
                  {Member("Id", BinaryType::Primitive, PrimitiveType::Int32),
                   Member("Letters", BinaryType::SystemClass, PrimitiveType::Int32,
                          nrbf::GenericListName(letterName))}});
    auto letterInfo =
        std::make_shared<ClassInfo>(ClassInfo{kLetter,
                                              lib,
                                              {Member("PosX", BinaryType::Primitive, PrimitiveType::Byte),
                                               Member("PosY", BinaryType::Primitive, PrimitiveType::Byte),
                                               Member("Value", BinaryType::Primitive, PrimitiveType::Char)}});
    ArrayObject a = ClassArray(kProgress, lib);
    for (const auto& p : *progresses) {
      // A null letter list is written as an empty one, so it is read back as an empty list.
      ArrayObject letters = ClassArray(kLetter, lib);
      if (p.Letters) {
        for (const auto& l : *p.Letters) {
          letters.items.push_back(
              b.Class(letterInfo,
                      {Primitive::Byte(l.PosX), Primitive::Byte(l.PosY), Primitive::Char(l.Value)}, true));
        }
      }
      nrbf::Ref list = nrbf::AddGenericList(
          b, letterName,
          Member("_items", BinaryType::Class, PrimitiveType::Int32, std::string(kLetter) + "[]", lib),
          std::move(letters));
      a.items.push_back(b.Class(progressInfo, {Primitive::Int32(p.Id), list}, true));
    }
    return b.Array(std::move(a));
  }
  // An empty value, including one DecodeValue could not recognise, is written as null.
  return nrbf::Null{};
}

// The reverse of EncodeValue: follows a reference into the graph and rebuilds the matching C++
// value. A reference to nothing or a malformed record throws, which fails the whole decode; the
// callers catch it.
UserData::Value DecodeValue(const nrbf::Graph& g, const nrbf::Value& v) {
  if (std::holds_alternative<nrbf::Null>(v)) return std::monostate{};
  if (const auto* p = std::get_if<Primitive>(&v)) return *p;
  const nrbf::ObjectBody* body = g.Find(std::get<nrbf::Ref>(v).id);
  if (!body) throw StreamError("a record value refers to a missing object");
  if (const auto* s = std::get_if<nrbf::StringObject>(body)) return std::string(s->Text());
  if (const auto* pa = std::get_if<nrbf::PrimitiveArray>(body)) {
    // Int32 arrays become a vector of numbers; the other element types stay raw so that a later
    // save can write them back.
    if (pa->type != PrimitiveType::Int32) return *pa;
    std::vector<int32_t> out;
    for (size_t i = 0; i < pa->Count(); ++i)
      out.push_back(static_cast<int32_t>(pa->BitsAt(i)));
    return out;
  }
  if (const auto* a = std::get_if<ArrayObject>(body)) {
    if (a->className == kScore) {
      std::vector<DataCrosswordScore> out;
      for (const auto& item : a->items) {
        const ClassObject* r = nrbf::Deref<ClassObject>(g, item, "a score");
        // Null entries are skipped, so the result can be shorter than the stored array.
        if (!r) continue;
        out.emplace_back(static_cast<int32_t>(nrbf::IntMember(*r, "Id")),
                         static_cast<uint8_t>(nrbf::IntMember(*r, "ScoreMax")),
                         static_cast<uint8_t>(nrbf::IntMember(*r, "Score")));
      }
      return out;
    }
    if (a->className == kProgress) {
      std::vector<DataCrosswordProgress> out;
      for (const auto& item : a->items) {
        const ClassObject* r = nrbf::Deref<ClassObject>(g, item, "a progress record");
        if (!r) continue;
        // This constructor makes the letter list, so a record whose stored list is null still ends
        // up with an empty one to append to.
        DataCrosswordProgress p(static_cast<int32_t>(nrbf::IntMember(*r, "Id")));
        const nrbf::Value* lettersValue = r->Member("Letters");
        if (!lettersValue) throw StreamError("a progress record has no letters");
        if (const ClassObject* list = nrbf::Deref<ClassObject>(g, *lettersValue, "progress letters")) {
          for (const auto& lv : nrbf::GenericListItems(g, *list)) {
            const ClassObject* l = nrbf::Deref<ClassObject>(g, lv, "a progress letter");
            if (!l) continue;
            const nrbf::Value* value = l->Member("Value");
            const auto* ch = value ? std::get_if<Primitive>(value) : nullptr;
            if (!ch || ch->type != PrimitiveType::Char)
              throw StreamError("a progress letter has no character");
            p.Letters->emplace_back(static_cast<uint8_t>(nrbf::IntMember(*l, "PosX")),
                                    static_cast<uint8_t>(nrbf::IntMember(*l, "PosY")),
                                    static_cast<char16_t>(ch->bits));
          }
        }
        out.push_back(std::move(p));
      }
      return out;
    }
  }
  // Something this store never writes: kept as nothing, so no reader ever matches it.
  return std::monostate{};
}

// Checks that the root object is a generic list of the given record class before its items are
// read. The ", " after the element name matters: without it the prefix for Field would also accept
// a list of Field_1.
const ClassObject& RootList(const nrbf::Graph& g, const char* element) {
  const auto* root = std::get_if<ClassObject>(&g.Root());
  std::string expected = nrbf::GenericListName(std::string(element) + ", ");
  expected.resize(expected.size() - 2);  // without the closing brackets: any library
  if (!root || !root->info->name.starts_with(expected)) {
    throw StreamError("the file does not hold a list of " + std::string(element) + " records");
  }
  return *root;
}

// Version 0 has a bare name without a number; later ones are KEY_BASE followed by the version, so
// version 1 ends in "1".
std::string FileName(int version) {
  return version == 0 ? std::string("UserData") : std::string(UserData::KEY_BASE) + std::to_string(version);
}

bool Exists(const std::string& name) {
  return Loader::Exists(Loader::PathType::Root, Loader::PatternType::bytes, name);
}

// A damaged file is moved aside rather than deleted, and never over an earlier damaged copy: nothing is
// destroyed.
void PutAside(const std::string& name) {
  std::string path = Loader::FullPath(Loader::PathType::Root, Loader::PatternType::bytes, name);
  std::string aside = path + ".damaged";
  std::error_code ec;
  // The first damaged copy ends in .damaged, the second in .damaged-2, the third in .damaged-3.
  // The limit on n keeps the search finite.
  for (int n = 2; std::filesystem::exists(aside, ec) && n < 1000; ++n)
    aside = path + ".damaged-" + std::to_string(n);
  std::filesystem::rename(path, aside, ec);
  if (ec) Loader::Delete(Loader::PathType::Root, Loader::PatternType::bytes, name);
}

// Whether a damaged copy of this generation was put aside, at this start or an earlier one.
bool WasDamaged(const std::string& name) {
  // Looking for the plain .damaged name is enough, because PutAside takes that name first and
  // numbers the later copies.
  std::string path = Loader::FullPath(Loader::PathType::Root, Loader::PatternType::bytes, name);
  std::error_code ec;
  return std::filesystem::exists(path + ".damaged", ec);
}

// When set, replaces the system clock in UtcNowTicks; the value is in UTC ticks.
std::optional<int64_t> nowOverride;
// Hooks that CloudSave::SetService fills. They are empty until then, which is why callers here
// test a hook before calling it.
CloudReports cloudReports;

}  // namespace

CloudReports& Cloud() {
  return cloudReports;
}

// A local static is built on first use, so the state is ready even for code that runs during
// static initialisation.
UserData::State& UserData::state() {
  static State s;
  return s;
}

namespace {
const bool kReset = ProcessState::OnReset([] { UserData::Reset(); });
}  // namespace

// Clears memory and leaves the files alone. The cloud hooks go as well, so CloudSave::SetService
// has to run again before changes reach the cloud.
void UserData::Reset() {
  state() = State{};
  OnSaveFailed.RemoveAll();
  Progress::SolvedHashes.clear();
  Progress::CrosswordScores.clear();
  Progress::CrosswordProgresses.clear();
  for (auto& row : Progress::SolvedPerStage)
    std::fill(std::begin(row), std::end(row), 0);
  Currency::value_ = 0;
  Time::BonusDay = 0;
  Time::NextBonusTime = 0;
  Time::NoAdsTime = 0;
  Currency::OnCurrencyChange.RemoveAll();
  Cloud() = CloudReports{};
}

// Loads on first use. LoadData must set the values before it calls LoadValues, as its paths do;
// otherwise an access from there would start the load again.
std::vector<UserData::Field_1>& UserData::Values() {
  if (!state().values) LoadData();
  return *state().values;
}

// Maps a .NET type name to the enum. An array type is its scalar's number plus 32, so
// "System.Int32[]" gives int_ + 32, and the enum's array entries must keep that distance. Names
// outside the table give unknown.
UserData::DataType UserData::DataTypeFunc::FromTypeName(const std::string& fullName) {
  static const std::map<std::string, DataType> scalars = {
      {"System.Boolean", DataType::bool_},  {"System.Byte", DataType::byte_},
      {"System.SByte", DataType::sbyte_},   {"System.Int16", DataType::short_},
      {"System.UInt16", DataType::ushort_}, {"System.Int32", DataType::int_},
      {"System.UInt32", DataType::uint_},   {"System.Int64", DataType::long_},
      {"System.UInt64", DataType::ulong_},  {"System.Single", DataType::float_},
      {"System.Double", DataType::double_}, {"System.Decimal", DataType::decimal_},
      {"System.Char", DataType::char_},     {"System.String", DataType::string_}};
  bool array = fullName.ends_with("[]");
  auto it = scalars.find(array ? fullName.substr(0, fullName.size() - 2) : fullName);
  if (it == scalars.end()) return DataType::unknown;
  return static_cast<DataType>(static_cast<int16_t>(it->second) + (array ? 32 : 0));
}

// Ids and values carry over as they are; only the type changes, from a name to an enum number.
std::vector<UserData::Field_1> UserData::Field::ToCurrentVerion(const std::vector<Field>& old) {
  std::vector<Field_1> out;
  for (const Field& f : old)
    out.push_back(Field_1{f.Id, DataTypeFunc::FromTypeName(f.Type), f.Value});
  return out;
}

// Builds the graph from the inside out: the id, type and value objects are added first because the
// record refers to them, and the list that becomes the root comes last.
std::vector<uint8_t> UserData::Encode(const std::vector<Field_1>& fields) {
  const std::string lib = GetStreamNames().library;
  nrbf::GraphBuilder b;
  auto info = std::make_shared<ClassInfo>(
      ClassInfo{kField1,
                lib,
                {Member("Id", BinaryType::Class, PrimitiveType::Int32, kKeys, lib),
                 Member("Type", BinaryType::Class, PrimitiveType::Int32, kDataType, lib),
                 Member("Value", BinaryType::Object)}});
  ArrayObject items = ClassArray(kField1, lib);
  for (const Field_1& f : fields) {
    nrbf::Value id = nrbf::AddEnum(b, kKeys, lib, PrimitiveType::Int32, static_cast<int32_t>(f.Id));
    // The type is stored as a 16-bit enum while the id is a 32-bit one; readers of the file expect
    // those widths.
    nrbf::Value type = nrbf::AddEnum(b, kDataType, lib, PrimitiveType::Int16, static_cast<int16_t>(f.Type));
    nrbf::Value value = EncodeValue(b, f.Value, lib);
    items.items.push_back(b.Class(info, {id, type, value}));
  }
  nrbf::Ref root = nrbf::AddGenericList(
      b, std::string(kField1) + ", " + lib,
      Member("_items", BinaryType::Class, PrimitiveType::Int32, std::string(kField1) + "[]", lib),
      std::move(items));
  return nrbf::Write(std::move(b).Finish(root));
}

// Throws when the bytes or a record are malformed, so a caller gets the full list or none of it.
// Null entries are skipped. Ids and types are plain casts, so numbers without a name in the enums
// are kept.
std::vector<UserData::Field_1> UserData::Decode(std::span<const uint8_t> bytes) {
  nrbf::Graph g = nrbf::Read(bytes);
  std::vector<Field_1> out;
  for (const auto& item : nrbf::GenericListItems(g, RootList(g, kField1))) {
    const ClassObject* f = nrbf::Deref<ClassObject>(g, item, "a record");
    if (!f) continue;
    if (f->info->name != kField1) throw StreamError("a record is of class " + f->info->name);
    const nrbf::Value* id = f->Member("Id");
    const nrbf::Value* type = f->Member("Type");
    const nrbf::Value* value = f->Member("Value");
    if (!id || !type || !value) throw StreamError("a record lacks a member");
    out.push_back(Field_1{static_cast<Keys>(nrbf::EnumValue(g, *id, "Id")),
                          static_cast<DataType>(nrbf::EnumValue(g, *type, "Type")), DecodeValue(g, *value)});
  }
  return out;
}

std::vector<UserData::Field> UserData::DecodeVersion0(std::span<const uint8_t> bytes) {
  nrbf::Graph g = nrbf::Read(bytes);
  std::vector<Field> out;
  for (const auto& item : nrbf::GenericListItems(g, RootList(g, kField0))) {
    const ClassObject* f = nrbf::Deref<ClassObject>(g, item, "a record");
    if (!f) continue;
    const nrbf::Value* id = f->Member("Id");
    const nrbf::Value* type = f->Member("Type");
    const nrbf::Value* value = f->Member("Value");
    if (!id || !type || !value) throw StreamError("a record lacks a member");
    auto typeRef = ReadTypeRef(g, *type, "a record's type");
    // A null type gives an empty name, which FromTypeName later turns into unknown.
    out.push_back(Field{static_cast<Keys>(nrbf::EnumValue(g, *id, "Id")),
                        typeRef ? typeRef->fullName : std::string(), DecodeValue(g, *value)});
  }
  return out;
}

// Returns false for a missing, unreadable or empty version 0 file, with fields left empty;
// LoadData then starts from defaults. The file itself stays where it is.
bool UserData::TryGetWithOlderVersion(std::vector<Field>& fields) {
  fields.clear();
  if (!Exists(FileName(0))) return false;
  try {
    fields = DecodeVersion0(
        Loader::LoadBytes(Loader::PathType::Root, Loader::PatternType::bytes, FileName(0), true));
  } catch (const std::exception&) {
    fields.clear();
    return false;
  }
  return !fields.empty();
}

// Temporary files of a save that was cut off (the process killed, the disk full) are never the file.
void RemoveStaleTemporaryFiles() {
  // Passing ec makes an unopenable folder yield the end iterator, so the loop is skipped instead
  // of throwing. A file that cannot be removed does not stop the load either.
  std::error_code ec;
  const std::string prefix = UserData::KEY() + ".bytes.tmp";
  for (const auto& e : std::filesystem::directory_iterator(Loader::ContentRoot(), ec)) {
    if (e.path().filename().string().starts_with(prefix)) std::filesystem::remove(e.path(), ec);
  }
}

// Tries the current file, then version 1, then version 0, and falls back to an empty list, from
// which LoadValues takes defaults. A file that decodes badly, or one found to have been damaged
// earlier, ends the search instead of passing it to an older generation.
void UserData::LoadData() {
  RemoveStaleTemporaryFiles();
  State& s = state();
  const std::string current = KEY();
  const std::string v1 = FileName(1);
  if (Exists(current)) {
    try {
      s.values = Decode(Loader::LoadBytes(Loader::PathType::Root, Loader::PatternType::bytes, current, true));
      // Notes which generation the data came from: 2 for the current file, 1 or 0 for an older
      // one.
      s.lastVersion = 2;
    } catch (const std::exception& e) {
      engine_log::Error(e.what());
      PutAside(current);
      // With no records the groups fall back to their defaults, such as 10 for the currency.
      s.values = std::vector<Field_1>{};
    }
    LoadValues();
    return;
  }
  // Older generations never take over silently from a newer file that was found damaged: that would
  // roll the player's progress back to what it was before the newer file was written.
  if (WasDamaged(current)) {
    engine_log::Error(std::string("[UserData] [LoadData] : ") + current +
                      " was damaged (kept beside it as .damaged); starting from defaults, older files left");
    s.values = std::vector<Field_1>{};
    LoadValues();
    return;
  }
  if (Exists(v1)) {
    try {
      s.values = Decode(Loader::LoadBytes(Loader::PathType::Root, Loader::PatternType::bytes, v1, true));
      s.lastVersion = 1;
      LoadValues();
      // The old file goes only once the new one is safely written.
      if (SaveAllData()) Loader::Delete(Loader::PathType::Root, Loader::PatternType::bytes, v1);
      return;
    } catch (const std::exception& e) {
      engine_log::Error(std::string("Failed to load ") + KEY_BASE + "1:\n" + e.what());
      PutAside(v1);
      s.values = std::vector<Field_1>{};
      LoadValues();
      return;
    }
  }
  std::vector<Field> old;
  if (WasDamaged(v1)) {
    engine_log::Error(std::string("[UserData] [LoadData] : ") + v1 +
                      " was damaged (kept beside it as .damaged); starting from defaults, older files left");
  } else if (TryGetWithOlderVersion(old)) {
    // The version 0 file is not deleted after conversion. Once the save below has written the
    // current file, the next start finds that one first.
    s.values = Field::ToCurrentVerion(old);
    s.lastVersion = 0;
    LoadValues();
    SaveAllData();
    return;
  }
  s.values = std::vector<Field_1>{};
  LoadValues();
}

namespace {

UserData::SaveProblem ProblemOf(const std::exception& e) {
  // Exceptions of other kinds, such as an encoding error, count as code 0 and so come out as
  // Other.
  const auto* f = dynamic_cast<const files::FileError*>(&e);
  switch (f ? f->code() : 0) {
    case ENOSPC:
    case EDQUOT:
      return UserData::SaveProblem::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
      return UserData::SaveProblem::ReadOnly;
    default:
      return UserData::SaveProblem::Other;
  }
}

}  // namespace

// Scopes nest and the outermost one writes, if a save was asked for meanwhile. In
// Progress::MarkSolved the inner scope of TryMarkCrosswordSolved takes the depth from 2 to 1 and
// returns; the outer one takes it to 0 and writes once.
UserData::OneSave::~OneSave() {
  State& s = state();
  if (--s.batchDepth > 0 || !s.batchWantsSave) return;
  // Cleared before the write, so that a later scope without changes does not write again.
  s.batchWantsSave = false;
  WriteNow();
}

// Inside a OneSave scope this returns true without having written; the result of the real write
// then shows in the stored problem and through OnSaveFailed.
bool UserData::SaveData() {
  State& s = state();
  if (s.batchDepth > 0) {
    s.batchWantsSave = true;
    return true;
  }
  return WriteNow();
}

bool UserData::WriteNow() {
  State& s = state();
  bool ok = true;
  try {
    // The cloud state is exported before encoding so that it lands in the same file as the data it
    // belongs to. An empty export leaves the state stored earlier in place.
    if (Cloud().state) {
      if (std::string kept = Cloud().state(); !kept.empty())
        SetValue(Keys::CloudState, DataType::string_, kept);
    }
    Loader::SavePlayerBytes(Loader::PathType::Root, Loader::PatternType::bytes, KEY(), Encode(Values()));
    s.problem = SaveProblem::None;
  } catch (const std::exception& e) {
    engine_log::Error(std::string("[UserData] [SaveData] : ") + e.what());
    const SaveProblem before = s.problem;
    s.problem = ProblemOf(e);
    ok = false;
    // Raised for the first failure of a run: three failed saves in a row raise it once, and a
    // successful save arms it again.
    if (before == SaveProblem::None) OnSaveFailed.Invoke();
  }
  // The cloud too, whether or not the file could be written: a copy of the change there is better
  // than none.
  if (Cloud().push) Cloud().push();
  return ok;
}

// Copies the three groups from their own fields into the value list, then asks for one write.
bool UserData::SaveAllData() {
  SaveValues();
  return SaveData();
}

// Keeps one record per id: a known id is replaced where it stands, so the order in the file is
// stable, and a new one goes to the end.
void UserData::SetValue(Keys id, DataType dataType, Value value) {
  for (Field_1& f : Values()) {
    if (f.Id == id) {
      f.Type = dataType;
      f.Value = std::move(value);
      return;
    }
  }
  Values().push_back(Field_1{id, dataType, std::move(value)});
}

void UserData::LoadValues() {
  Currency::Load();
  Time::Load();
  Progress::Load();
  // Covers the case where the hooks were set before the load. When the data is loaded first,
  // CloudSave::SetService calls restore itself.
  if (Cloud().restore) Cloud().restore(GetValue<std::string>(Keys::CloudState, {}, false));
}

void UserData::SaveValues() {
  Currency::Save(false);
  Time::Save(false);
  Progress::Save(false);
}

// Currency.

int UserData::Currency::Value() {
  return value_;
}

void UserData::Currency::Load() {
  // The default of 10 equals that of the cloud's "Lamps" variable, and CloudSave::SyncProgress
  // compares both sides with 10, so the numbers have to change together.
  value_ = GetValue<int32_t>(Keys::Currency, 10, false);
}

void UserData::Currency::Save(bool saveData) {
  SetValue(Keys::Currency, DataType::int_, Primitive::Int32(value_));
  if (saveData) SaveData();
}

void UserData::Currency::CurrencySpend(int price) {
  value_ -= price;
  // Reported as a difference, not as the new balance, because the cloud side adds it to its own
  // variable.
  if (Cloud().lampsChange) Cloud().lampsChange(-price);
  Save(true);
  OnCurrencyChange.Invoke();
}

void UserData::Currency::CurrencyEarn(int value) {
  value_ += value;
  if (Cloud().lampsChange) Cloud().lampsChange(value);
  // Saved before the event, so listeners see the new balance with its save already requested.
  Save(true);
  OnCurrencyChange.Invoke();
}

// Takes over the merged balance without reporting it: the value comes from the cloud variable, and
// a report would add it there again. The caller saves.
void UserData::Currency::SyncCurrency(int value) {
  value_ = value;
  OnCurrencyChange.Invoke();
}

// Timers.

void UserData::Time::Load() {
  BonusDay = GetValue<int32_t>(Keys::BonusDay, 0, false);
  // Without stored timers both start at today's midnight, a moment that is not in the future, in
  // the same binary form as stored ones.
  const int64_t midnight = BinaryDateTime::ToBinary(BinaryDateTime::TodayMidnightLocalTicks());
  NextBonusTime = GetValue<int64_t>(Keys::NextBonusTime, midnight, false);
  NoAdsTime = GetValue<int64_t>(Keys::NoAdsTime, midnight, false);
}

void UserData::Time::Save(bool saveData) {
  SetValue(Keys::BonusDay, DataType::int_, Primitive::Int32(BonusDay));
  SetValue(Keys::NextBonusTime, DataType::long_, Primitive::Int64(NextBonusTime));
  SetValue(Keys::NoAdsTime, DataType::long_, Primitive::Int64(NoAdsTime));
  if (saveData) SaveData();
}

void UserData::Time::ResetBonusTime() {
  BonusDay += 1;
  // The day runs from 0 to 6 and then starts again, matching the range the cloud accepts for
  // "Reward_Day".
  if (BonusDay > 6) BonusDay = 0;
  constexpr int64_t kDay = 24 * 3600 * BinaryDateTime::kTicksPerSecond;
  // Now plus one day on the local clock: 24 hours after the collection, not the next midnight.
  NextBonusTime = BinaryDateTime::ToBinary(BinaryDateTime::NowLocalTicks() + kDay);
  if (Cloud().upTimeBonus) Cloud().upTimeBonus(NextBonusTime, BonusDay);
  Save(true);
}

void UserData::Time::AddNoAdsTime(int days) {
  const int64_t now = BinaryDateTime::NowLocalTicks();
  // Extends time that is still running and otherwise starts from now. With 2 days left, adding 3
  // ends 5 days from now; after expiry it ends 3 days from now.
  const int64_t start = NoAdsTimeDT() > now ? NoAdsTimeDT() : now;
  NoAdsTime = BinaryDateTime::ToBinary(start + days * 24 * 3600 * BinaryDateTime::kTicksPerSecond);
  if (Cloud().upTimeNoAds) Cloud().upTimeNoAds(NoAdsTime);
  Save(true);
}

// Stores the merged timers in their binary form, without a report or a save;
// CloudSave::SyncProgress saves afterwards.
void UserData::Time::SyncTime(int64_t dateTime, int day, int64_t noAdsTime) {
  NextBonusTime = dateTime;
  BonusDay = day;
  NoAdsTime = noAdsTime;
}

// Binary date-times.

namespace {

// The low 62 bits of the binary form hold the ticks and the top two the kind of time; the highest
// bit marks a local time, whose ticks are stored as UTC.
constexpr int64_t kTicksMask = 0x3FFFFFFFFFFFFFFF;
constexpr uint64_t kLocalMask = 0x8000000000000000ULL;

int64_t UtcNowTicks() {
  if (nowOverride) return *nowOverride;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  // A tick is 100 nanoseconds, hence the division.
  return BinaryDateTime::kUnixEpochTicks +
         std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

}  // namespace

void BinaryDateTime::SetNowForTests(std::optional<int64_t> utcTicks) {
  nowOverride = utcTicks;
}

// Shifts a UTC moment to the wall clock of the system's time zone. At two hours ahead of UTC,
// 12:00 becomes 14:00. The C library works in whole seconds, so the fraction is split off and
// added back at the end.
int64_t BinaryDateTime::UtcTicksToLocalTicks(int64_t utcTicks) {
  int64_t seconds = (utcTicks - kUnixEpochTicks) / kTicksPerSecond;
  int64_t rest = (utcTicks - kUnixEpochTicks) % kTicksPerSecond;
  // Division rounds toward zero, so moments before 1970 need a step down: one tick before the
  // epoch gives second 0 and rest -1, which becomes second -1 and rest 9,999,999.
  if (rest < 0) rest += kTicksPerSecond, seconds -= 1;
  time_t t = static_cast<time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  // Reading the local fields as if they were UTC turns the wall-clock time into a plain count of
  // seconds.
  int64_t localSeconds = static_cast<int64_t>(timegm(&local));
  return kUnixEpochTicks + localSeconds * kTicksPerSecond + rest;
}

// The reverse of UtcTicksToLocalTicks. A wall-clock time that occurs twice when the clocks go back
// has two answers, and mktime picks one.
int64_t BinaryDateTime::LocalTicksToUtcTicks(int64_t localTicks) {
  int64_t seconds = (localTicks - kUnixEpochTicks) / kTicksPerSecond;
  int64_t rest = (localTicks - kUnixEpochTicks) % kTicksPerSecond;
  if (rest < 0) rest += kTicksPerSecond, seconds -= 1;
  time_t t = static_cast<time_t>(seconds);
  std::tm fields{};
  gmtime_r(&t, &fields);  // the wall-clock fields of the local moment
  // gmtime_r leaves this at 0, which would read a summer time as standard time and shift it; -1
  // lets mktime work out which applies.
  fields.tm_isdst = -1;
  int64_t utc = static_cast<int64_t>(mktime(&fields));
  return kUnixEpochTicks + utc * kTicksPerSecond + rest;
}

int64_t BinaryDateTime::NowLocalTicks() {
  return UtcTicksToLocalTicks(UtcNowTicks());
}

int64_t BinaryDateTime::TodayMidnightLocalTicks() {
  constexpr int64_t kDay = 24 * 3600 * kTicksPerSecond;
  int64_t local = NowLocalTicks();
  // Ticks count from a midnight, so the remainder of a day's length is the time since today's
  // midnight.
  return local - local % kDay;
}

int64_t BinaryDateTime::ToBinary(int64_t localTicks) {
  int64_t ticks = LocalTicksToUtcTicks(localTicks);
  constexpr int64_t kTicksPerDay = 24 * 3600 * kTicksPerSecond;
  if (ticks < 0) ticks += kTicksPerDay;  // as the runtime does for the first day
  // With the highest bit set the result is a negative number, so stored values must go through
  // FromBinary before they are compared as times.
  return static_cast<int64_t>(static_cast<uint64_t>(ticks) | kLocalMask);
}

int64_t BinaryDateTime::FromBinary(int64_t binary) {
  // Zero stands for an unset time and stays zero, without a time zone shift.
  if (binary == 0) return 0;
  int64_t ticks = binary & kTicksMask;
  if ((static_cast<uint64_t>(binary) & kLocalMask) == 0) return ticks;  // a UTC or unspecified value
  return UtcTicksToLocalTicks(ticks);
}

std::string BinaryDateTime::FormatLocal(int64_t localTicks) {
  int64_t seconds = (localTicks - kUnixEpochTicks) / kTicksPerSecond;
  if ((localTicks - kUnixEpochTicks) % kTicksPerSecond < 0) seconds -= 1;
  time_t t = static_cast<time_t>(seconds);
  std::tm f{};
  // The ticks are already local, so they are split as if UTC; localtime_r would add the zone
  // offset a second time.
  gmtime_r(&t, &f);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", f.tm_year + 1900, f.tm_mon + 1,
                f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
  return buffer;
}

}  // namespace strilka
