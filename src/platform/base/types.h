#pragma once

// Small value types every layer shares: integer positions, float vectors and colours.

#include <compare>
#include <cstdint>

namespace strilka {

// Grid position or size: x is the column (from the left), y the row (from the top, downwards).
struct Vec2i {
  int32_t x = 0;
  int32_t y = 0;
  friend constexpr bool operator==(const Vec2i&, const Vec2i&) = default;
  friend constexpr auto operator<=>(const Vec2i&, const Vec2i&) = default;
};

struct Vec2 {
  float x = 0;
  float y = 0;
  friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
  friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

// Colour of four floats in 0..1 (values outside are kept: tweens overshoot).
struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

// Colour of four bytes, as pictures store it.
struct Rgba32 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  friend constexpr bool operator==(const Rgba32&, const Rgba32&) = default;
};

}  // namespace strilka
