// USmart: reads a physical drive's S.M.A.R.T. attribute table.
//
// Two stages: the device stage opens the drive, asks for the attribute values and the thresholds
// and closes it; the decoding stage turns the two 512-byte sectors into the list. Nothing here
// interprets an attribute: which one matters and what its bytes mean is the caller's business.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "os/drive_io.h"

struct TSmartAttribute {
  std::uint8_t Id;  // never 0: empty slots are not listed
  std::uint16_t Flags;
  std::uint8_t Current;
  std::uint8_t Worst;
  std::uint8_t Threshold;  // from the thresholds sector, same slot position
  std::array<std::uint8_t, 6> RawData;

  friend bool operator==(const TSmartAttribute&, const TSmartAttribute&) = default;
};

/// One element per occupied slot of the drive's table, in slot order; at most 30.
using TZibSmartArray = std::vector<TSmartAttribute>;

/// Fills `list` with drive `drive`'s attributes through platform::DriveIo(). Reports nothing: when
/// the drive cannot be opened `list` is left as it was; when it answers nothing `list` ends empty.
void ReadSmartAttributes(int drive, TZibSmartArray& list);

/// The same, through the given drive I/O.
void ReadSmartAttributes(int drive, TZibSmartArray& list, platform::IDriveReader& io);

/// The same, and `report` tells the caller how the drive answered, and when no temperature came,
/// why (platform::NoReading): the refresh uses it to say why a reading is missing or old.
void ReadSmartAttributes(int drive, TZibSmartArray& list, platform::AnswerReport& report);

/// The same, through the given drive I/O.
void ReadSmartAttributes(int drive, TZibSmartArray& list, platform::AnswerReport& report,
                         platform::IDriveReader& io);

enum class TSmartOpen { Opened, NotOpened };

/// ReadSmartAttributes that also tells whether the drive opened, for callers that explain
/// failures (the companion tool); the list is treated exactly the same.
TSmartOpen QuerySmartAttributes(int drive, TZibSmartArray& list, platform::IDriveReader& io);

/// "\\.\PhysicalDrive" followed by `drive` in signed decimal.
std::string PhysicalDrivePath(int drive);

/// The request block for one SMART data read of `drive` with `features` (READ_ATTRIBUTES or
/// READ_THRESHOLDS): all other bytes zero.
platform::SmartInBlock BuildSmartInBlock(int drive, std::uint8_t features);

using TSmartSector = std::span<const std::uint8_t, platform::kSmartSectorSize>;

/// Empties `list`, then appends one element per slot of `values` whose identifier is not 0, its
/// threshold taken from the same slot of `thresholds` without comparing identifiers.
void DecodeSmartSectors(TSmartSector values, TSmartSector thresholds, TZibSmartArray& list);
