/*
 * Checks the translation of a Windows-style SMART request block into the two forms Linux takes, a
 * 16-byte SCSI command and an HDIO argument buffer, and the verdict on what comes back from SG_IO.
 * Most translation cases start from BuildSmartInBlock, so they cover the builder and the
 * translator together. Both translators return an empty optional for a request they cannot carry.
 * The verdict cases need no device: they feed status fields and sense bytes directly to
 * SgCommandSucceeded.
 */
#include "formats/ata_passthrough.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smart/USmart.h"

namespace {

using platform::linux_ata::Cdb;
using platform::linux_ata::HdioArgs;
using platform::linux_ata::SgCommandSucceeded;
using platform::linux_ata::SgOutcome;
using platform::linux_ata::SmartRequestToCdb;
using platform::linux_ata::SmartRequestToHdio;

struct CdbCase {
  int drive;
  std::uint8_t features;
  Cdb golden;
};

class SmartRequestToCdbTest : public testing::TestWithParam<CdbCase> {};

// Going from drive 0 to drive 1 changes a single byte of the command, the device register, from
// 0xA0 to 0xB0.
TEST_P(SmartRequestToCdbTest, MatchesGoldenBytes) {
  const CdbCase& c = GetParam();
  const std::optional<Cdb> cdb = SmartRequestToCdb(BuildSmartInBlock(c.drive, c.features));
  // Fatal, because dereferencing an empty optional below would be undefined behaviour.
  ASSERT_TRUE(cdb.has_value());
  EXPECT_EQ(*cdb, c.golden);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Requests, SmartRequestToCdbTest, testing::Values(
    //                 op    prot  flags fe_h  fe_l  sc_h  sc_l  lo_h  lo_l  mi_h  mi_l  hi_h  hi_l  dev   cmd   ctl
    CdbCase{0, 0xD0, {0x85, 0x08, 0x0E, 0x00, 0xD0, 0x00, 0x01, 0x00, 0x01, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0xB0, 0x00}},
    CdbCase{0, 0xD1, {0x85, 0x08, 0x0E, 0x00, 0xD1, 0x00, 0x01, 0x00, 0x01, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0xB0, 0x00}},
    CdbCase{1, 0xD0, {0x85, 0x08, 0x0E, 0x00, 0xD0, 0x00, 0x01, 0x00, 0x01, 0x00, 0x4F, 0x00, 0xC2, 0xB0, 0xB0, 0x00}},
    CdbCase{1, 0xD1, {0x85, 0x08, 0x0E, 0x00, 0xD1, 0x00, 0x01, 0x00, 0x01, 0x00, 0x4F, 0x00, 0xC2, 0xB0, 0xB0, 0x00}}));
// clang-format on

TEST(SmartRequestToCdbTest, RegistersComeFromTheBlock) {
  platform::SmartInBlock in{};
  // Each register gets its own value so that two swapped ones are noticed. The sector count is the
  // exception: it has to be 1, or the request is refused.
  in[platform::kInFeaturesOffset] = 0x11;
  in[platform::kInSectorCountOffset] = 0x01;
  in[platform::kInSectorNumberOffset] = 0x33;
  in[platform::kInCylLowOffset] = 0x44;
  in[platform::kInCylHighOffset] = 0x55;
  in[platform::kInDriveHeadOffset] = 0x66;
  in[platform::kInCommandOffset] = 0x77;
  in[platform::kInDriveNumberOffset] = 0x99;  // picks the Windows device, not a register
  // The registers land in the low byte of each pair: cylinder low 0x44 at byte 10, cylinder high
  // 0x55 at byte 12. The drive number 0x99 must not turn up anywhere.
  const Cdb golden{0x85, 0x08, 0x0E, 0x00, 0x11, 0x00, 0x01, 0x00,
                   0x33, 0x00, 0x44, 0x00, 0x55, 0x66, 0x77, 0x00};
  // An empty optional never equals a Cdb, so a refused request fails here without a separate
  // check.
  EXPECT_EQ(SmartRequestToCdb(in), golden);
}

struct HdioCase {
  int drive;
  std::uint8_t features;
  // Just the first four bytes; the test expects zeros in the rest of the buffer. The device
  // register has no place among them, so drives 0 and 1 share the same header for 0xD1.
  std::array<std::uint8_t, 4> golden_header;
};

class SmartRequestToHdioTest : public testing::TestWithParam<HdioCase> {};

TEST_P(SmartRequestToHdioTest, HeaderMatchesGoldenBytesAndDataStartsZeroed) {
  const HdioCase& c = GetParam();
  const std::optional<HdioArgs> args = SmartRequestToHdio(BuildSmartInBlock(c.drive, c.features));
  ASSERT_TRUE(args.has_value());
  HdioArgs golden{};
  std::copy(c.golden_header.begin(), c.golden_header.end(), golden.begin());
  EXPECT_EQ(*args, golden);
}

// command, sector number, feature, sector count
INSTANTIATE_TEST_SUITE_P(Requests, SmartRequestToHdioTest,
                         testing::Values(HdioCase{0, 0xD0, {0xB0, 0x01, 0xD0, 0x01}},
                                         HdioCase{0, 0xD1, {0xB0, 0x01, 0xD1, 0x01}},
                                         HdioCase{1, 0xD1, {0xB0, 0x01, 0xD1, 0x01}}));

TEST(SmartRequestTranslationTest, OnlyOneSectorFitsTheAnswer) {
  // Takes both neighbours of the one accepted count, plus the largest value a byte can hold.
  for (const std::uint8_t count : {0, 2, 255}) {
    platform::SmartInBlock in = BuildSmartInBlock(0, platform::kReadAttributes);
    in[platform::kInSectorCountOffset] = count;
    // The braces widen the count to int; streamed as std::uint8_t it would print as a character.
    EXPECT_FALSE(SmartRequestToCdb(in).has_value()) << int{count};
    EXPECT_FALSE(SmartRequestToHdio(in).has_value()) << int{count};
  }
}

// ---------------------------------------------------------------------------------------------

struct SenseCase {
  const char* name;
  std::uint8_t status;
  // Any nonzero value in these cases means failure, even when the SCSI status is 0x00.
  std::uint16_t host_status;
  // Just the low four bits are judged: 0x08 announces sense data and is no failure in itself, 0x04
  // and 0x06 are failures, and 0x10 counts as 0.
  std::uint16_t driver_status;
  std::vector<std::uint8_t> sense;
  bool succeeded;
};

// Makes GoogleTest print the case name in place of the struct's bytes.
void PrintTo(const SenseCase& c, std::ostream* os) {
  *os << c.name;
}

class SgCommandSucceededTest : public testing::TestWithParam<SenseCase> {};

// Sense can overrule the SCSI status both ways: 0x02 with key 1 passes, while 0x00 with key 4
// fails. With key 0 and code 00/1D the ATA status decides, so 0x50 passes, but 0x51 (error bit)
// and 0x70 (device fault bit) fail.
TEST_P(SgCommandSucceededTest, JudgesByStatusAndSense) {
  const SenseCase& c = GetParam();
  const SgOutcome outcome{c.status, c.host_status, c.driver_status, c.sense};
  EXPECT_EQ(SgCommandSucceeded(outcome), c.succeeded);
}

// Descriptor-format sense with one ATA status return descriptor.
std::vector<std::uint8_t> AtaReturn(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq,
                                    std::uint8_t error, std::uint8_t ata_status) {
  // Byte 7 counts what follows the 8-byte header: a 2-byte descriptor head plus 12 bytes of
  // registers make 14, for 22 bytes in all. The ATA status comes last, at byte 21.
  return {0x72,  key,  asc,  ascq, 0,    0,    0,    14,   0x09, 0x0C, 0x00,
          error, 0x00, 0x01, 0x00, 0x01, 0x00, 0x4F, 0x00, 0xC2, 0xA0, ata_status};
}

// Fixed-format sense: key, ASC, ASCQ; the information field carries error, status, device, count.
std::vector<std::uint8_t> Fixed(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq,
                                std::uint8_t ata_status = 0) {
  // The key sits in byte 2 and the codes in bytes 12 and 13, unlike bytes 1 to 3 of the descriptor
  // format. The ATA status is byte 4, and the 10 in byte 7 brings the total to 18 bytes.
  return {0x70, 0, key, 0x00, ata_status, 0xA0, 0x01, 10, 0, 0, 0, 0, asc, ascq, 0, 0, 0, 0};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Outcomes, SgCommandSucceededTest, testing::Values(
    SenseCase{"GoodWithoutSense", 0x00, 0, 0, {}, true},
    SenseCase{"GoodWithNoSenseKey", 0x00, 0, 0x08, Fixed(0x0, 0x00, 0x00), true},
    SenseCase{"RecoveredError", 0x02, 0, 0x08, Fixed(0x1, 0x00, 0x00), true},
    SenseCase{"AtaInformationStatusOk", 0x02, 0, 0x08, AtaReturn(0x0, 0x00, 0x1D, 0x00, 0x50), true},
    SenseCase{"FixedAtaInformationStatusOk", 0x02, 0, 0x08, Fixed(0x0, 0x00, 0x1D, 0x50), true},
    SenseCase{"AtaInformationErrBit", 0x02, 0, 0x08, AtaReturn(0x0, 0x00, 0x1D, 0x04, 0x51), false},
    SenseCase{"AtaInformationDeviceFault", 0x02, 0, 0x08, AtaReturn(0x0, 0x00, 0x1D, 0x00, 0x70), false},
    SenseCase{"FixedAtaInformationErrBit", 0x02, 0, 0x08, Fixed(0x0, 0x00, 0x1D, 0x51), false},
    SenseCase{"AbortedCommandFixed", 0x02, 0, 0x08, Fixed(0xB, 0x00, 0x00), false},
    SenseCase{"AbortedCommandDescriptor", 0x02, 0, 0x08, AtaReturn(0xB, 0x00, 0x00, 0x04, 0x51), false},
    SenseCase{"IllegalRequestNoPassThrough", 0x02, 0, 0x08, Fixed(0x5, 0x20, 0x00), false},
    SenseCase{"NotReady", 0x02, 0, 0x08, Fixed(0x2, 0x04, 0x02), false},
    SenseCase{"MediumError", 0x02, 0, 0x08, Fixed(0x3, 0x11, 0x00), false},
    SenseCase{"UnitAttention", 0x02, 0, 0x08, Fixed(0x6, 0x29, 0x00), false},
    SenseCase{"GoodStatusButErrorSense", 0x00, 0, 0x08, Fixed(0x4, 0x44, 0x00), false},
    SenseCase{"CheckConditionWithoutSense", 0x02, 0, 0, {}, false},
    SenseCase{"CheckConditionUnknownFormat", 0x02, 0, 0x08, {0x7F, 0, 0, 0}, false},
    SenseCase{"CheckConditionTruncatedFixed", 0x02, 0, 0x08, {0x70, 0}, false},
    SenseCase{"CheckConditionTruncatedDescriptor", 0x02, 0, 0x08, {0x72, 0x00, 0x00}, false},
    SenseCase{"Busy", 0x08, 0, 0, {}, false},
    SenseCase{"ReservationConflict", 0x18, 0, 0, {}, false},
    SenseCase{"TaskSetFull", 0x28, 0, 0, {}, false},
    SenseCase{"HostNoConnect", 0x00, 0x01, 0, {}, false},
    SenseCase{"HostTimeout", 0x00, 0x03, 0, {}, false},
    SenseCase{"DriverTimeout", 0x00, 0, 0x06, {}, false},
    SenseCase{"DriverError", 0x00, 0, 0x04, {}, false},
    SenseCase{"DriverSuggestBitsAboveNibbleIgnored", 0x00, 0, 0x10, {}, true},
    // A descriptor list that claims more than was written is read only as far as written.
    SenseCase{"DescriptorLengthOverclaims", 0x02, 0, 0x08,
              {0x72, 0x0, 0x00, 0x1D, 0, 0, 0, 0xFF, 0x09, 0x0C, 0x00, 0x00}, true},
    SenseCase{"DescriptorZeroLengthChainEnds", 0x02, 0, 0x08,
              {0x72, 0x0, 0x00, 0x1D, 0, 0, 0, 4, 0x80, 0x00, 0x80, 0x00}, true}),
    [](const testing::TestParamInfo<SenseCase>& param_info) { return std::string(param_info.param.name); });
// clang-format on

}  // namespace
