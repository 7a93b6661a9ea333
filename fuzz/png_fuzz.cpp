// A loose PNG picture (the tools' input, a crossword's picture): its header and its pixels. The quick
// way for common files and the general decoder must agree on every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "platform/formats/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace strilka;
  (void)png::ReadSize(std::span(data, size));
  std::optional<png::Image> quick, general;
  try {
    quick = png::Decode(std::span(data, size));
  } catch (const png::PngError&) {
  }
  try {
    general = png::DecodeWithLibrary(std::span(data, size));
  } catch (const png::PngError&) {
  }
  if (quick.has_value() != general.has_value()) std::abort();
  if (quick &&
      (quick->width != general->width || quick->height != general->height || quick->rgba != general->rgba))
    std::abort();
  return 0;
}
