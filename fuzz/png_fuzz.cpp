// A loose PNG picture (the tools' input, a crossword's picture): its header and its pixels.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/formats/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)strilka::png::ReadSize(std::span(data, size));
  try {
    (void)strilka::png::Decode(std::span(data, size));
  } catch (const strilka::png::PngError&) {
  }
  return 0;
}
