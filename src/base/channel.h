#pragma once
// An unbounded multi-producer channel: the one way worker threads hand results back.
// Senders are copyable; the channel closes for the receiver when every sender is gone and the
// queue is drained. A send after the receiver is gone is dropped and reports false.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace plinq {

enum class RecvStatus { Ok, Empty, Closed };

namespace detail {
template <class T>
struct ChannelCore {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> items;
  size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) { attach(); }
  Sender(const Sender& other) : core_(other.core_) { attach(); }
  Sender(Sender&& other) noexcept : core_(std::move(other.core_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(core_, other.core_);
    return *this;
  }
  ~Sender() { reset(); }

  // False when the receiver is gone (the value is dropped) or this sender is empty.
  bool send(T value) const {
    if (!core_) return false;
    {
      std::lock_guard lock(core_->mutex);
      if (!core_->receiver_alive) return false;
      core_->items.push_back(std::move(value));
    }
    core_->ready.notify_one();
    return true;
  }

  void reset() {
    if (!core_) return;
    {
      std::lock_guard lock(core_->mutex);
      --core_->senders;
    }
    core_->ready.notify_all();
    core_.reset();
  }

  explicit operator bool() const { return core_ != nullptr; }

 private:
  void attach() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // Blocks until a value arrives; none once the channel is closed and drained.
  std::optional<T> recv() {
    if (!core_) return std::nullopt;
    std::unique_lock lock(core_->mutex);
    core_->ready.wait(lock, [&] { return !core_->items.empty() || core_->senders == 0; });
    return take(lock);
  }

  RecvStatus try_recv(T& out) {
    if (!core_) return RecvStatus::Closed;
    std::unique_lock lock(core_->mutex);
    return take_into(out);
  }

  // Empty means the time ran out.
  template <class Rep, class Period>
  RecvStatus recv_timeout(T& out, std::chrono::duration<Rep, Period> timeout) {
    if (!core_) return RecvStatus::Closed;
    std::unique_lock lock(core_->mutex);
    core_->ready.wait_for(lock, timeout, [&] { return !core_->items.empty() || core_->senders == 0; });
    return take_into(out);
  }

  explicit operator bool() const { return core_ != nullptr; }

 private:
  std::optional<T> take(std::unique_lock<std::mutex>&) {
    if (core_->items.empty()) return std::nullopt;
    std::optional<T> v(std::move(core_->items.front()));
    core_->items.pop_front();
    return v;
  }
  RecvStatus take_into(T& out) {
    if (core_->items.empty()) return core_->senders == 0 ? RecvStatus::Closed : RecvStatus::Empty;
    out = std::move(core_->items.front());
    core_->items.pop_front();
    return RecvStatus::Ok;
  }
  void close() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->receiver_alive = false;
    core_->items.clear();
  }
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace plinq
