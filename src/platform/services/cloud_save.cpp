/*
 * Keeps named whole numbers that several devices change independently, and merges their documents
 * into one state. Each rule merges so that order and repetition do not matter: counters take the
 * highest counts per device, highest values the maximum, latest writes the greatest stamp. Loading
 * parses documents into checked values and joins them; saving writes the whole merged state into
 * this device's own document. Variables must be defined before a load, since only defined ones are
 * read. Methods whose names end in Locked expect mutex_ to be held already.
 */
#include "platform/services/cloud_save.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();
constexpr int64_t kTicksPerDay = 24LL * 3600 * 10'000'000;
// A stamp further ahead of this device's clock than this comes from a broken or hostile document.
constexpr int64_t kMaxStampAhead = 30 * kTicksPerDay;
constexpr size_t kMaxDeviceIdLength = 64;

// Counts ticks of 100 nanoseconds, the unit of kTicksPerDay, so one second is 10,000,000. Stamps
// are compared with those in other devices' documents, so a change of unit or origin would upset
// their order.
int64_t UtcTicksNow() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return 621'355'968'000'000'000 + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

// At equal stamps the greater device id wins, so devices that read the same writes in different
// orders settle on the same one: 50 from "b" beats 50 from "a". An identical pair is not later,
// and the value held stays.
bool Later(int64_t stamp, const std::string& device, int64_t otherStamp, const std::string& otherDevice) {
  return stamp > otherStamp || (stamp == otherStamp && device > otherDevice);
}

// The device a document belongs to when it does not say: its name, without what sync tools add to the
// names of conflict copies ("a.sync-conflict-20261223-101010-XYZ", "a (conflicted copy 2026-12-23)").
std::string DeviceFromName(std::string stem) {
  for (const char* mark : {".sync-conflict-", " (conflicted copy", " (Conflict", " (conflict"}) {
    // A mark at the very start is left in place, since cutting there would leave an empty id,
    // which GoodDeviceId refuses.
    if (size_t at = stem.find(mark); at != std::string::npos && at > 0) stem.resize(at);
  }
  return stem;
}

// The cast matters where char is signed: the bytes of non-ASCII UTF-8 letters would be negative
// there and be refused as control characters.
bool GoodDeviceId(const std::string& id) {
  return !id.empty() && id.size() <= kMaxDeviceIdLength &&
         std::all_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
}

std::optional<int64_t> Integer(const Json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  // A number above the int64 maximum would come out of the conversion negative, so it is treated
  // as absent.
  if (it->is_number_unsigned() &&
      it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return std::nullopt;
  return it->get<int64_t>();
}

}  // namespace

// One document as read: only values that passed their checks.
struct DocumentCloudSave::Parsed {
  // The variable's rule decides which of these is filled; JoinLocked applies whatever is there.
  struct Value {
    std::map<std::string, Count> counts;
    std::optional<int64_t> highest;
    std::optional<Stamped> latest;
  };
  std::string device;
  std::map<std::string, Value> values;
};

DocumentCloudSave::DocumentCloudSave(std::string deviceId)
    : clock(UtcTicksNow), device_(std::move(deviceId)) {
  std::random_device random;
  char run[16];
  std::snprintf(run, sizeof run, "+%08x", random());
  // The suffix is '+' and eight hex digits, nine characters, so at most 55 of the device id are
  // kept and the name fits the 64 that GoodDeviceId allows when it is read back.
  session_ = device_.substr(0, kMaxDeviceIdLength - 9) + run;
}

FolderCloudSave::FolderCloudSave(std::string folder, std::string deviceId, bool createFolder)
    : DocumentCloudSave(std::move(deviceId)), folder_(std::move(folder)), createFolder_(createFolder) {}

// The threads use this object and its base, so they are joined before any member goes. A load
// still running holds destruction up until it ends.
FolderCloudSave::~FolderCloudSave() {
  for (auto& t : workers_)
    t.join();
}

void DocumentCloudSave::Define(const std::string& id, Rule rule, int64_t defaultValue, Validator valid) {
  std::lock_guard lock(mutex_);
  Variable v;
  v.rule = rule;
  v.defaultValue = defaultValue;
  v.valid = std::move(valid);
  // Defining an id again changes nothing: the first rule, default and value stay.
  vars_.try_emplace(id, std::move(v));
}

int64_t DocumentCloudSave::GetLocked(const Variable& v) const {
  switch (v.rule) {
    case Rule::Counter: {
      // With a default of 100, counts of 30 added and 10 taken on one device and 5 added and 50
      // taken on another give 100 + 20 - 45 = 75. The clamp shapes the answer only; the counts
      // stay as they are.
      int64_t sum = v.defaultValue;
      for (const auto& [device, c] : v.counts)
        sum += c.adds - c.subs;
      return std::clamp<int64_t>(sum, 0, kMaxCount);
    }
    case Rule::HighestValue:
      // The flag tells a stored value from none, as 0 and negative numbers are values too.
      return v.anyHighest ? v.highest : v.defaultValue;
    case Rule::LatestWrite:
      return v.latest.any ? v.latest.value : v.defaultValue;
  }
  return v.defaultValue;
}

int64_t DocumentCloudSave::Get(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = vars_.find(id);
  return it == vars_.end() ? 0 : GetLocked(it->second);
}

void DocumentCloudSave::WriteLatestLocked(Variable& v, int64_t value) {
  // A hybrid logical stamp: the wall clock, but always past every stamp seen, so that a write made after
  // reading another device's document wins over it whatever that device's clock said.
  int64_t stamp = std::max(clock(), lastStamp_ + 1);
  // With the clock at 100 and the last stamp seen at 250, this write gets 251 and the next one
  // 252, until the clock has passed them.
  lastStamp_ = stamp;
  v.latest = Stamped{value, stamp, device_, true};
}

// A counter keeps what this device added and took away, so that other devices' changes add up.
void DocumentCloudSave::AddLocked(Variable& v, int64_t delta) {
  if (v.rule == Rule::Counter) {
    // Before this device's own state is read, its changes count under a name of this run's own: joined
    // by the highest value like every other entry, they can neither be lost nor counted twice, whichever
    // copy of the state (the folder's, the one kept with the player's data) is read back later.
    Count& c = v.counts[ownKnown_ ? device_ : session_];
    // Both sides only grow, which is what lets a merge take the higher of two copies. Taking away
    // 30 therefore adds 30 to subs and leaves adds alone.
    int64_t& side = delta >= 0 ? c.adds : c.subs;
    // The lowest int64 has no positive counterpart, so it is replaced by the cap that any huge
    // amount ends at anyway.
    int64_t amount = delta >= 0 ? delta : (delta == std::numeric_limits<int64_t>::min() ? kMaxCount : -delta);
    // The amount is capped before the addition so that the sum cannot overflow, and the result
    // stays within what ParseLocked accepts: 2,147,483,600 plus 100 stops at 2,147,483,647.
    side = std::min(kMaxCount, side + std::min(amount, kMaxCount));
  } else if (v.rule == Rule::HighestValue) {
    int64_t now = GetLocked(v);
    // Once a value is held, a negative delta has no effect: 40 with -5 gives 35, and the maximum
    // keeps 40. A positive delta that would overflow leaves the value as it was.
    int64_t next = delta > 0 && now > std::numeric_limits<int64_t>::max() - delta ? now : now + delta;
    v.highest = v.anyHighest ? std::max(v.highest, next) : next;
    v.anyHighest = true;
  } else {
    int64_t now = GetLocked(v);
    bool overflow = (delta > 0 && now > std::numeric_limits<int64_t>::max() - delta) ||
                    (delta < 0 && now < std::numeric_limits<int64_t>::min() - delta);
    // An addition that would overflow writes the old value again, under a new stamp.
    WriteLatestLocked(v, overflow ? now : now + delta);
  }
}

void DocumentCloudSave::Set(const std::string& id, int64_t value) {
  std::lock_guard lock(mutex_);
  auto it = vars_.find(id);
  if (it == vars_.end()) return;
  Variable& v = it->second;
  switch (v.rule) {
    case Rule::Counter:
      // The target becomes a change of this device's own counts, so what others added survives the
      // merge: setting 80 where 75 is read adds 5 here.
      AddLocked(v, value - GetLocked(v));
      break;
    case Rule::HighestValue:
      v.highest = v.anyHighest ? std::max(v.highest, value) : value;
      v.anyHighest = true;
      break;
    case Rule::LatestWrite:
      WriteLatestLocked(v, value);
      break;
  }
}

void DocumentCloudSave::Add(const std::string& id, int64_t delta) {
  std::lock_guard lock(mutex_);
  auto it = vars_.find(id);
  if (it != vars_.end()) AddLocked(it->second, delta);
}

bool DocumentCloudSave::OwnStateKnown() const {
  std::lock_guard lock(mutex_);
  return ownKnown_;
}

// Holds the whole merged state, other devices' counts included, so their changes travel on in this
// device's document. Variables nobody has changed are left out; a default is not passed on as if
// it had been written.
nlohmann::json DocumentCloudSave::DocumentLocked() const {
  Json doc;
  doc["format"] = 2;
  doc["device"] = device_;
  Json& variables = doc["variables"] = Json::object();
  for (const auto& [id, v] : vars_) {
    if (v.rule == Rule::Counter) {
      Json counts = Json::object();
      for (const auto& [device, c] : v.counts)
        counts[device] = {{"adds", c.adds}, {"subs", c.subs}};
      if (!counts.empty()) variables[id] = {{"counts", std::move(counts)}};
    } else if (v.rule == Rule::HighestValue) {
      if (v.anyHighest) variables[id] = {{"value", v.highest}};
    } else if (v.latest.any) {
      variables[id] = {{"value", v.latest.value}, {"stamp", v.latest.stamp}, {"device", v.latest.device}};
    }
  }
  return doc;
}

std::string DocumentCloudSave::OwnDocument() const {
  std::lock_guard lock(mutex_);
  return DocumentLocked().dump(1);
}

bool FolderCloudSave::WriteOwn() {
  try {
    if (createFolder_) fs::create_directories(folder_);
    files::WritePlayerFile(folder_ + "/" + DeviceName() + ".json", OwnDocument());
    return true;
  } catch (const std::exception& e) {
    // A failed write loses nothing in memory, so the next save writes the same changes again.
    engine_log::Error(std::string("[CloudSave] [Save] : ") + e.what());
    return false;
  }
}

std::string DocumentCloudSave::ExportState() const {
  std::lock_guard lock(mutex_);
  return DocumentLocked().dump();
}

bool DocumentCloudSave::ImportState(const std::string& text) {
  std::vector<std::string> problems;
  if (text.size() > static_cast<size_t>(kMaxDocumentBytes)) {
    engine_log::Error("[CloudSave] [ImportState] : larger than " + std::to_string(kMaxDocumentBytes) +
                      " bytes");
    return false;
  }
  std::lock_guard lock(mutex_);
  std::optional<Parsed> doc =
      ParseLocked(text, "the kept state", device_, clock() + kMaxStampAhead, problems);
  for (const auto& p : problems)
    engine_log::Error("[CloudSave] [ImportState] : " + p);
  if (!doc) return false;
  JoinLocked(*doc);
  // From here on JoinFetched may go ahead even if this device's own document is unreadable.
  // Importing does not set ownKnown_, so until the documents have been joined, new counts still go
  // under session_.
  keptImported_ = true;
  return true;
}

void FolderCloudSave::Save() {
  if (!OwnStateKnown()) LoadNow();  // a push before the first load: read this device's state first
  // The flag is asked again instead of using LoadNow's result, which is also false when only
  // another device's document was bad.
  if (!OwnStateKnown()) {
    engine_log::Error("[CloudSave] [Save] : " + folder_ + ": this device's document could not be read; the " +
                      "changes stay here until it can");
    return;
  }
  WriteOwn();
}

void DocumentCloudSave::JoinLocked(const Parsed& doc) {
  for (const auto& [id, value] : doc.values) {
    auto it = vars_.find(id);
    if (it == vars_.end()) continue;
    Variable& v = it->second;
    // Taking the maximum makes it harmless to read a document twice: 30 joined with 30 stays 30,
    // where adding would give 60.
    for (const auto& [device, c] : value.counts) {
      Count& mine = v.counts[device];
      mine.adds = std::max(mine.adds, c.adds);
      mine.subs = std::max(mine.subs, c.subs);
    }
    if (value.highest) {
      v.highest = v.anyHighest ? std::max(v.highest, *value.highest) : *value.highest;
      v.anyHighest = true;
    }
    if (value.latest) {
      const Stamped& s = *value.latest;
      // Raised even when the value itself loses, so that the next local write is stamped past
      // everything seen.
      lastStamp_ = std::max(lastStamp_, s.stamp);
      if (!v.latest.any || Later(s.stamp, s.device, v.latest.stamp, v.latest.device)) v.latest = s;
    }
  }
}

// One document's text: only values that pass their checks; nothing when it is not a whole cloud document.
std::optional<DocumentCloudSave::Parsed> DocumentCloudSave::ParseLocked(
    const std::string& text, const std::string& name, const std::string& fallbackDevice,
    int64_t latestAllowed, std::vector<std::string>& problems) const {
  if (!text::JsonNestingWithin(text, text::kMaxJsonNesting)) {
    problems.push_back(name + ": nested too deeply");
    return std::nullopt;
  }
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::exception& e) {
    problems.push_back(name + ": not a whole document (" + e.what() + ")");
    return std::nullopt;
  }
  if (!j.is_object() || (j.contains("variables") && !j["variables"].is_object())) {
    problems.push_back(name + ": not a cloud document");
    return std::nullopt;
  }
  Parsed doc;
  doc.device =
      j.contains("device") && j["device"].is_string() ? j["device"].get<std::string>() : fallbackDevice;
  if (!GoodDeviceId(doc.device)) {
    problems.push_back(name + ": the device id is not usable");
    return std::nullopt;
  }
  const Json vars = j.value("variables", Json::object());
  // A fault in one variable costs that variable, or one device's entry in it, and not the
  // document.
  auto bad = [&](const std::string& id, const std::string& why) {
    problems.push_back(name + ": " + id + ": " + why + ", ignored");
  };
  // The loop goes over the defined variables, so ids that only the document knows are passed over
  // without a message.
  for (const auto& [id, v] : vars_) {
    auto found = vars.find(id);
    if (found == vars.end()) continue;
    const Json& d = *found;
    if (!d.is_object()) {
      bad(id, "not an object");
      continue;
    }
    Parsed::Value value;
    if (v.rule == Rule::Counter) {
      // Written as counts per device; an older document holds its own device's counts alone.
      std::vector<std::pair<std::string, const Json*>> entries;
      if (d.contains("counts") && d["counts"].is_object()) {
        for (auto e = d["counts"].begin(); e != d["counts"].end(); ++e)
          entries.emplace_back(e.key(), &*e);
      } else {
        // In the older form {"adds": 5, "subs": 2} is the variable itself, and it becomes one
        // entry under the document's device.
        entries.emplace_back(doc.device, &d);
      }
      if (entries.size() > kMaxDevicesPerCounter) {
        bad(id, "too many devices");
        continue;
      }
      for (const auto& [device, e] : entries) {
        // A missing or unreadable side counts as 0, and joining by the maximum then leaves what is
        // already held untouched.
        auto adds = Integer(*e, "adds").value_or(0), subs = Integer(*e, "subs").value_or(0);
        if (!GoodDeviceId(device) || adds < 0 || subs < 0 || adds > kMaxCount || subs > kMaxCount) {
          bad(id, "counts of \"" + device.substr(0, kMaxDeviceIdLength) + "\" out of range");
          continue;
        }
        value.counts[device] = Count{adds, subs};
      }
    } else {
      std::optional<int64_t> number = Integer(d, "value");
      if (!number) {
        bad(id, "no whole-number value");
        continue;
      }
      if (v.valid && !v.valid(*number)) {
        bad(id, "value " + std::to_string(*number) + " out of range");
        continue;
      }
      if (v.rule == Rule::HighestValue) {
        value.highest = *number;
      } else {
        // Stamped by a logical clock; older documents carry their device's wall clock under writtenAt.
        std::optional<int64_t> stamp = Integer(d, "stamp");
        if (!stamp) stamp = Integer(d, "writtenAt");
        // A document also carries values merged from others, so the writer may not be the
        // document's device; Later needs the real writer to settle equal stamps.
        std::string writer =
            d.contains("device") && d["device"].is_string() ? d["device"].get<std::string>() : doc.device;
        // A stamp far in the future would beat honest writes and, through lastStamp_, push this
        // device's own stamps up with it.
        if (!stamp || *stamp < 0 || *stamp > latestAllowed || !GoodDeviceId(writer)) {
          bad(id, "write stamp out of range");
          continue;
        }
        value.latest = Stamped{*number, *stamp, writer, true};
      }
    }
    doc.values[id] = std::move(value);
  }
  return doc;
}

bool DocumentCloudSave::FailLoad(const std::string& why, bool say) {
  // Takes the lock itself, so the caller must not hold it.
  std::lock_guard lock(mutex_);
  // Nothing is logged when this same reason is already the sole problem kept, so polling a missing
  // folder reports it once.
  if (say && problems_ != std::vector<std::string>{why}) engine_log::Error("[CloudSave] [Load] : " + why);
  problems_ = {why};
  return false;
}

bool FolderCloudSave::LoadNow() {
  std::vector<std::string> problems;
  std::error_code ec;
  if (createFolder_) fs::create_directories(folder_, ec);
  if (!fs::is_directory(folder_, ec)) return FailLoad(folder_ + ": the sync folder is not there");
  std::vector<fs::path> paths;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json") paths.push_back(it->path());
  }
  // A listing cut short is refused as a whole: JoinFetched takes a missing own document for a
  // first start, and the next save would then write over it.
  if (ec) return FailLoad(folder_ + ": " + ec.message());
  // Directory order is unspecified; sorting makes the limit below pick the same documents at each
  // read of an unchanged folder.
  std::sort(paths.begin(), paths.end());
  if (paths.size() > kMaxDocuments) {
    problems.push_back(folder_ + ": more than " + std::to_string(kMaxDocuments) +
                       " documents; the rest are left");
    paths.resize(kMaxDocuments);
  }
  // The files are read before JoinFetched takes the lock, so slow storage does not hold up Get or
  // Add.
  std::vector<Fetched> docs;
  for (const fs::path& path : paths) {
    Fetched f{path.filename().string(), std::nullopt, ""};
    f.text = files::ReadUntrusted(path, kMaxDocumentBytes, f.problem);
    docs.push_back(std::move(f));
  }
  return JoinFetched(docs, std::move(problems));
}

bool DocumentCloudSave::JoinFetched(const std::vector<Fetched>& fetched, std::vector<std::string> problems) {
  const std::string ownName = device_ + ".json";
  const int64_t latestAllowed = clock() + kMaxStampAhead;
  std::vector<Parsed> docs;
  bool ownFailed = false;
  std::lock_guard lock(mutex_);
  for (const Fetched& f : fetched) {
    // The file name decides, not the device named inside, since this is the file a save replaces.
    const bool own = f.name == ownName;
    std::optional<Parsed> doc;
    if (f.text) {
      // Drops the five characters of ".json", so "phone.json" gives the device "phone" when the
      // text names none.
      const std::string stem = f.name.size() > 5 ? f.name.substr(0, f.name.size() - 5) : f.name;
      doc = ParseLocked(*f.text, f.name, DeviceFromName(stem), latestAllowed, problems);
    } else {
      problems.push_back(f.name + ": " + f.problem);
    }
    if (!doc) {
      // Another device's document half-written by the sync tool, or damaged: the rest still merge. This
      // device's own document must be read before anything is written over it.
      ownFailed = ownFailed || own;
      continue;
    }
    docs.push_back(std::move(*doc));
  }
  // Each problem is said once, for as long as it lasts, however often the documents are read.
  for (const auto& p : problems) {
    if (std::find(problems_.begin(), problems_.end(), p) == problems_.end())
      engine_log::Error("[CloudSave] [Load] : " + p);
  }
  // The list is replaced, not extended, so a problem that goes away and comes back is logged
  // again.
  problems_ = problems;
  // Nothing changes until this device's own state can be read, unless the state kept with the player's
  // data stands for it: everything this device ever wrote was kept there first.
  if (ownFailed && !keptImported_) return false;
  for (const Parsed& doc : docs)
    JoinLocked(doc);
  // AddLocked now counts under device_, while the entry of session_ stays and is still summed: 5
  // added before the load and 30 read for this device make 35.
  ownKnown_ = true;
  // False does not mean nothing was joined: one damaged document from another device gives false
  // although the rest were merged.
  return problems.empty();
}

std::vector<std::string> DocumentCloudSave::Problems() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

void DocumentCloudSave::ClearVariables() {
  std::lock_guard lock(mutex_);
  // Only the values go; the rules, defaults and validators stay. lastStamp_ is kept as well, so a
  // write after clearing still outranks the ones before it.
  for (auto& [id, v] : vars_)
    v = Variable{v.rule, v.defaultValue, v.valid, {}, 0, false, {}};
}

void FolderCloudSave::DeleteAll() {
  ClearVariables();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    // Other devices' documents go too, but a device that still holds the values writes them back
    // at its next save.
    if (entry.path().extension() == ".json") fs::remove(entry.path(), ec);
  }
}

void DocumentCloudSave::Finish(std::function<void()> fn) {
  if (post_) {
    post_(std::move(fn));
  } else {
    // Without post_ the callback runs on the thread that calls Finish, which for Initialize and
    // Load is a worker.
    fn();
  }
}

void FolderCloudSave::Initialize(std::function<void()> onInitialized) {
  workers_.emplace_back([this, done = std::move(onInitialized)]() mutable { Finish(std::move(done)); });
}

void FolderCloudSave::Load(std::function<void(bool)> onLoaded) {
  // The lambda is mutable because the callback is moved out of its capture. The finished thread
  // stays in workers_ until the destructor joins it.
  workers_.emplace_back([this, done = std::move(onLoaded)]() mutable {
    bool ok = LoadNow();
    Finish([done = std::move(done), ok] { done(ok); });
  });
}

}  // namespace strilka
