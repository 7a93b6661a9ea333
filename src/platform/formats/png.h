#pragma once

// PNG decoding and encoding with size limits for untrusted files.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/formats/pixels.h"

namespace strilka::png {

class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decoded pixels: width × height, four bytes (R, G, B, A) per pixel, rows from the top.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  Pixels rgba;
};

// Pictures come from downloaded files: anything larger than this is treated as damaged.
struct Limits {
  uint32_t maxWidth = 4096;
  uint32_t maxHeight = 4096;
};
Limits GetLimits();
void SetLimits(Limits limits);

// Decodes any PNG colour type and depth to 8-bit RGBA. Throws PngError for damaged or oversized data.
Image Decode(std::span<const uint8_t> data);
// The same through the general decoder alone (Decode takes a faster way for the common kinds of file;
// both give the same pixels and the same errors).
Image DecodeWithLibrary(std::span<const uint8_t> data);
struct Size {
  uint32_t width = 0, height = 0;
};
// The picture's size from its header alone; none when there is no readable header.
std::optional<Size> ReadSize(std::span<const uint8_t> data);
// Encodes 8-bit RGBA pixels as a PNG file; nothing larger than the limits. Throws PngError.
std::vector<uint8_t> Encode(const Image& image);

}  // namespace strilka::png
