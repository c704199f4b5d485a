#include "smart/USmart.h"

#include <cstddef>
#include <cstring>

#include "formats/byte_order.h"
#include "smart/drive_temperature.h"

namespace {

using platform::DriveHandle;
using platform::IDriveReader;
using platform::SmartInBlock;
using platform::SmartOutBlock;

constexpr std::size_t kSlotCount = 30;
constexpr std::size_t kTableOffset = 2;
constexpr std::size_t kEntrySize = 12;
static_assert(kTableOffset + kSlotCount * kEntrySize == 362);

// Offsets within one attribute entry.
constexpr std::size_t kEntryId = 0;
constexpr std::size_t kEntryFlags = 1;
constexpr std::size_t kEntryCurrent = 3;
constexpr std::size_t kEntryWorst = 4;
constexpr std::size_t kEntryRaw = 5;
constexpr std::size_t kThresholdEntryValue = 1;

// Closes the drive when the queries are done, and on the way out of an exception from them.
class DeviceCloser {
 public:
  DeviceCloser(IDriveReader& io, DriveHandle handle) : io_(io), handle_(handle) {}
  ~DeviceCloser() { io_.CloseDevice(handle_); }
  DeviceCloser(const DeviceCloser&) = delete;
  DeviceCloser& operator=(const DeviceCloser&) = delete;

 private:
  IDriveReader& io_;
  DriveHandle handle_;
};

TSmartSector DataSector(const SmartOutBlock& out) {
  return TSmartSector(out.data() + platform::kOutDataOffset, platform::kSmartSectorSize);
}

}  // namespace

std::string PhysicalDrivePath(int drive) {
  return "\\\\.\\PhysicalDrive" + std::to_string(drive);
}

SmartInBlock BuildSmartInBlock(int drive, std::uint8_t features) {
  const auto bits = static_cast<unsigned>(drive);  // two's complement, as the driver sees it
  SmartInBlock in{};
  platform::StoreLe32(in, platform::kInBufferSizeOffset, platform::kSmartSectorSize);
  in[platform::kInFeaturesOffset] = features;
  in[platform::kInSectorCountOffset] = 1;
  in[platform::kInSectorNumberOffset] = 1;
  in[platform::kInCylLowOffset] = platform::kSmartCylLow;
  in[platform::kInCylHighOffset] = platform::kSmartCylHi;
  // Master or slave on the legacy IDE channel, by the drive number's parity.
  in[platform::kInDriveHeadOffset] = static_cast<std::uint8_t>(0xA0 | ((bits & 1u) << 4));
  in[platform::kInCommandOffset] = platform::kSmartCmd;
  in[platform::kInDriveNumberOffset] = static_cast<std::uint8_t>(bits & 0xFFu);
  return in;
}

void DecodeSmartSectors(TSmartSector values, TSmartSector thresholds, TZibSmartArray& list) {
  const std::uint8_t* const value_table = values.data() + kTableOffset;
  const std::uint8_t* const threshold_table = thresholds.data() + kTableOffset;
  std::size_t occupied = 0;
  for (std::size_t k = 0; k < kSlotCount; ++k) {
    occupied += value_table[kEntrySize * k + kEntryId] != 0 ? 1 : 0;
  }
  // Emptied, then grown once to its final length: a fresh list costs one allocation, a reused
  // one none, and filling needs no capacity checks.
  list.clear();
  list.resize(occupied);
  TSmartAttribute* attribute = list.data();
  for (std::size_t k = 0; k < kSlotCount; ++k) {
    const std::uint8_t* entry = value_table + kEntrySize * k;
    if (entry[kEntryId] == 0) {
      continue;
    }
    attribute->Id = entry[kEntryId];
    attribute->Flags = platform::LoadLe16({entry, kEntrySize}, kEntryFlags);
    attribute->Current = entry[kEntryCurrent];
    attribute->Worst = entry[kEntryWorst];
    attribute->Threshold = threshold_table[kEntrySize * k + kThresholdEntryValue];
    // A fixed-size copy the compiler turns into two moves rather than a library call.
    std::memcpy(attribute->RawData.data(), entry + kEntryRaw, sizeof attribute->RawData);
    ++attribute;
  }
}

TSmartOpen QuerySmartAttributes(int drive, TZibSmartArray& list, IDriveReader& io) {
  const std::string path = PhysicalDrivePath(drive);
  const DriveHandle handle = io.OpenDevice(path);
  if (handle == DriveHandle::kInvalid) {
    return TSmartOpen::NotOpened;
  }
  // Zeroed answers: a query that delivers nothing then reads as a table of empty slots.
  SmartOutBlock values{};
  SmartOutBlock thresholds{};
  {
    DeviceCloser closer(io, handle);
    // Whether a query succeeded is not asked: the zeroed blocks already say "no attributes".
    io.SmartRcvDriveData(handle, BuildSmartInBlock(drive, platform::kReadAttributes), values);
    io.SmartRcvDriveData(handle, BuildSmartInBlock(drive, platform::kReadThresholds), thresholds);
  }
  // The drive is closed before the list grows, so running out of memory cannot leave it open.
  DecodeSmartSectors(DataSector(values), DataSector(thresholds), list);
  return TSmartOpen::Opened;
}

void ReadSmartAttributes(int drive, TZibSmartArray& list, IDriveReader& io) {
  QuerySmartAttributes(drive, list, io);
}

namespace {

platform::NoReading WhyNotOpened(platform::OpenFailure failure) {
  switch (failure) {
    case platform::OpenFailure::kAccessDenied:
      return platform::NoReading::kNoRights;
    case platform::OpenFailure::kBlocked:
      return platform::NoReading::kBlocked;
    case platform::OpenFailure::kNone:
    case platform::OpenFailure::kNoSuchDrive:
      break;
  }
  return platform::NoReading::kGone;
}

}  // namespace

void ReadSmartAttributes(int drive, TZibSmartArray& list, platform::AnswerReport& report,
                         IDriveReader& io) {
  const TSmartOpen opened = QuerySmartAttributes(drive, list, io);
  if (opened == TSmartOpen::NotOpened) {
    // The backend's last answer belongs to an earlier open; only its advice for this one counts.
    report = {};
    report.sensor_module_would_help = io.LastAnswer().sensor_module_would_help;
    report.why = WhyNotOpened(io.LastOpenFailure());
    return;
  }
  report = io.LastAnswer();
  if (TemperatureAttributeId(list) != 0) {
    report.why = platform::NoReading::kNone;
  } else if (report.standby) {
    report.why = platform::NoReading::kAsleep;
  } else if (report.source != platform::AnswerSource::kNone) {
    report.why = platform::NoReading::kNoTemperature;
  } else if (io.LastOpenFailure() != platform::OpenFailure::kNone) {
    // A sensor-only handle whose sensor had nothing: the drive itself was refused.
    report.why = WhyNotOpened(io.LastOpenFailure());
  } else {
    report.why = platform::NoReading::kSilent;
  }
}

void ReadSmartAttributes(int drive, TZibSmartArray& list, platform::AnswerReport& report) {
  ReadSmartAttributes(drive, list, report, platform::DriveIo());
}

void ReadSmartAttributes(int drive, TZibSmartArray& list) {
  ReadSmartAttributes(drive, list, platform::DriveIo());
}
