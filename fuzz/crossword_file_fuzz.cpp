// A whole crossword file as the game loads it: stream, crossword JSON and pictures.
#include <cstddef>
#include <cstdint>
#include <map>

#include "model/converter.h"
#include "model/res_helper.h"
#include "platform/formats/png.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keep single inputs small enough for the fuzzer's memory limit.
  strilka::png::SetLimits(strilka::png::Limits{1024, 1024});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    strilka::Crossword crossword;
    std::map<std::string, strilka::Picture> pictures;
    strilka::ResHelper::UnpackCrossword(std::vector<uint8_t>(data, data + size), crossword, pictures);
    for (const auto& word : crossword.words)
      (void)word.Value();
  } catch (const strilka::ConvertError&) {
  }
  return 0;
}
