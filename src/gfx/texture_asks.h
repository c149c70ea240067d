#pragma once
// A drawing surface's questions to its texture store, kept with their answers in the order they
// were asked. A frame asks nearly the same questions as the one before, in the same order, and
// the store answers them as before while its generation stays: the question at the same place
// of the next frame then takes the kept answer after a comparison, instead of the store's hashed
// lookups (each a walk over nodes the GL driver's work between frames has left out of the
// processor's caches).
//
// Interface thread only, like the store.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/texture_store.h"

namespace plinq {

class TextureAsks {
 public:
  // At the start of a frame drawn with `store` on `device`: questions count from the first
  // again, and the answers kept are forgotten when they were another store's or device's, or the
  // store's generation moved since.
  void begin(const TextureStore& store, const TextureDevice& device);

  // The store's calls of the same names, answered from what is kept when they can be.
  std::optional<ImVec2> image_size(TextureStore& store, std::string_view name);
  std::optional<ImTextureRef> texture(TextureStore& store, TextureDevice& device, std::string_view name,
                                      uint32_t width, uint32_t height, bool nearest);
  std::optional<ImTextureRef> texture_linear(TextureStore& store, TextureDevice& device, std::string_view name,
                                             float width, float height);
  TextTexture text_texture(TextureStore& store, TextureDevice& device, uint8_t font, std::string_view text,
                           float size, uint32_t colour, bool outline, uint8_t outline_alpha, uint8_t align,
                           float scale);
  std::optional<ImTextureRef> round_rect_texture(TextureStore& store, TextureDevice& device, uint32_t width,
                                                 uint32_t height, float radius, uint32_t fill, uint32_t border);

 private:
  enum class Kind : uint8_t { Size, Texture, Linear, Text, RoundRect };
  using Args = std::array<uint32_t, 6>;
  struct Ask {
    Kind kind = Kind::Size;
    Args args{};
    std::string text;  // the picture's name or the text
    std::optional<ImTextureRef> tex;
    std::optional<ImVec2> size;
    TextTexture info;
    uint64_t* drawn = nullptr;  // the text's mark in the store
  };
  // The kept ask at this place when it is the same question (nullptr otherwise); `slot` is where
  // the answer to this question goes.
  Ask* kept(Kind kind, const Args& args, std::string_view text, Ask*& slot);

  std::vector<Ask> asks_;
  size_t next_ = 0;   // the place of the frame's next question
  size_t valid_ = 0;  // asks_[0, valid_) hold answers of the current generation
  const TextureStore* store_ = nullptr;
  const TextureDevice* device_ = nullptr;
  uint64_t generation_ = 0;
};

}  // namespace plinq
