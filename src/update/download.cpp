// Downloading the installer, verifying it, and handing it to the installer start.
#include <algorithm>

#include "data/http.h"
#include "update/update.h"

namespace plinq {

std::optional<float> download_progress(uint64_t received, uint64_t length) {
  if (length == 0) return std::nullopt;
  // A compressed or over-long body may bring more bytes than announced: never past 1.
  auto share = static_cast<float>(static_cast<double>(received) / static_cast<double>(length));
  return std::clamp(share, PROGRESS_FLOOR, 1.0f);
}

UpdateResult<std::string> download_verified(const std::string& url, const std::string& signature,
                                            SharedProgress& progress, const UpdateSetup& setup) {
  using R = UpdateResult<std::string>;
  uint64_t length = 0;
  std::string bytes;  // grows with what arrives; the announced length is never trusted for memory
  std::string refused;

  HttpStreamHandlers handlers;
  handlers.on_headers = [&](const HttpResponse& head) {
    if (auto value = head.header("Content-Length")) length = plus_decimal(*value);
    if (length > setup.installer_cap) {
      refused = "installer larger than " + std::to_string(setup.installer_cap) + " bytes";
      return false;
    }
    return true;
  };
  handlers.on_data = [&](std::string_view chunk) {
    // Pieces of at most 64 KiB, progress after each.
    while (!chunk.empty()) {
      std::string_view piece = chunk.substr(0, DOWNLOAD_PIECE);
      chunk.remove_prefix(piece.size());
      if (bytes.size() + piece.size() > setup.installer_cap) {
        refused = "installer larger than " + std::to_string(setup.installer_cap) + " bytes";
        return false;
      }
      bytes.append(piece);
      if (auto share = download_progress(bytes.size(), length)) progress.store(*share);
    }
    return true;
  };

  HttpClient client;
  // The installer must arrive as signed: no transfer encoding that changes the bytes or the count.
  auto reply = client.stream(
      {.url = url, .headers = {{"Accept-Encoding", "identity"}}, .timeout = setup.download_timeout}, handlers);
  if (!refused.empty()) return R::failure(refused);
  if (!reply.ok()) return R::failure(reply.error.message);

  auto verified = verify_installer(bytes, setup.public_key, signature);
  if (!verified.ok()) return R::failure(verified.error);
  return {std::move(bytes), {}};
}

UpdateResult<Done> install_update(const UpdateInfo& info, SharedProgress& progress, const UpdateSetup& setup) {
  using R = UpdateResult<Done>;
  // The version names the local file; only the form the check accepts may get that far.
  if (!valid_version(info.version)) return R::failure("bad version text");

  UpdateResult<std::string> bytes = download_verified(info.url, info.signature, progress, setup);
  if (!bytes.ok()) {
    const std::string* other = nullptr;
    for (const std::string& base : setup.mirrors) {
      if (!info.url.starts_with(base + "/")) {
        other = &base;
        break;
      }
    }
    if (other == nullptr) return R::failure(bytes.error);
    progress.store(PROGRESS_FLOOR);
    bytes = download_verified(installer_url(*other, info.version), info.signature, progress, setup);
    if (!bytes.ok()) return R::failure(bytes.error);
  }

  auto file = write_installer(setup.temp_root, info.version, *bytes.value);
  if (!file.ok()) return R::failure(file.error);
  std::vector<std::string> args = {"/P", "/R", "/D=" + setup.program_folder};
  // As UTF-8 on every system (a Windows user's temporary folder may hold any character).
  const std::u8string path = file.value->u8string();
  if (!setup.launch || !setup.launch(std::string(path.begin(), path.end()), args)) {
    remove_installer(*file.value);
    return R::failure("the installer did not start");
  }
  return {Done{}, {}};
}

void install_update_thread(InstallJob job) {
  bool ok = false;
  try {
    ok = install_update(job.info, *job.progress, *job.setup).ok();
  } catch (...) {
    ok = false;  // out of memory for the download and the like: a failed install, offered again
  }
  std::lock_guard lock(job.state->mutex);
  job.state->state.code = ok ? INSTALL_STARTED : INSTALL_FAILED;
}

}  // namespace plinq
