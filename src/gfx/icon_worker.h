#pragma once
// The icon workers: threads that take image names from their store's queue, fetch each picture
// from the asset server (or take the built-in coin), decode it and answer over a channel.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/channel.h"
#include "gfx/image.h"

namespace plinq {

// A worker's answer: the name it was sent and the picture; width 0 means the picture failed.
// `encoded` holds the file's bytes when they are small enough to keep (the store may then let
// the decoded pixels go and decode them again when it needs them).
struct LoadedImage {
  std::string name;
  RgbaImage image;
  std::shared_ptr<const std::string> encoded;
};

// Files larger than this are not kept encoded.
inline constexpr size_t ENCODED_KEEP_MAX = 256u << 10;

// The store's request queue, shared by its workers. One worker at a time waits on it, so each
// name goes to exactly one worker. `open` drops when the store goes, so queued names are not
// fetched for nobody.
struct IconQueue {
  std::mutex mutex;
  Receiver<std::string> names;
  std::atomic<bool> open{true};
};

// Where the workers fetch from.
struct IconSource {
  std::string asset_base;  // ends in "/"
  std::chrono::milliseconds timeout{6000};
};

inline constexpr int ICON_WORKERS = 8;
inline constexpr std::string_view GRAY_SUFFIX = "#gray";
inline constexpr std::string_view COIN_NAME = "g_coin";

// The largest side a picture may have, read from its header before it is decoded: icons and
// portraits are drawn a few hundred pixels at most, only the map is larger. A larger picture
// fails like a failed download.
inline constexpr uint32_t ICON_MAX_SIDE = 512;
inline constexpr uint32_t MAP_MAX_SIDE = 2048;
inline constexpr std::string_view MAP_NAME = "map.jpg";
uint32_t image_max_side(std::string_view name);

// The name without every trailing "#gray".
std::string_view base_image_name(std::string_view name);

// Only these names go into an asset URL: [A-Za-z0-9_]+, optionally with ".jpg" or ".png", at
// most IMAGE_NAME_MAX_BYTES in all (the longest prefix with a hero name cut as the titles are).
inline constexpr size_t IMAGE_NAME_MAX_BYTES = 96;
bool image_name_allowed(std::string_view name);

// base + name, with ".png" added unless the name has a dot; none for a name not allowed.
std::optional<std::string> asset_url(std::string_view asset_base, std::string_view name);

// The built-in gold coin picture (PNG bytes).
std::span<const uint8_t> coin_png();

void icon_worker_thread(std::shared_ptr<IconQueue> queue, Sender<LoadedImage> results, IconSource source);
void icon_download_loop(IconQueue& queue, const Sender<LoadedImage>& results, const IconSource& source);

}  // namespace plinq
