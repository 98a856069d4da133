// One value on the heap that copies with its owner: the texts of a failure
// or an outcome, kept behind a pointer so that the public headers need no
// <string>. The value's type may be incomplete where a box is declared: the
// owner defines its constructors, copies and destructor where the type is
// complete (a constructor may destroy what it made).
#pragma once

namespace kiv::harness::detail {

template <class T>
class CopiedBox {
 public:
  CopiedBox() = default;
  explicit CopiedBox(T* owned) noexcept : value_(owned) {}
  CopiedBox(const CopiedBox& other) : value_(other.value_ ? new T(*other.value_) : nullptr) {}
  CopiedBox(CopiedBox&& other) noexcept : value_(other.value_) { other.value_ = nullptr; }
  CopiedBox& operator=(CopiedBox other) noexcept {
    T* const mine = value_;
    value_ = other.value_;
    other.value_ = mine;
    return *this;
  }
  ~CopiedBox() { delete value_; }

  // Null for an empty box, and once moved from.
  T* get() const noexcept { return value_; }

 private:
  T* value_ = nullptr;
};

}  // namespace kiv::harness::detail
