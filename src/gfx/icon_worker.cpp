/*
 * Turns queued image names into decoded pictures and answers over a channel. Each loop owns its
 * HTTP client and shares the queue with the other workers; it takes a name, strips the grey
 * suffix, gets the bytes from the built-in coin or a checked asset URL, and decodes them under a
 * side limit. A picture that fails is still answered, with an image of width 0.
 */
#include "gfx/icon_worker.h"

#include <utility>

#include "data/http.h"

namespace plinq {

namespace {

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The body of the picture's URL, asked twice: a failure of any kind gets one more try.
std::optional<std::string> fetch_body(HttpClient& client, const std::string& url, const IconSource& source) {
  HttpRequest request;
  request.url = url;
  request.timeout = source.timeout;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto reply = client.fetch(request, HTTP_BODY_CAP);
    if (reply.ok()) return std::move(reply.value->body);
  }
  return std::nullopt;
}

// The picture's file bytes: the built-in coin's, or the asset server's.
std::optional<std::string> picture_bytes(HttpClient& client, std::string_view name, const IconSource& source) {
  // The suffix is already gone here, so "g_coin#gray" also takes the built-in picture and needs no
  // network.
  if (name == COIN_NAME) {
    auto png = coin_png();
    return std::string(reinterpret_cast<const char*>(png.data()), png.size());
  }
  auto url = asset_url(source.asset_base, name);
  if (!url) return std::nullopt;
  return fetch_body(client, *url, source);
}

// Returning early leaves the reply's image empty, which is the failure answer. The bytes are moved
// into the reply only after decoding has read them.
void load_picture(HttpClient& client, std::string_view name, const IconSource& source, LoadedImage& reply) {
  auto bytes = picture_bytes(client, name, source);
  if (!bytes) return;
  auto img = decode_image(*bytes, image_max_side(name));
  if (!img) return;
  reply.image = std::move(*img);
  if (bytes->size() <= ENCODED_KEEP_MAX) reply.encoded = std::make_shared<const std::string>(std::move(*bytes));
}

}  // namespace

uint32_t image_max_side(std::string_view name) { return name == MAP_NAME ? MAP_MAX_SIDE : ICON_MAX_SIDE; }

std::string_view base_image_name(std::string_view name) {
  while (name.size() >= GRAY_SUFFIX.size() && name.ends_with(GRAY_SUFFIX)) name.remove_suffix(GRAY_SUFFIX.size());
  return name;
}

// The extension is removed once: "map.jpg" is checked as "map", while "a.png.jpg" leaves "a.png"
// and fails on its dot. A bare ".png" leaves nothing and is refused. Slashes, "?" and "#" are
// outside the set, so a name cannot add a path segment, query or fragment to the URL.
bool image_name_allowed(std::string_view name) {
  if (name.size() > IMAGE_NAME_MAX_BYTES) return false;
  if (name.ends_with(".jpg") || name.ends_with(".png")) name.remove_suffix(4);
  if (name.empty()) return false;
  for (char c : name)
    if (!name_char(c)) return false;
  return true;
}

std::optional<std::string> asset_url(std::string_view asset_base, std::string_view name) {
  if (!image_name_allowed(name)) return std::nullopt;
  std::string url(asset_base);
  url += name;
  if (name.find('.') == std::string_view::npos) url += ".png";
  return url;
}

void icon_worker_thread(std::shared_ptr<IconQueue> queue, Sender<LoadedImage> results, IconSource source) {
  icon_download_loop(*queue, results, source);
}

void icon_download_loop(IconQueue& queue, const Sender<LoadedImage>& results, const IconSource& source) {
  HttpClient client;
  for (;;) {
    std::optional<std::string> name;
    {
      // The lock is held through the wait in recv and released at the end of this block, so
      // downloads run side by side.
      std::lock_guard lock(queue.mutex);
      name = queue.names.recv();
    }
    // The flag is read after the wait because it may have dropped meanwhile; a name taken then
    // gets no answer.
    if (!name || !queue.open.load()) return;
    // The answer keeps the name as queued, suffix included, although loading uses the base name.
    LoadedImage reply{*name, {}, nullptr};
    try {
      load_picture(client, base_image_name(*name), source, reply);
    } catch (...) {
      // Any failure of one picture is that picture's failure, never the worker's end.
      reply.image = {};
      reply.encoded.reset();
    }
    results.send(std::move(reply));
  }
}

}  // namespace plinq
