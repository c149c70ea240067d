#pragma once
// Objects that must not be shared by two threads at once (a FreeType library, a HarfBuzz buffer),
// lent out for the length of one call and kept for the next borrower. It takes the place of a
// thread_local object with a destructor: under mingw's run time those are not reliably destroyed
// when a thread ends, and a pool holds no more objects than threads ever used one at once.
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace plinq {

template <class T>
class LeasePool {
 public:
  class Lease {
   public:
    Lease(LeasePool& pool, std::unique_ptr<T> item) : pool_(pool), item_(std::move(item)) {}
    ~Lease() { pool_.give_back(std::move(item_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    T& operator*() const { return *item_; }
    T* operator->() const { return item_.get(); }

   private:
    LeasePool& pool_;
    std::unique_ptr<T> item_;
  };

  // A free object, or a new one when every object is lent out.
  Lease take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<T> item = std::move(free_.back());
        free_.pop_back();
        return Lease(*this, std::move(item));
      }
    }
    return Lease(*this, std::make_unique<T>());
  }

 private:
  void give_back(std::unique_ptr<T> item) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(item));
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<T>> free_;
};

}  // namespace plinq
