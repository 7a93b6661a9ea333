#pragma once

// A crossword's pictures kept as they came in its file and decoded only when something shows them;
// once decoded they stay.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/cross_file.h"
#include "platform/formats/picture.h"

namespace strilka {

class PictureSet {
 public:
  PictureSet() = default;
  // The picture-type assets by name (the first of a name counts), within the crossword's pixel budget as
  // a whole load has it: a picture past the budget, or one that cannot be read, has no pixels.
  explicit PictureSet(const std::vector<ByteAsset>& assets);
  ~PictureSet();
  PictureSet(const PictureSet&) = delete;
  PictureSet& operator=(const PictureSet&) = delete;

  std::vector<std::string> Names() const;
  bool Contains(const std::string& name) const;
  bool Decoded(const std::string& name) const;
  // The picture, decoded here if nobody has yet; null for a name the set lacks. Stays valid as long as
  // the set.
  const Picture* Get(const std::string& name);
  // Starts decoding a picture on a worker, unless it is decoded or under way; Decoded() tells when it is
  // there. The worker keeps the set alive until it is done.
  static void Prefetch(const std::shared_ptr<PictureSet>& set, const std::string& name);

 private:
  struct Entry;
  std::map<std::string, std::unique_ptr<Entry>> entries_;
};

}  // namespace strilka
