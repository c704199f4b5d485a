// The Linux profile files: our own rules (formats/profile_text) over real files, with the
// outcome of the system's functions in every case where it can be had without losing anything.
//
// A write:
// - follows symbolic links to the file they name, and creates that file where a link dangles
//   (the link stays a link);
// - changes nothing, and succeeds, when the key already holds the value, even in a read-only
//   file;
// - refuses a read-only file (no write permission bit at all) even to root, as the system
//   refuses a file marked read-only to an administrator;
// - keeps a UTF-16 file (one that starts with a byte-order mark) in UTF-16;
// - replaces the file whole (a new file renamed over it), with the old file's mode, owner, ACLs
//   and extended attributes, so that at every moment the name holds either the old or the new
//   contents; where that cannot be had (a file with several hard links, whose other names must
//   see the change too; a folder that takes no new file; an owner or attribute that cannot be
//   given to a new file) it writes the file in place instead, with the old contents in a backup
//   file beside it until the new ones are on the disk, and back in the file if the write fails.
#pragma once

#include <cstddef>

namespace platform::linux_io {

/// Larger files are not settings files of ours: they read as unreadable (every key missing),
/// so that a stray huge file costs neither time nor memory at start. A write still succeeds (a
/// close must not be refused for it): it works on a private copy of the file, mapped rather
/// than read, and streams the result out. A UTF-16 file above the limit is not written.
inline constexpr std::size_t kMaxProfileFileSize = std::size_t{1} << 20;

}  // namespace platform::linux_io
