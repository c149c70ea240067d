/*
 * Answers a frame's repeated questions to the texture store from a list kept in asking order.
 * begin() rewinds to the first place; each question then goes through kept(), which returns the
 * stored answer or hands out a slot for the store's new one. begin() has to run before a frame's
 * questions, since only there are store, device and generation compared.
 */
#include "gfx/texture_asks.h"

#include <bit>

namespace plinq {

namespace {

// A frame far busier than a match asks no more than this; past it questions go to the store.
constexpr size_t ASKS_MAX = 2048;

// Floats are compared by their bits: 0.0 and -0.0 count as different, which costs just one more
// question to the store.
uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

}  // namespace

void TextureAsks::begin(const TextureStore& store, const TextureDevice& device) {
  // Only the count is reset; the entries stay allocated for reuse.
  if (&store != store_ || &device != device_ || store.generation() != generation_) valid_ = 0;
  store_ = &store;
  device_ = &device;
  generation_ = store.generation();
  next_ = 0;
}

TextureAsks::Ask* TextureAsks::kept(Kind kind, const Args& args, std::string_view text, Ask*& slot) {
  slot = nullptr;
  auto same = [&](const Ask& a) { return a.kind == kind && a.args == args && a.text == text; };
  // Past the questions kept, the first one again: a pass that did not begin (a layer drawn by
  // itself) asking them over.
  if (next_ >= valid_ && valid_ > 0 && same(asks_[0])) next_ = 0;
  // With no slot to fill, the caller passes the store's answer on without keeping it.
  if (next_ >= ASKS_MAX) return nullptr;
  const size_t at = next_++;
  // With A B C kept, a frame asking A X C matches A, replaces B by X and then asks C again, since
  // valid_ was cut back at X.
  if (at < valid_) {
    Ask& a = asks_[at];
    if (same(a)) return &a;
    valid_ = at;  // the frame took another turn here: what follows is asked again
  }
  // Growing may move the entries, so a slot is good only until the next call. The caller fills it
  // at once, because valid_ already counts it while it may still hold an older answer.
  if (asks_.size() <= at) asks_.resize(at + 1);
  slot = &asks_[at];
  slot->kind = kind;
  slot->args = args;
  slot->text.assign(text);
  valid_ = at + 1;
  return nullptr;
}

std::optional<ImVec2> TextureAsks::image_size(TextureStore& store, std::string_view name) {
  Ask* slot;
  if (const Ask* a = kept(Kind::Size, {}, name, slot)) return a->size;
  std::optional<ImVec2> size = store.image_size(name);
  // An empty answer is kept too, so a missing picture is not looked up again every frame.
  if (slot != nullptr) slot->size = size;
  return size;
}

std::optional<ImTextureRef> TextureAsks::texture(TextureStore& store, TextureDevice& device, std::string_view name,
                                                 uint32_t width, uint32_t height, bool nearest) {
  Ask* slot;
  if (const Ask* a = kept(Kind::Texture, {width, height, nearest}, name, slot)) return a->tex;
  std::optional<ImTextureRef> tex = store.texture(device, name, width, height, nearest);
  if (slot != nullptr) slot->tex = tex;
  return tex;
}

std::optional<ImTextureRef> TextureAsks::texture_linear(TextureStore& store, TextureDevice& device,
                                                        std::string_view name, float width, float height) {
  Ask* slot;
  if (const Ask* a = kept(Kind::Linear, {bits(width), bits(height)}, name, slot)) return a->tex;
  std::optional<ImTextureRef> tex = store.texture_linear(device, name, width, height);
  if (slot != nullptr) slot->tex = tex;
  return tex;
}

TextTexture TextureAsks::text_texture(TextureStore& store, TextureDevice& device, uint8_t font, std::string_view text,
                                      float size, uint32_t colour, bool outline, uint8_t outline_alpha, uint8_t align,
                                      float scale) {
  Ask* slot;
  // Outline, alpha and alignment share one word: true, 128 and 2 give 1 + 32768 + 131072 = 163841.
  const Args args{font, bits(size), colour, uint32_t{outline} | uint32_t{outline_alpha} << 8 | uint32_t{align} << 16,
                  bits(scale)};
  if (const Ask* a = kept(Kind::Text, args, text, slot)) {
    // Counted as drawn, so the store's trimming keeps it as a looked-up text is kept.
    if (a->drawn != nullptr) store.text_drawn(a->drawn);
    return a->info;
  }
  uint64_t* drawn = nullptr;
  TextTexture info = store.text_texture(device, font, text, size, colour, outline, outline_alpha, align, scale, &drawn);
  if (slot != nullptr) {
    slot->info = info;
    slot->drawn = drawn;
  }
  return info;
}

std::optional<ImTextureRef> TextureAsks::round_rect_texture(TextureStore& store, TextureDevice& device, uint32_t width,
                                                            uint32_t height, float radius, uint32_t fill,
                                                            uint32_t border) {
  Ask* slot;
  if (const Ask* a = kept(Kind::RoundRect, {width, height, bits(radius), fill, border}, {}, slot)) return a->tex;
  std::optional<ImTextureRef> tex = store.round_rect_texture(device, width, height, radius, fill, border);
  if (slot != nullptr) slot->tex = tex;
  return tex;
}

}  // namespace plinq
