// A whole crossword file as the game loads it: stream, crossword JSON and pictures.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "model/converter.h"
#include "model/res_helper.h"
#include "platform/formats/png.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keep single inputs small enough for the fuzzer's memory limit.
  strilka::png::SetLimits(strilka::png::Limits{1024, 1024});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Whatever the one-pass reader of the writer's layout takes, the general reader reads alike.
  const strilka::SharedBytes file(std::vector<uint8_t>(data, data + size));
  if (const std::optional<strilka::Cross> quick = strilka::ReadCrossFileAsWritten(file)) {
    std::optional<strilka::Cross> general;
    try {
      general = strilka::FromGraph(
          strilka::nrbf::Read(file, strilka::StreamLimits(strilka::nrbf::Tag<strilka::Cross>{})),
          strilka::nrbf::Tag<strilka::Cross>{});
    } catch (const strilka::nrbf::StreamError&) {
    }
    if (quick != general) std::abort();
  }
  try {
    strilka::Crossword crossword;
    std::map<std::string, strilka::Picture> pictures;
    strilka::ResHelper::UnpackCrossword(file, crossword, pictures);
    for (const auto& word : crossword.words)
      (void)word.Value();
  } catch (const strilka::ConvertError&) {
  }
  return 0;
}
