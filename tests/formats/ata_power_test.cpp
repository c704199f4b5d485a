// CHECK POWER MODE: the command block on golden bytes, where its answer is found in the sense
// data, and what the answer means.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/ata_passthrough.h"

namespace {

using platform::linux_ata::CheckPowerModeCdb;
using platform::linux_ata::CheckPowerModeHdio;
using platform::linux_ata::DecodePowerMode;
using platform::linux_ata::PowerMode;
using platform::linux_ata::ReturnedSectorCount;
using platform::linux_ata::SgOutcome;

TEST(CheckPowerModeTest, CdbGoldenBytes) {
  // op, non-data, CK_COND; every register zero but device and command
  const platform::linux_ata::Cdb golden{0x85, 0x06, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0xE5, 0x00};
  EXPECT_EQ(CheckPowerModeCdb(), golden);
}

TEST(CheckPowerModeTest, HdioGoldenBytes) {
  // command, sector number, feature, sector count 0: no data comes back
  EXPECT_EQ(CheckPowerModeHdio(), (platform::linux_ata::HdioNoDataArgs{0xE5, 0x00, 0x00, 0x00}));
}

// What libata and SAT bridges return for a CK_COND command: CHECK CONDITION, RECOVERED ERROR,
// ATA PASS-THROUGH INFORMATION AVAILABLE, and the registers in one of two sense formats.
std::vector<std::uint8_t> Descriptor(std::uint8_t key, std::uint8_t count, std::uint8_t status) {
  return {0x72,  key,   0x00,
          0x1D,  0,     0,
          0,     14,    0x09,
          0x0C,  0x00,  0x00 /*error*/,
          0x00,  count, 0x00,
          0x00,  0x00,  0x00,
          0x00,  0x00,  0xA0 /*device*/,
          status};
}

std::vector<std::uint8_t> Fixed(std::uint8_t key, std::uint8_t count, std::uint8_t status,
                                std::uint8_t ascq = 0x1D) {
  return {
      0x70, 0, key, 0x00 /*error*/, status, 0xA0 /*device*/, count, 10, 0, 0, 0, 0, 0x00, ascq, 0,
      0,    0, 0};
}

TEST(ReturnedSectorCountTest, FromEitherSenseFormat) {
  struct Case {
    const char* name;
    std::uint8_t status;
    std::vector<std::uint8_t> sense;
    std::optional<std::uint8_t> count;
  };
  const Case cases[] = {
      {"descriptor, standby", 0x02, Descriptor(0x1, 0x00, 0x50), 0x00},
      {"descriptor, idle", 0x02, Descriptor(0x1, 0x80, 0x50), 0x80},
      {"descriptor, active", 0x02, Descriptor(0x1, 0xFF, 0x50), 0xFF},
      {"descriptor, no sense key", 0x02, Descriptor(0x0, 0xFF, 0x50), 0xFF},
      {"fixed, standby", 0x02, Fixed(0x1, 0x00, 0x50), 0x00},
      {"fixed, active", 0x02, Fixed(0x1, 0xFF, 0x50), 0xFF},
      {"fixed without the ATA information code: no registers", 0x02, Fixed(0x1, 0xFF, 0x50, 0x00),
       std::nullopt},
      {"the drive rejected the command (ERR)", 0x02, Descriptor(0x1, 0xFF, 0x51), std::nullopt},
      {"a bridge that does not pass ATA through",
       0x02,
       {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0x00, 0, 0, 0, 0},
       std::nullopt},
      {"good status without sense: CK_COND ignored", 0x00, {}, std::nullopt},
      {"descriptor cut short before the count",
       0x02,
       {0x72, 0x1, 0x00, 0x1D, 0, 0, 0, 14, 0x09, 0x0C, 0x00, 0x00, 0x00},
       std::nullopt},
  };
  for (const Case& c : cases) {
    const SgOutcome outcome{.status = c.status, .sense = c.sense};
    EXPECT_EQ(ReturnedSectorCount(outcome), c.count) << c.name;
  }
  const SgOutcome transport_failed{
      .status = 0x02, .host_status = 0x01, .sense = Descriptor(0x1, 0x00, 0x50)};
  EXPECT_EQ(ReturnedSectorCount(transport_failed), std::nullopt);
}

TEST(DecodePowerModeTest, SectorCountValues) {
  struct Case {
    std::uint8_t count;
    PowerMode mode;
  };
  const Case cases[] = {
      {0x00, PowerMode::kStandby}, {0x01, PowerMode::kStandby}, {0x40, PowerMode::kStandby},
      {0x41, PowerMode::kActive},  {0x80, PowerMode::kIdle},    {0x81, PowerMode::kIdle},
      {0x82, PowerMode::kIdle},    {0x83, PowerMode::kIdle},    {0xFF, PowerMode::kActive},
      {0x02, PowerMode::kUnknown}, {0x7F, PowerMode::kUnknown}, {0x84, PowerMode::kUnknown},
      {0xFE, PowerMode::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodePowerMode(c.count), c.mode) << int{c.count};
  }
}

}  // namespace
