/*
 * Keeps the encoded bytes of each picture in an entry and decodes them on first need, on the
 * thread that calls Get or on a worker started by Prefetch. The map is filled in the constructor
 * and not changed afterwards, so lookups from several threads need no lock; each entry
 * synchronises its own decoding.
 */
#include "model/picture_set.h"

#include <atomic>
#include <mutex>

#include "model/converter.h"
#include "platform/formats/png.h"
#include "platform/services/tasks.h"

namespace strilka {

struct PictureSet::Entry {
  SharedBytes bytes;
  bool withinBudget = false;
  std::once_flag once;
  Picture picture;
  std::atomic<bool> done{false};
  std::atomic<bool> queued{false};

  const Picture& Decode(const std::string& name) {
    // Concurrent callers wait here for the running decode and then share its picture. An exception
    // other than ConvertError leaves the flag unset, so a later call tries again.
    std::call_once(once, [&] {
      picture.name = name;
      if (withinBudget) {
        try {
          Picture p = Converter::BytesToSprite(bytes, false);
          p.name = name;
          picture = std::move(p);
        } catch (const ConvertError&) {
          // Unreadable: a picture without pixels, as a whole load gives.
        }
      }
      // Set once the picture is final, even if it has no pixels: it means finished, not readable.
      done.store(true);
    });
    return picture;
  }
};

namespace {

// The workers that decode pictures for every set, started when first needed.
WorkerPool& Decoders() {
  static WorkerPool pool(static_cast<unsigned>(Converter::kDecodeThreads));
  return pool;
}

}  // namespace

PictureSet::PictureSet(const std::vector<ByteAsset>& assets) {
  uint64_t total = 0;
  for (const ByteAsset& a : assets) {
    // Repeated names are dropped before the budget check, so they take nothing from it.
    if (!a.IsPicture() || entries_.contains(a.name)) continue;
    auto e = std::make_unique<Entry>();
    e->bytes = a.bytes;
    e->withinBudget = Converter::FitsPixelBudget(a, total);
    entries_.emplace(a.name, std::move(e));
  }
}

// Defined here because unique_ptr needs the complete Entry to delete it.
PictureSet::~PictureSet() = default;

std::vector<std::string> PictureSet::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, e] : entries_)
    out.push_back(name);
  return out;
}

bool PictureSet::Contains(const std::string& name) const {
  return entries_.contains(name);
}

bool PictureSet::Decoded(const std::string& name) const {
  auto it = entries_.find(name);
  return it != entries_.end() && it->second->done.load();
}

const Picture* PictureSet::Get(const std::string& name) {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second->Decode(name);
}

void PictureSet::Prefetch(const std::shared_ptr<PictureSet>& set, const std::string& name) {
  if (!set) return;
  auto it = set->entries_.find(name);
  // The exchange comes last, so only the first request for a pending picture submits a task.
  if (it == set->entries_.end() || it->second->done.load() || it->second->queued.exchange(true)) return;
  Decoders().Submit([set, name] { set->Get(name); });
}

}  // namespace strilka
