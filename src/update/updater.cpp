// The menu's handle on the update: what was found, where an install stands, and the start of it.
#include "data/service_config.h"
#include "update/detached.h"
#include "update/update.h"

namespace plinq {

// Gives the menu non-blocking access to work done on detached threads. Creating an Updater starts
// the mirror check, which fills the shared info record; install() copies that record into a job
// for a second thread, and status() reads back the shared state and progress.
std::string_view update_public_key() { return PLINQ_UPDATE_PUBKEY; }

UpdateSetup UpdateSetup::compiled_in() {
  UpdateSetup setup;
  setup.mirrors = service_config().update_mirrors;
  setup.public_key = std::string(update_public_key());
  setup.temp_root = temp_files_folder();
  setup.program_folder = running_program_folder();
  setup.launch = spawn_installer;
  return setup;
}

Updater Updater::idle() { return Updater(); }

Updater Updater::create() { return create(UpdateSetup::compiled_in()); }

Updater Updater::create(UpdateSetup setup) {
  Updater updater;
  // Set before the thread starts, because its arguments are read from here.
  updater.setup_ = std::make_shared<const UpdateSetup>(std::move(setup));
  start_detached(update_check_thread, updater.info_, updater.setup_->mirrors, updater.setup_->manifest_timeout);
  return updater;
}

// Idle is -1 inside but kind 0 outside; the other codes pass through unchanged.
UpdateStatus Updater::status() const {
  std::lock_guard lock(state_->mutex);
  switch (state_->state.code) {
    case INSTALL_IDLE:
      return {0, 0.0f};
    case INSTALL_DOWNLOADING:
      return {INSTALL_DOWNLOADING, progress_->load()};
    default:
      return {state_->state.code, state_->state.value};
  }
}

std::optional<std::string> Updater::available_version() const {
  std::lock_guard lock(info_->mutex);
  if (!info_->info) return std::nullopt;
  return info_->info->version;
}

void Updater::install() {
  std::optional<UpdateInfo> found;
  {
    std::lock_guard lock(info_->mutex);
    found = info_->info;
  }
  // An idle() Updater has no setup, so it stops here.
  if (!found || !setup_) return;
  {
    // Checked and set under one lock: one install thread at a time.
    std::lock_guard lock(state_->mutex);
    // A failed state passes, so the install can be tried again.
    if (state_->state.code == INSTALL_DOWNLOADING || state_->state.code == INSTALL_STARTED) return;
    state_->state = {INSTALL_DOWNLOADING, 0.0f};
  }
  // Stored before the thread starts, so it replaces an earlier attempt's progress and cannot
  // overwrite the new one's.
  progress_->store(PROGRESS_FLOOR);
  start_detached(install_update_thread, InstallJob{std::move(*found), progress_, state_, setup_});
}

}  // namespace plinq
