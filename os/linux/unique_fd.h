// The Linux handle kinds the backends own, each an alias of the one template in os/scoped.h.
#pragma once

#include <dirent.h>
#include <iconv.h>
#include <unistd.h>

#include "os/scoped.h"

namespace platform::linux_io {

/// A file descriptor: closed exactly once, by whoever holds it last; "none" is -1.
struct CloseFd {
  static constexpr int Invalid() { return -1; }
  // Linux releases the descriptor even when close reports an error, so there is nothing to retry.
  void operator()(int fd) const noexcept { ::close(fd); }
};

/// An iconv conversion descriptor; iconv_open reports failure as (iconv_t)-1.
struct CloseIconv {
  static iconv_t Invalid() {
    return reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr): iconv's own value
  }
  void operator()(iconv_t cd) const noexcept { iconv_close(cd); }
};

/// An open directory stream (opendir reports failure as nullptr).
struct CloseDir {
  static constexpr DIR* Invalid() { return nullptr; }
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

using UniqueFd = Scoped<int, CloseFd>;
using UniqueIconv = Scoped<iconv_t, CloseIconv>;
using UniqueDir = Scoped<DIR*, CloseDir>;

}  // namespace platform::linux_io
