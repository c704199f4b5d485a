// Move-only ownership of a file descriptor: closed exactly once, by whoever holds it last.
#pragma once

#include <unistd.h>

#include <utility>

namespace platform::linux_io {

template <typename Traits>
class UniqueHandle {
 public:
  using Value = typename Traits::Value;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Value value) noexcept : value_(value) {}
  ~UniqueHandle() { reset(); }

  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Value get() const noexcept { return value_; }
  bool valid() const noexcept { return value_ != Traits::kInvalid; }

  /// Gives up ownership without closing; the caller now closes it.
  Value release() noexcept { return std::exchange(value_, Traits::kInvalid); }

  void reset(Value value = Traits::kInvalid) noexcept {
    const Value old = std::exchange(value_, value);
    if (old != Traits::kInvalid) {
      Traits::Close(old);
    }
  }

 private:
  Value value_ = Traits::kInvalid;
};

struct FdTraits {
  using Value = int;
  static constexpr int kInvalid = -1;
  // Linux releases the descriptor even when close reports an error, so there is nothing to retry.
  static void Close(int fd) noexcept { ::close(fd); }
};

using UniqueFd = UniqueHandle<FdTraits>;

}  // namespace platform::linux_io
