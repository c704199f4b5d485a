// The Linux profile files: our own rules (profile_text) over real files.
#pragma once

#include <cstddef>

namespace platform::linux_io {

/// Larger files are not settings files of ours: they read as unreadable (every key missing) and
/// are never rewritten, so a stray huge file costs neither time nor memory.
inline constexpr std::size_t kMaxProfileFileSize = std::size_t{1} << 20;

}  // namespace platform::linux_io
