// Sector builders and printing shared by the reader's tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <utility>

#include "smart/USmart.h"

namespace smart_test {

using Entry = std::array<std::uint8_t, 12>;
using Sector = std::array<std::uint8_t, platform::kSmartSectorSize>;

/// A data sector with the given 12-byte entries at their slots and everything else zero.
inline Sector MakeSector(std::initializer_list<std::pair<int, Entry>> slots) {
  Sector sector{};
  for (const auto& [slot, entry] : slots) {
    for (std::size_t i = 0; i < entry.size(); ++i) {
      sector[2 + 12 * static_cast<std::size_t>(slot) + i] = entry[i];
    }
  }
  return sector;
}

/// The answer block a driver returns around `sector`.
inline platform::SmartOutBlock WrapSector(const Sector& sector) {
  platform::SmartOutBlock out{};
  for (std::size_t i = 0; i < sector.size(); ++i) {
    out[platform::kOutDataOffset + i] = sector[i];
  }
  return out;
}

/// An attribute entry: id, flags, current, worst, raw bytes; reserved byte 11 stays 0.
inline Entry Value(std::uint8_t id, std::uint16_t flags, std::uint8_t current, std::uint8_t worst,
                   std::array<std::uint8_t, 6> raw) {
  return {id,
          static_cast<std::uint8_t>(flags),
          static_cast<std::uint8_t>(flags >> 8),
          current,
          worst,
          raw[0],
          raw[1],
          raw[2],
          raw[3],
          raw[4],
          raw[5],
          0};
}

/// A thresholds entry: id, threshold.
inline Entry Threshold(std::uint8_t id, std::uint8_t threshold) {
  return {id, threshold, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

}  // namespace smart_test

inline void PrintTo(const TSmartAttribute& a, std::ostream* os) {
  *os << "{Id " << int{a.Id} << ", Flags 0x" << std::hex << a.Flags << std::dec << ", Current "
      << int{a.Current} << ", Worst " << int{a.Worst} << ", Threshold " << int{a.Threshold}
      << ", RawData";
  for (const std::uint8_t b : a.RawData) {
    *os << ' ' << int{b};
  }
  *os << '}';
}
