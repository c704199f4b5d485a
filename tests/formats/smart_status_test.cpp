// SMART RETURN STATUS, the drive's own verdict: the command on golden bytes for SG_IO,
// HDIO_DRIVE_TASK and the Windows request block, and where each hands the verdict back.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/ata_passthrough.h"
#include "formats/smart_blocks.h"

namespace {

using platform::linux_ata::HdioTaskArgs;
using platform::linux_ata::ReturnedSmartStatus;
using platform::linux_ata::SgOutcome;

TEST(SmartStatusTest, CdbGoldenBytes) {
  // op, non-data, CK_COND, feature DAh, LBA mid 4Fh, LBA high C2h, device, command B0h
  const platform::linux_ata::Cdb golden{0x85, 0x06, 0x20, 0x00, 0xDA, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0xB0, 0x00};
  EXPECT_EQ(platform::linux_ata::SmartReturnStatusCdb(), golden);
}

TEST(SmartStatusTest, HdioTaskGoldenBytes) {
  // command, feature, sector count, LBA low, mid, high, device
  EXPECT_EQ(platform::linux_ata::SmartReturnStatusHdioTask(),
            (HdioTaskArgs{0xB0, 0xDA, 0x00, 0x00, 0x4F, 0xC2, 0x00}));
}

TEST(SmartStatusTest, WindowsRequestBlockGoldenBytes) {
  // cBufferSize 0, then IDEREGS: features DAh, count 0, number 0, cyl 4Fh/C2h, drive/head,
  // command B0h, reserved; bDriveNumber, three reserved bytes, four DWORDs, one bBuffer byte.
  const platform::SmartInBlock golden{0x00, 0x00, 0x00, 0x00, 0xDA, 0x00, 0x00, 0x4F, 0xC2,
                                      0xB0, 0xB0, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(platform::ReturnStatusInBlock(0xB0, 1), golden);
}

// CHECK CONDITION, RECOVERED ERROR, ATA PASS-THROUGH INFORMATION AVAILABLE, and the registers
// in the ATA Status Return descriptor.
std::vector<std::uint8_t> Descriptor(std::uint8_t mid, std::uint8_t high, std::uint8_t status) {
  return {0x72, 0x01, 0x00, 0x1D, 0,    0,    0,   14,   0x09, 0x0C, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, mid, 0x00, high, 0xA0, status};
}

// The same in fixed format: the LBA in the command-specific information, bytes 9 to 11.
std::vector<std::uint8_t> Fixed(std::uint8_t mid, std::uint8_t high, std::uint8_t status) {
  return {0x70, 0,   0x01, 0x00, status, 0xA0, 0x00, 10, 0x00,
          0x00, mid, high, 0x00, 0x1D,   0,    0,    0,  0};
}

TEST(SmartStatusTest, VerdictFromEitherSenseFormat) {
  struct Case {
    const char* name;
    std::uint8_t status;
    std::vector<std::uint8_t> sense;
    std::optional<bool> failing;
  };
  const Case cases[] = {
      {"descriptor, good", 0x02, Descriptor(0x4F, 0xC2, 0x50), false},
      {"descriptor, threshold exceeded", 0x02, Descriptor(0xF4, 0x2C, 0x50), true},
      {"fixed, good", 0x02, Fixed(0x4F, 0xC2, 0x50), false},
      {"fixed, threshold exceeded", 0x02, Fixed(0xF4, 0x2C, 0x50), true},
      {"registers of neither answer", 0x02, Descriptor(0x00, 0x00, 0x50), std::nullopt},
      {"only half the failing signature", 0x02, Descriptor(0xF4, 0xC2, 0x50), std::nullopt},
      {"the drive rejected the command (ERR)", 0x02, Descriptor(0xF4, 0x2C, 0x51), std::nullopt},
      {"good status without sense: CK_COND ignored", 0x00, {}, std::nullopt},
      {"descriptor cut short before LBA high",
       0x02,
       {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 14, 0x09, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0xF4, 0x00},
       std::nullopt},
      {"fixed cut short before the ASC",
       0x02,
       {0x70, 0, 0x01, 0, 0x50, 0xA0, 0, 10, 0, 0, 0xF4, 0x2C},
       std::nullopt},
      {"illegal request: no pass-through",
       0x02,
       {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0xF4, 0x2C, 0x20, 0x00, 0, 0, 0, 0},
       std::nullopt},
  };
  for (const Case& c : cases) {
    const SgOutcome outcome{.status = c.status, .sense = c.sense};
    EXPECT_EQ(ReturnedSmartStatus(outcome), c.failing) << c.name;
  }
  const SgOutcome transport_failed{
      .status = 0x02, .host_status = 0x07, .sense = Descriptor(0xF4, 0x2C, 0x50)};
  EXPECT_EQ(ReturnedSmartStatus(transport_failed), std::nullopt);
}

TEST(SmartStatusTest, VerdictFromHdioTask) {
  struct Case {
    HdioTaskArgs returned;
    std::optional<bool> failing;
  };
  const Case cases[] = {
      {{0x50, 0x00, 0x00, 0x00, 0x4F, 0xC2, 0xA0}, false},
      {{0x50, 0x00, 0x00, 0x00, 0xF4, 0x2C, 0xA0}, true},
      {{0x51, 0x04, 0x00, 0x00, 0xF4, 0x2C, 0xA0}, std::nullopt},  // ERR
      {{0x70, 0x00, 0x00, 0x00, 0xF4, 0x2C, 0xA0}, std::nullopt},  // device fault
      {{0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0}, std::nullopt},
      // Left as sent (a driver that wrote nothing back): the command byte reads as DF set.
      {platform::linux_ata::SmartReturnStatusHdioTask(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::linux_ata::HdioTaskSmartStatus(c.returned), c.failing)
        << int{c.returned[4]} << "/" << int{c.returned[5]};
  }
}

TEST(SmartStatusTest, VerdictFromWindowsAnswerBlock) {
  platform::StatusOutBlock good{};
  good[16 + 3] = 0x4F;
  good[16 + 4] = 0xC2;
  platform::StatusOutBlock failing{};
  failing[16 + 3] = 0xF4;
  failing[16 + 4] = 0x2C;
  EXPECT_EQ(platform::DecodeStatusOutBlock(good), false);
  EXPECT_EQ(platform::DecodeStatusOutBlock(failing), true);
  EXPECT_EQ(platform::DecodeStatusOutBlock(platform::StatusOutBlock{}), std::nullopt);
  // The driver wrote less than the registers: nothing is read past what it wrote.
  EXPECT_EQ(platform::DecodeStatusOutBlock(std::span(failing.data(), 20)), std::nullopt);
  EXPECT_EQ(platform::DecodeStatusOutBlock({}), std::nullopt);
}

}  // namespace
