// A user data file of any generation, as the store reads it at start.
#include <cstddef>
#include <cstdint>

#include "playerdata/user_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    (void)strilka::UserData::Decode(std::span(data, size));
  } catch (const strilka::nrbf::StreamError&) {
  }
  try {
    (void)strilka::UserData::DecodeVersion0(std::span(data, size));
  } catch (const strilka::nrbf::StreamError&) {
  }
  return 0;
}
