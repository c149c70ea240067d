/*
 * Turns a text into a texture once and answers later requests from text_textures_. A miss renders
 * into the store's shared bitmap, uploads it and files the entry with its size and anchor.
 */
#include <algorithm>
#include <bit>

#include "gfx/texture_store.h"
#include "text/text.h"

namespace plinq {

// The scale is not in the key, so a hit returns the bitmap made at whichever scale came first.
TextTexture TextureStore::text_texture(TextureDevice& device, uint8_t font, std::string_view text, float size,
                                       uint32_t colour, bool outline, uint8_t outline_alpha, uint8_t align,
                                       float scale) {
  uint32_t rgb = colour & 0xFFFFFF;
  // Without an outline its alpha is keyed as 0, so values that change nothing share one entry.
  TextKeyView key{font, std::bit_cast<uint32_t>(size), rgb, outline, outline ? outline_alpha : uint8_t{0}, align, text};
  if (auto it = text_textures_.find(key); it != text_textures_.end()) {
    // Restarts the count by which trim_caches drops unused texts.
    it->second.drawn = frame_;
    return it->second.info;
  }

  // Cut at what the device can hold, so a long text never asks for a texture it cannot make.
  uint32_t max_width = std::max<uint32_t>(std::min(TEXT_BITMAP_MAX_WIDTH, device.max_texture_size()), 2);
  TextBitmap& bitmap = text_bitmap_;
  render_text(bitmap, font, text, size, rgb, outline, outline_alpha, align, scale, max_width);
  // Id 0 is filed too, so an empty or refused text is not rendered again every frame.
  ImTextureID id = 0;
  if (texture_fits(device, bitmap.width, bitmap.height))
    id = device.create_texture(bitmap.width, bitmap.height, bitmap.pixels.data());
  TextEntry entry{OwnedTexture(device, id),
                  TextTexture{ImTextureRef(id), bitmap.width, bitmap.height, bitmap.anchor_x, bitmap.baseline_y},
                  frame_};
  TextTexture info = entry.info;
  text_textures_.emplace(TextKey{key.font, key.size_bits, key.rgb, key.outline, key.outline_alpha, key.align,
                                 std::pmr::string(text, &text_pool_)},
                         std::move(entry));
  return info;
}

}  // namespace plinq
