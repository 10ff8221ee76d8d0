// Owning pointers for GObject and GLib-allocated values. Adoption is explicit, so every reference
// taken is visibly released.
#pragma once

#include <glib-object.h>

#include <utility>

namespace qf {

template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller owns (a "transfer full" return value).
  static GObjectPtr adopt(T* ptr) { return GObjectPtr(ptr); }
  // Takes a new reference to an object owned elsewhere.
  static GObjectPtr ref(T* ptr) {
    return GObjectPtr(ptr ? static_cast<T*>(g_object_ref(ptr)) : nullptr);
  }

  GObjectPtr(const GObjectPtr& other) : ptr_(other.ptr_) {
    if (ptr_) g_object_ref(ptr_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~GObjectPtr() {
    if (ptr_) g_object_unref(ptr_);
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  explicit GObjectPtr(T* ptr) : ptr_(ptr) {}
  T* ptr_ = nullptr;
};

}  // namespace qf
