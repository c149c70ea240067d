#pragma once
// One window's cache of everything drawn as a texture: pictures fetched by name from the asset
// server (by the store's own eight icon workers), their resized and grey copies, shape textures
// and text textures. Drawing code asks every frame; the store answers at once from its caches or
// starts the work and gives nothing until the picture is there, so a frame never waits.
//
// Interface thread only. Every texture is made on the TextureDevice passed in and released on
// the same device when its entry is replaced or dropped, so the device must outlive the store.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/channel.h"
#include "gfx/icon_worker.h"
#include "gfx/image.h"
#include "gfx/texture_device.h"
#include "gfx/texture_keys.h"
#include "text/text.h"

namespace plinq {

// What text_texture gives: the texture and the point inside the bitmap that goes on the text's
// anchor (the caller puts the top-left corner at (x - anchor_x, baseline - baseline_y)).
struct TextTexture {
  ImTextureRef tex;  // id 0 when there is nothing to draw (an empty text, or the device refused it)
  uint32_t width = 0;
  uint32_t height = 0;
  float anchor_x = 0;
  float baseline_y = 0;
};

// What a store holds at most, whatever the asset server or the snapshots make it ask for:
// decoded pictures in bytes (past it the pixels of other pictures go, those already made into
// textures first; a picture whose pixels went is decoded or fetched again for a new size),
// picture names beyond the preloaded ones (a new name past it fails at once, with no request),
// and the shape and text caches (emptied once past their limit, then refilled on demand).
inline constexpr size_t IMAGE_BUDGET_BYTES = 48u << 20;
inline constexpr size_t IMAGE_EXTRA_NAMES_MAX = 512;
inline constexpr size_t SHAPE_TEXTURES_MAX = 256;
inline constexpr size_t TEXT_TEXTURES_MAX = 4000;
// A text not drawn for this many frames (trim_caches calls) goes from the text cache: a countdown
// makes a new text every second, and the ones it has passed are not drawn again soon.
inline constexpr uint64_t TEXT_UNUSED_FRAMES = 300;
// A picture kept encoded lets its decoded pixels go once no texture was made from them for this
// many frames: its sizes are on the GPU by then, and a new size or grey copy decodes it again.
// Encoded files are kept up to this many bytes in all (past it a picture keeps its pixels).
inline constexpr uint64_t PIXELS_UNUSED_FRAMES = 600;
inline constexpr size_t ENCODED_BUDGET_BYTES = 16u << 20;

extern const std::string_view HERO_NAMES;
extern const std::array<std::string_view, 10> PRELOAD_ICONS;

// The texture size texture_linear uses for a drawing size: the larger side snapped up to the
// next of eight steps per octave, the other side scaled alike, each at least 1.
std::pair<uint32_t, uint32_t> linear_texture_size(float width, float height);

class TextureStore {
 public:
  // Fetches from the configured asset server.
  TextureStore();
  explicit TextureStore(IconSource source);
  ~TextureStore();
  TextureStore(const TextureStore&) = delete;
  TextureStore& operator=(const TextureStore&) = delete;

  // Makes sure the picture (the name without its "#gray" suffixes) is on its way; a name that is
  // loaded, pending or failed is left alone. A name that may not go into an asset URL, or a new
  // one past IMAGE_EXTRA_NAMES_MAX, has no picture: nothing is asked for or kept.
  void request(std::string_view name);
  // Takes in every answer that has arrived.
  void poll();
  // Requests sent to the workers and not answered yet.
  uint32_t pending() const { return pending_; }
  // Bytes of the decoded pictures held, at most IMAGE_BUDGET_BYTES, and of the files kept
  // encoded, at most ENCODED_BUDGET_BYTES.
  size_t image_bytes() const { return image_bytes_; }
  size_t encoded_bytes() const { return encoded_bytes_; }

  // The downloaded picture's size; none while pending or after it failed.
  std::optional<ImVec2> image_size(std::string_view name) const;

  // The picture cropped and resized to exactly width x height (grey when the name ends in
  // "#gray"); none while pending, after a failure, or when the device cannot hold that size.
  std::optional<ImTextureRef> texture(TextureDevice& device, std::string_view name, uint32_t width, uint32_t height,
                                      bool nearest);
  // For a drawing size that changes from frame to frame: one texture per eighth of an octave,
  // drawn with the linear sampler.
  std::optional<ImTextureRef> texture_linear(TextureDevice& device, std::string_view name, float width, float height);

  // colour: red in the low byte, the high byte ignored. Cached without the scale.
  TextTexture text_texture(TextureDevice& device, uint8_t font, std::string_view text, float size, uint32_t colour,
                           bool outline, uint8_t outline_alpha, uint8_t align, float scale);

  // Shapes drawn on the processor; colours 0xAABBGGRR, straight alpha. None only when the size
  // is empty or beyond the device.
  std::optional<ImTextureRef> round_rect_texture(TextureDevice& device, uint32_t width, uint32_t height, float radius,
                                                 uint32_t fill, uint32_t border);
  std::optional<ImTextureRef> hue_strip_texture(TextureDevice& device, uint32_t width, uint32_t rows);
  std::optional<ImTextureRef> sv_square_texture(TextureDevice& device, float hue, uint32_t width, uint32_t height);

  // Requests every hero's minimap icon and portrait, then the fixed icons. Does not wait.
  void preload();

  // Square copies of a loaded picture (the name exactly as given), made off this thread, one
  // answer per size. When the picture is not loaded the receiver is closed at once.
  Receiver<ScaledImage> prescale(std::string_view name, std::span<const uint32_t> sizes);

  // For the owner, which trims the caches.
  size_t shape_texture_count() const { return shape_textures_.size(); }
  size_t text_texture_count() const { return text_textures_.size(); }
  void shape_textures_clear() { shape_textures_.clear(); }
  void text_textures_clear() { text_textures_.clear(); }
  // Empties the shape cache past SHAPE_TEXTURES_MAX entries and the text cache past
  // TEXT_TEXTURES_MAX, and drops texts not drawn for TEXT_UNUSED_FRAMES of its calls; once a
  // frame, before anything of the frame is drawn.
  void trim_caches();
  // Files a texture the owner made on `device`; the store owns it from now on and releases any
  // earlier texture under the key.
  void sized_texture_insert(TextureDevice& device, SizedImageKey key, ImTextureID id);
  // Files a picture under its base name as a worker's answer would (a picture made on this side,
  // or a test's), with its file when there is one; a later answer for the same name replaces it.
  void image_insert(std::string_view name, RgbaImage image, std::shared_ptr<const std::string> encoded = nullptr);

 private:
  struct SizedEntry {
    OwnedTexture tex;
    bool linear = false;  // marked for the linear sampler already
    bool filed = false;   // filed by the owner, not made from a loaded picture
  };
  struct TextEntry {
    OwnedTexture tex;
    TextTexture info;
    uint64_t drawn = 0;  // the frame it was last asked for
  };
  // A loaded picture has a size; its pixels may have gone (to the budget, or unused while its
  // file is kept), and come back from the file or a new download when a new size needs them.
  struct Picture {
    std::shared_ptr<const RgbaImage> pixels;
    std::shared_ptr<const std::string> encoded;
    uint32_t width = 0, height = 0;
    uint64_t used = 0;        // the frame pixels were last read
    bool textured = false;    // a texture was made of it
    bool refetching = false;  // asked for again, its pixels having gone without a file
    bool lost = false;        // that download failed: its textures stay, no new size is made
  };
  using ImageMap = std::unordered_map<std::string, Picture, NameHash, std::equal_to<>>;

  void request_base(std::string_view base, bool preloaded);
  const Picture* loaded(std::string_view base) const;
  // Lets other pictures' pixels go until `bytes` more fit the budget; false when they cannot.
  bool make_room(size_t bytes, const Picture* keep);
  // The loaded picture's pixels, decoded again from its file when they had gone, or asked for
  // again without one; none until they are there (and when not loaded).
  std::shared_ptr<const RgbaImage> pixels(std::string_view base);
  void drop_unused_pixels();
  SizedEntry* sized_entry(TextureDevice& device, std::string_view name, uint32_t width, uint32_t height,
                                bool nearest);
  // request and sized_entry in one: a size made from a loaded picture needs no request.
  SizedEntry* requested_entry(TextureDevice& device, std::string_view name, uint32_t width, uint32_t height,
                              bool nearest);
  const OwnedTexture* cached_shape(const ShapeKey& key) const;
  std::optional<ImTextureRef> file_shape(TextureDevice& device, const ShapeKey& key, uint32_t width, uint32_t height,
                                         const std::vector<uint8_t>& rgba);

  Sender<std::string> requests_;
  Receiver<LoadedImage> results_;
  std::shared_ptr<IconQueue> queue_;
  ImageMap images_;  // base name -> picture; null while pending or after a failure
  std::unordered_map<SizedImageKey, SizedEntry, SizedImageKeyOps, SizedImageKeyOps> sized_textures_;
  std::unordered_map<ShapeKey, OwnedTexture, ShapeKeyHash> shape_textures_;
  // The text cache's entries and their texts come from a pool it reuses, so a text made once a
  // second in place of one dropped allocates nothing; its bitmap is drawn into a kept one.
  std::pmr::unsynchronized_pool_resource text_pool_;
  std::pmr::unordered_map<TextKey, TextEntry, TextKeyOps, TextKeyOps> text_textures_{&text_pool_};
  TextBitmap text_bitmap_;
  uint64_t frame_ = 0;
  uint32_t pending_ = 0;
  size_t image_bytes_ = 0;
  size_t encoded_bytes_ = 0;
  size_t extra_names_ = 0;  // names in `images_` that preload did not register
};

}  // namespace plinq
