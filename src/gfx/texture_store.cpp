#include "gfx/texture_store.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "base/fatal.h"
#include "base/num.h"
#include "data/http.h"
#include "data/service_config.h"

namespace plinq {

namespace {

template <class... Args>
void spawn_detached(Args&&... args) {
  try {
    std::thread(std::forward<Args>(args)...).detach();
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
}

std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::pair<uint32_t, uint32_t> linear_texture_size(float width, float height) {
  float m = std::fmax(width, height);  // a NaN side gives way to the other
  if (!(m >= 1.0f)) m = 1.0f;
  float side = std::ceil(std::exp2(std::ceil(8.0f * std::log2(m)) / 8.0f));
  float k = side / m;
  auto dim = [](float v) { return std::max<uint32_t>(saturate<uint32_t>(round_half_away(v)), 1); };
  return {dim(width * k), dim(k * height)};
}

TextureStore::TextureStore() : TextureStore(IconSource{service_config().asset_base}) {}

TextureStore::TextureStore(IconSource source) : queue_(std::make_shared<IconQueue>()) {
  // The bucket array for the whole bound at once: growing it would allocate in a frame.
  text_textures_.reserve(TEXT_TEXTURES_MAX + 1);
  // libcurl's global set-up must not race with the workers' first clients (nor with exit).
  http_global_init();
  auto [request_tx, request_rx] = make_channel<std::string>();
  auto [result_tx, result_rx] = make_channel<LoadedImage>();
  requests_ = std::move(request_tx);
  results_ = std::move(result_rx);
  queue_->names = std::move(request_rx);
  for (int i = 0; i < ICON_WORKERS; ++i) spawn_detached(icon_worker_thread, queue_, result_tx, source);
  // result_tx ends here, so the result channel closes once every worker has ended.
}

TextureStore::~TextureStore() { queue_->open.store(false); }

void TextureStore::request(std::string_view name) { request_base(base_image_name(name), false); }

void TextureStore::request_base(std::string_view base, bool preloaded) {
  // Checked first and kept nowhere: a snapshot may name things by texts of any length and form.
  if (!image_name_allowed(base)) return;
  if (images_.find(base) != images_.end()) return;
  // A service naming new heroes in every snapshot must grow neither the store nor the load on
  // the asset host: such a name is simply not drawn.
  if (!preloaded) {
    if (extra_names_ >= IMAGE_EXTRA_NAMES_MAX) return;
    ++extra_names_;
  }
  images_.emplace(std::string(base), Picture{});
  ++pending_;
  requests_.send(std::string(base));
}

void TextureStore::poll() {
  LoadedImage reply;
  while (results_.try_recv(reply) == RecvStatus::Ok) {
    if (pending_ > 0) --pending_;
    image_insert(reply.name, std::move(reply.image), std::move(reply.encoded));
  }
}

const TextureStore::Picture* TextureStore::loaded(std::string_view base) const {
  auto it = images_.find(base);
  return it == images_.end() || it->second.width == 0 ? nullptr : &it->second;
}

std::shared_ptr<const RgbaImage> TextureStore::pixels(std::string_view base) {
  auto it = images_.find(base);
  if (it == images_.end() || it->second.width == 0) return nullptr;
  Picture& p = it->second;
  p.used = frame_;
  if (p.pixels) return p.pixels;
  if (!p.encoded) {
    // Only a new download brings the pixels back; until it answers the new size is not drawn.
    if (!p.refetching && !p.lost) {
      p.refetching = true;
      ++pending_;
      requests_.send(std::string(base));
    }
    return nullptr;
  }
  const size_t bytes = size_t{p.width} * p.height * 4;
  if (!make_room(bytes, &p)) return nullptr;
  std::optional<RgbaImage> img;
  try {
    img = decode_image(*p.encoded, image_max_side(base));
  } catch (const std::bad_alloc&) {
  }
  if (!img || img->width != p.width || img->height != p.height) return nullptr;
  p.pixels = std::make_shared<const RgbaImage>(std::move(*img));
  image_bytes_ += bytes;
  return p.pixels;
}

bool TextureStore::make_room(size_t bytes, const Picture* keep) {
  if (bytes > IMAGE_BUDGET_BYTES) return false;
  // Those already on their textures go first, then those that can be decoded again from their
  // file, each kind the longest unused first.
  auto rank = [](const Picture& p) { return std::tuple(!p.textured, !p.encoded, p.used); };
  while (bytes > IMAGE_BUDGET_BYTES - image_bytes_) {
    Picture* victim = nullptr;
    for (auto& [name, p] : images_)
      if (p.pixels && &p != keep && (victim == nullptr || rank(p) < rank(*victim))) victim = &p;
    if (victim == nullptr) return false;
    image_bytes_ -= victim->pixels->pixels.size();
    victim->pixels.reset();
  }
  return true;
}

std::optional<ImVec2> TextureStore::image_size(std::string_view name) const {
  const Picture* p = loaded(base_image_name(name));
  if (p == nullptr) return std::nullopt;
  return ImVec2(static_cast<float>(p->width), static_cast<float>(p->height));
}

TextureStore::SizedEntry* TextureStore::sized_entry(TextureDevice& device, std::string_view name, uint32_t width,
                                                    uint32_t height, bool nearest) {
  auto it = sized_textures_.find(SizedImageKeyView{name, width, height, nearest});
  if (it != sized_textures_.end()) return &it->second;
  if (loaded(base_image_name(name)) == nullptr || !texture_fits(device, width, height)) return nullptr;
  const std::shared_ptr<const RgbaImage> img = pixels(base_image_name(name));
  if (img == nullptr) return nullptr;
  // A refused texture is kept too (as id 0), so it is not made again every frame; so is a size
  // whose pixels could not be had.
  SizedEntry entry;
  try {
    RgbaImage fitted = crop_resize(img->pixels.data(), img->width, img->height, width, height, nearest);
    if (name.ends_with(GRAY_SUFFIX)) make_grey(fitted.pixels);
    entry.tex = OwnedTexture(device, device.create_texture(width, height, fitted.pixels.data()));
    if (entry.tex) images_.find(base_image_name(name))->second.textured = true;
  } catch (const std::bad_alloc&) {
  }
  return &sized_textures_.emplace(SizedImageKey{std::string(name), width, height, nearest}, std::move(entry))
              .first->second;
}

TextureStore::SizedEntry* TextureStore::requested_entry(TextureDevice& device, std::string_view name, uint32_t width,
                                                        uint32_t height, bool nearest) {
  // Every frame asks for every icon: a size made before answers with one lookup (its picture is
  // loaded, so the request would do nothing).
  auto it = sized_textures_.find(SizedImageKeyView{name, width, height, nearest});
  if (it != sized_textures_.end() && !it->second.filed) return &it->second;
  request(name);
  return sized_entry(device, name, width, height, nearest);
}

std::optional<ImTextureRef> TextureStore::texture(TextureDevice& device, std::string_view name, uint32_t width,
                                                  uint32_t height, bool nearest) {
  const SizedEntry* entry = requested_entry(device, name, width, height, nearest);
  if (entry == nullptr) return std::nullopt;
  return texture_ref(entry->tex);
}

std::optional<ImTextureRef> TextureStore::texture_linear(TextureDevice& device, std::string_view name, float width,
                                                         float height) {
  auto [w, h] = linear_texture_size(width, height);
  SizedEntry* entry = requested_entry(device, name, w, h, false);
  if (entry == nullptr || !entry->tex) return std::nullopt;
  if (!entry->linear) {
    device.mark_linear(entry->tex.id());
    entry->linear = true;
  }
  return texture_ref(entry->tex);
}

void TextureStore::sized_texture_insert(TextureDevice& device, SizedImageKey key, ImTextureID id) {
  sized_textures_.insert_or_assign(std::move(key), SizedEntry{OwnedTexture(device, id), false, true});
}

void TextureStore::image_insert(std::string_view name, RgbaImage image, std::shared_ptr<const std::string> encoded) {
  Picture& p = images_.try_emplace(std::string(base_image_name(name))).first->second;
  if (p.pixels) image_bytes_ -= p.pixels->pixels.size();
  if (p.encoded) encoded_bytes_ -= p.encoded->size();
  p.pixels.reset();
  p.encoded.reset();
  if (image.width == 0 || image.height == 0) {
    // A picture fetched again whose download failed keeps its size and its textures.
    if (p.refetching) {
      p.refetching = false;
      p.lost = true;
    } else {
      p = Picture{};
    }
    return;
  }
  const bool textured = p.textured;
  p = Picture{};
  p.width = image.width;
  p.height = image.height;
  p.used = frame_;
  p.textured = textured;
  if (encoded && encoded->size() <= ENCODED_BUDGET_BYTES - encoded_bytes_) {
    encoded_bytes_ += encoded->size();
    p.encoded = std::move(encoded);
  }
  const size_t bytes = image.pixels.size();
  if (make_room(bytes, &p)) {
    p.pixels = std::make_shared<const RgbaImage>(std::move(image));
    image_bytes_ += bytes;
  } else if (!p.encoded) {
    p.lost = true;  // nothing to make its sizes from, and no room whatever is let go
  }
}

void TextureStore::drop_unused_pixels() {
  for (auto& [name, p] : images_) {
    if (p.pixels && p.encoded && p.used + PIXELS_UNUSED_FRAMES < frame_) {
      image_bytes_ -= p.pixels->pixels.size();
      p.pixels.reset();
    }
  }
}

void TextureStore::trim_caches() {
  if (shape_textures_.size() > SHAPE_TEXTURES_MAX) shape_textures_.clear();
  if (text_textures_.size() > TEXT_TEXTURES_MAX) text_textures_.clear();
  // Looked over once a second or so: an entry costs its lookup, not its age.
  if (++frame_ % 64 != 0) return;
  if (frame_ > TEXT_UNUSED_FRAMES)
    std::erase_if(text_textures_, [this](const auto& e) { return e.second.drawn + TEXT_UNUSED_FRAMES < frame_; });
  if (frame_ > PIXELS_UNUSED_FRAMES) drop_unused_pixels();
}

void TextureStore::preload() {
  std::string name;
  std::string_view rest = HERO_NAMES;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view hero = trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (hero.empty()) continue;
    name.assign("mm_").append(hero);
    request_base(name, true);
    name.assign("portrait_").append(hero);
    request_base(name, true);
  }
  for (std::string_view icon : PRELOAD_ICONS) request_base(base_image_name(icon), true);
}

Receiver<ScaledImage> TextureStore::prescale(std::string_view name, std::span<const uint32_t> sizes) {
  auto [tx, rx] = make_channel<ScaledImage>();
  // The name exactly as passed, without "#gray" handling.
  if (images_.find(name) != images_.end()) {
    if (const std::shared_ptr<const RgbaImage> img = pixels(name))
      for (uint32_t size : sizes) spawn_detached(map_image_thread, img, size, tx);
  }
  return std::move(rx);
}

}  // namespace plinq
