// A disk's temperature as udisksd publishes it on the system bus (UDisks2): the way to a reading
// for a user who may not send the disk commands, on the desktops that run udisksd. Only property
// reads: udisksd answers them from what it last read itself (every ten minutes, skipping sleeping
// disks), so asking sends the disk nothing and needs no authorisation.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/scoped.h"

struct DBusConnection;

namespace platform::linux_drive {

/// What udisksd says of one disk.
struct UdisksReading {
  std::optional<std::uint8_t> celsius;  // the reading; nullopt: none, and `reason` says why
  std::optional<std::uint64_t>
      updated;                  // when udisksd read it (seconds since 1970); nullopt: unknown
  std::optional<bool> failing;  // ATA: the drive predicts its own failure
  std::string drive;            // the drive object it came from, once found
  std::string reason;           // no reading: why, for people
};

/// The object path udisksd gives the block device `disk` (a name in /sys/block): every byte other
/// than a letter, a digit or '_' is written as "_" and two lower-case hex digits.
std::string BlockObjectPath(std::string_view disk);

/// A temperature in kelvin as whole degrees Celsius, rounded to nearest, clamped to 0..255 as the
/// other sources are; nullopt for 0 (udisksd's "unknown"), a value that is not finite, or one
/// outside -40..150 °C, which no working drive reports.
std::optional<std::uint8_t> CelsiusFromKelvin(double kelvin);

struct CloseConnection {
  static constexpr DBusConnection* Invalid() { return nullptr; }
  void operator()(DBusConnection* connection) const noexcept;
};
using UniqueConnection = Scoped<DBusConnection*, CloseConnection>;

/// Reads udisksd's temperature of a disk over the system bus ($DBUS_SYSTEM_BUS_ADDRESS, else the
/// standard socket). One call at a time, each waiting at most what is left of `budget` for the
/// whole read, so a udisksd that hangs costs the caller `budget` and no more. udisksd is never
/// started for this: where it does not run, there is no reading.
/// The connection is kept between reads and nobody watches it meanwhile, so holding it wakes
/// the process for nothing; it is opened again when the bus has dropped it.
class UdisksReader {
 public:
  explicit UdisksReader(std::chrono::milliseconds budget = std::chrono::milliseconds(1000))
      : budget_(budget) {}

  /// udisksd's reading of `disk` (a name in /sys/block), asked of its NVMe controller interface
  /// when `nvme`, of its ATA interface otherwise.
  UdisksReading Read(const std::string& disk, bool nvme);

 private:
  std::chrono::milliseconds budget_;
  UniqueConnection connection_;
};

}  // namespace platform::linux_drive
