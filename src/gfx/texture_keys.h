#pragma once
// The texture store's cache keys and their hashing. The hashes are transparent: a lookup takes a
// view (string_view instead of string), so the many lookups of a frame allocate nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/texture_device.h"

namespace plinq {

// The texture of one device, released when its owner goes. An id of 0 is no texture.
class OwnedTexture {
 public:
  OwnedTexture() = default;
  OwnedTexture(TextureDevice& device, ImTextureID id) : device_(&device), id_(id) {}
  OwnedTexture(OwnedTexture&& other) noexcept : device_(other.device_), id_(other.id_) { other.id_ = 0; }
  OwnedTexture& operator=(OwnedTexture&& other) noexcept {
    if (this != &other) {
      reset();
      device_ = other.device_;
      id_ = other.id_;
      other.id_ = 0;
    }
    return *this;
  }
  OwnedTexture(const OwnedTexture&) = delete;
  OwnedTexture& operator=(const OwnedTexture&) = delete;
  ~OwnedTexture() { reset(); }

  ImTextureID id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void reset() {
    if (id_ != 0 && device_ != nullptr) device_->release_texture(id_);
    id_ = 0;
  }

 private:
  TextureDevice* device_ = nullptr;
  ImTextureID id_ = 0;
};

// Whether the device can hold a texture of this size at all.
inline bool texture_fits(const TextureDevice& device, uint32_t width, uint32_t height) {
  return width > 0 && height > 0 && width <= device.max_texture_size() && height <= device.max_texture_size();
}

// A cached texture as the drawing code takes it; none when the device refused it.
inline std::optional<ImTextureRef> texture_ref(const OwnedTexture& t) {
  if (!t) return std::nullopt;
  return ImTextureRef(t.id());
}

inline size_t hash_mix(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Hashing and equality for a key that has a cheap view: both work on the key and on its view,
// so a map can be probed with a view.
template <class Key, class View, size_t (*hash_view)(const View&)>
struct ViewKeyOps {
  using is_transparent = void;
  static const View& v(const View& k) { return k; }
  static View v(const Key& k) { return k.view(); }
  size_t operator()(const View& k) const { return hash_view(k); }
  size_t operator()(const Key& k) const { return hash_view(k.view()); }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return v(a) == v(b);
  }
};

struct SizedImageKeyView {
  std::string_view name;
  uint32_t width = 0, height = 0;
  bool nearest = false;
  bool operator==(const SizedImageKeyView&) const = default;
};

inline size_t hash_sized_image_key(const SizedImageKeyView& k) {
  size_t h = std::hash<std::string_view>{}(k.name);
  h = hash_mix(h, (static_cast<size_t>(k.width) << 32) | k.height);
  return hash_mix(h, k.nearest);
}

// A picture fitted to one size; the name as asked, "#gray" included.
struct SizedImageKey {
  std::string name;
  uint32_t width = 0, height = 0;
  bool nearest = false;
  SizedImageKeyView view() const { return {name, width, height, nearest}; }
};

using SizedImageKeyOps = ViewKeyOps<SizedImageKey, SizedImageKeyView, hash_sized_image_key>;

// Five words whose meaning each shape sets (see the shape textures).
using ShapeKey = std::array<uint32_t, 5>;

struct ShapeKeyHash {
  size_t operator()(const ShapeKey& k) const {
    size_t h = 0;
    for (uint32_t w : k) h = hash_mix(h, w);
    return h;
  }
};

struct TextKeyView {
  uint8_t font = 0;
  uint32_t size_bits = 0;
  uint32_t rgb = 0;  // red in the low byte
  bool outline = false;
  uint8_t outline_alpha = 0;  // 0 whenever there is no outline, so it plays no part then
  uint8_t align = 0;
  std::string_view text;
  bool operator==(const TextKeyView&) const = default;
};

inline size_t hash_text_key(const TextKeyView& k) {
  size_t h = std::hash<std::string_view>{}(k.text);
  h = hash_mix(h, (static_cast<size_t>(k.size_bits) << 32) | k.rgb);
  return hash_mix(h, (static_cast<size_t>(k.font) << 24) | (static_cast<size_t>(k.outline) << 16) |
                         (static_cast<size_t>(k.outline_alpha) << 8) | k.align);
}

// Its text lives where the store's text cache keeps its entries (a pool the cache reuses).
struct TextKey {
  uint8_t font = 0;
  uint32_t size_bits = 0;
  uint32_t rgb = 0;
  bool outline = false;
  uint8_t outline_alpha = 0;
  uint8_t align = 0;
  std::pmr::string text;
  TextKeyView view() const { return {font, size_bits, rgb, outline, outline_alpha, align, text}; }
};

using TextKeyOps = ViewKeyOps<TextKey, TextKeyView, hash_text_key>;

}  // namespace plinq
