#pragma once
// Small pictures for the image and texture tests: encoded with the system's stb_image_write, so
// the decoder under test never checks its own output.
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plinq::testing {

inline void append_bytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

inline std::string encode_png(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
  std::string out;
  stbi_write_png_to_func(append_bytes, &out, static_cast<int>(w), static_cast<int>(h), 4, rgba.data(),
                         static_cast<int>(w * 4));
  return out;
}

inline std::string encode_jpg(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
  std::string out;
  stbi_write_jpg_to_func(append_bytes, &out, static_cast<int>(w), static_cast<int>(h), 4, rgba.data(), 95);
  return out;
}

// Every pixel the same colour.
inline std::vector<uint8_t> solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = a;
  }
  return px;
}

}  // namespace plinq::testing
