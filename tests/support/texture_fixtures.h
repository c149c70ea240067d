#pragma once
// Texture stores for drawing tests: no picture is ever downloaded, and tests file the pictures
// they need as loaded, at the size they choose.
#include <cstdint>
#include <string_view>

#include "gfx/texture_store.h"

namespace plinq::testing {

// Nothing listens there: a picture that is really requested fails, and stays pending until the
// store is polled.
inline IconSource offline_icon_source() { return {"http://127.0.0.1:9/assets/"}; }

// Files `name` as a loaded picture of width × height, every pixel the colour 0xAABBGGRR.
inline void inject_image(TextureStore& store, std::string_view name, uint32_t width, uint32_t height,
                         uint32_t abgr = 0xFFFFFFFFu) {
  RgbaImage img;
  img.width = width;
  img.height = height;
  img.pixels.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < img.pixels.size(); i += 4) {
    for (size_t k = 0; k < 4; ++k) img.pixels[i + k] = static_cast<uint8_t>(abgr >> (8 * k));
  }
  store.image_insert(name, std::move(img));
}

// Files `name` as a picture whose download failed.
inline void inject_failed(TextureStore& store, std::string_view name) { store.image_insert(name, RgbaImage{}); }

}  // namespace plinq::testing
