/*
 * Checks how a drive's SMART attributes are fetched and turned into a list, one stage at a time.
 * Golden bytes pin the request block and the device path; hand-made sector pairs then go straight
 * through the decoder, which needs no drive. The device tests run the full read against a
 * RecordingDriveIo, which logs each open, query and close, so they can assert the order of calls
 * as well as the resulting list. They build their expected requests with BuildSmartInBlock, so
 * they lean on the golden-byte cases. The last tests use the system backend with paths and handles
 * that cannot open.
 */
#include "smart/USmart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/smart/smart_test_support.h"
#include "vcl/services.h"

namespace {

using platform::DriveHandle;
using platform::SmartInBlock;
using platform::SmartOutBlock;
using smart_test::MakeSector;
using smart_test::Sector;
using smart_test::Threshold;
using smart_test::Value;
using smart_test::WrapSector;

// ---------------------------------------------------------------------------------------------
// Request block and device path

struct BlockCase {
  int drive;
  std::uint8_t features;
  // All 33 bytes are compared, so a stray value in a reserved byte fails the case too. The first
  // four hold the size 512 in little-endian order: 0x200 becomes 00 02 00 00.
  SmartInBlock golden;
};

class BuildSmartInBlockTest : public testing::TestWithParam<BlockCase> {};

// The head byte is 0xA0 for even drive numbers and 0xB0 for odd ones, while the drive byte keeps
// the low 8 bits. Drive 259 therefore gives 0xB0 and 0x03, and -1 gives 0xB0 and 0xFF.
TEST_P(BuildSmartInBlockTest, MatchesGoldenBytes) {
  const BlockCase& c = GetParam();
  EXPECT_EQ(BuildSmartInBlock(c.drive, c.features), c.golden);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Drives, BuildSmartInBlockTest, testing::Values(
    // size (LE)             feat  cnt   num   cyl lo cyl hi head  cmd   rsv   drv   reserved ...
    BlockCase{0, 0xD0, {0x00, 0x02, 0x00, 0x00, 0xD0, 0x01, 0x01, 0x4F, 0xC2, 0xA0, 0xB0, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}},
    BlockCase{0, 0xD1, {0x00, 0x02, 0x00, 0x00, 0xD1, 0x01, 0x01, 0x4F, 0xC2, 0xA0, 0xB0, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}},
    BlockCase{1, 0xD0, {0x00, 0x02, 0x00, 0x00, 0xD0, 0x01, 0x01, 0x4F, 0xC2, 0xB0, 0xB0, 0x00, 0x01,
                        0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}},
    BlockCase{1, 0xD1, {0x00, 0x02, 0x00, 0x00, 0xD1, 0x01, 0x01, 0x4F, 0xC2, 0xB0, 0xB0, 0x00, 0x01,
                        0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}},
    // Only the low 8 bits of the number fit; the parity still picks the head.
    BlockCase{256, 0xD0, {0x00, 0x02, 0x00, 0x00, 0xD0, 0x01, 0x01, 0x4F, 0xC2, 0xA0, 0xB0, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}},
    BlockCase{256, 0xD1, {0x00, 0x02, 0x00, 0x00, 0xD1, 0x01, 0x01, 0x4F, 0xC2, 0xA0, 0xB0, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}},
    BlockCase{259, 0xD0, {0x00, 0x02, 0x00, 0x00, 0xD0, 0x01, 0x01, 0x4F, 0xC2, 0xB0, 0xB0, 0x00, 0x03,
                          0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}},
    // Negative numbers never reach a device, but the block is still well defined.
    BlockCase{-1, 0xD0, {0x00, 0x02, 0x00, 0x00, 0xD0, 0x01, 0x01, 0x4F, 0xC2, 0xB0, 0xB0, 0x00, 0xFF,
                         0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}}));
// clang-format on

TEST(PhysicalDrivePathTest, SignedDecimalAfterTheDevicePrefix) {
  const std::string prefix = "\\\\.\\PhysicalDrive";
  // Guards the escaping in the literal above: four characters of backslashes and dot plus the 13
  // of the name make 17. A lost backslash would otherwise make every comparison below misleading.
  ASSERT_EQ(prefix.size(), 17u);
  EXPECT_EQ(PhysicalDrivePath(0), prefix + "0");
  EXPECT_EQ(PhysicalDrivePath(-1), prefix + "-1");
  EXPECT_EQ(PhysicalDrivePath(256), prefix + "256");
  EXPECT_EQ(PhysicalDrivePath(INT_MAX), prefix + "2147483647");
  // INT_MIN has no positive counterpart in int, so formatting that negates the number first would
  // overflow here.
  EXPECT_EQ(PhysicalDrivePath(INT_MIN), prefix + "-2147483648");
}

// ---------------------------------------------------------------------------------------------
// Decoding stage

struct DecodeCase {
  // Becomes the suffix of the generated test name, so it must be unique in the suite and hold
  // nothing that GoogleTest rejects in a name, such as spaces.
  const char* name;
  Sector values;
  Sector thresholds;
  // In slot order, with empty slots left out.
  std::vector<TSmartAttribute> expected;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as a raw dump of the struct's bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class DecodeSmartSectorsTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeSmartSectorsTest, ListsOccupiedSlotsInOrder) {
  const DecodeCase& c = GetParam();
  // A caller's leftovers must not survive a decode.
  TZibSmartArray list{{7, 1, 2, 3, 4, {5, 6, 7, 8, 9, 10}}, {8, 1, 2, 3, 4, {}}};
  // The list goes in with two entries, so a decoder that appended, or that returned early on an
  // all-zero sector, would fail: NothingAnswered expects an empty list.
  DecodeSmartSectors(c.values, c.thresholds, list);
  EXPECT_EQ(list, c.expected);
}

// Fills the whole 30-entry table. Entry k starts at byte 2 + 12 * k, so the last one, k = 29,
// occupies bytes 350 to 361.
Sector AllSlots() {
  Sector s{};
  for (int k = 0; k < 30; ++k) {
    // Ids start at 1 because an id of 0 marks a slot as empty and would drop it from the list.
    const auto id = static_cast<std::uint8_t>(k + 1);
    // The flags differ in both bytes and from slot to slot, so a swapped byte order or a wrong
    // stride shows up. Slot 5 gets id 6 and flags 0x0105.
    const auto e = Value(id, static_cast<std::uint16_t>(0x100 + k), id, id, {id, 0, 0, 0, 0, 0});
    for (std::size_t i = 0; i < e.size(); ++i) {
      s[2 + 12 * static_cast<std::size_t>(k) + i] = e[i];
    }
  }
  return s;
}

Sector AllThresholds() {
  Sector s{};
  for (int k = 0; k < 30; ++k) {
    s[2 + 12 * static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k + 1);
    // Runs from 200 to 229, which fits a byte and overlaps none of the ids 1 to 30, so an id read
    // in place of a threshold is noticed.
    s[3 + 12 * static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(200 + k);
  }
  return s;
}

// Repeats the formulas of AllSlots and AllThresholds instead of decoding their sectors, so the
// expectation stays independent of the code under test. A change to either builder must be made
// here as well.
std::vector<TSmartAttribute> AllSlotsExpected() {
  std::vector<TSmartAttribute> list;
  for (int k = 0; k < 30; ++k) {
    const auto id = static_cast<std::uint8_t>(k + 1);
    list.push_back({id,
                    static_cast<std::uint16_t>(0x100 + k),
                    id,
                    id,
                    static_cast<std::uint8_t>(200 + k),
                    {id, 0, 0, 0, 0, 0}});
  }
  return list;
}

// Every byte outside the 30-entry table set: revision, status, vendor fields, checksum.
Sector WithTrailer(Sector s, std::uint8_t fill) {
  s[0] = fill;
  s[1] = fill;
  // The table ends at 2 + 30 * 12 = 362, so filling starts at the first byte after the last entry.
  for (std::size_t i = 362; i < s.size(); ++i) {
    s[i] = fill;
  }
  return s;
}

Sector WithReservedBytes(Sector s) {
  for (std::size_t k = 0; k < 30; ++k) {
    // Offset 11 is the last byte of an entry, just past the six raw bytes at offsets 5 to 10. A
    // decoder that took seven raw bytes, or stepped by 11, would pick up the 0xEE.
    s[2 + 12 * k + 11] = 0xEE;
  }
  return s;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, DecodeSmartSectorsTest, testing::Values(
    DecodeCase{"TemperatureEntry",
               MakeSector({{3, {194, 0x22, 0x00, 100, 100, 38, 0, 0, 0, 0, 0, 0}}}),
               MakeSector({{3, Threshold(194, 0)}}),
               {{194, 0x0022, 100, 100, 0, {38, 0, 0, 0, 0, 0}}}},
    DecodeCase{"GapsAreCompacted",
               MakeSector({{0, Value(1, 0x000F, 100, 99, {1, 2, 3, 4, 5, 6})},
                           {1, Value(9, 0x0032, 98, 97, {0x10, 0x27, 0, 0, 0, 0})},
                           {5, Value(194, 0x0022, 62, 45, {38, 0, 15, 0, 45, 0})}}),
               MakeSector({{0, Threshold(1, 6)}, {1, Threshold(9, 0)}, {2, Threshold(3, 77)},
                           {5, Threshold(194, 0)}}),
               {{1, 0x000F, 100, 99, 6, {1, 2, 3, 4, 5, 6}},
                {9, 0x0032, 98, 97, 0, {0x10, 0x27, 0, 0, 0, 0}},
                {194, 0x0022, 62, 45, 0, {38, 0, 15, 0, 45, 0}}}},
    DecodeCase{"FlagsAreLittleEndian",
               MakeSector({{0, {5, 0x34, 0x12, 1, 2, 0, 0, 0, 0, 0, 0, 0}}}),
               Sector{},
               {{5, 0x1234, 1, 2, 0, {0, 0, 0, 0, 0, 0}}}},
    DecodeCase{"AllThirtySlots", AllSlots(), AllThresholds(), AllSlotsExpected()},
    DecodeCase{"BytesOutsideTheTableIgnored", WithTrailer(AllSlots(), 0xFF),
               WithTrailer(AllThresholds(), 0xFF), AllSlotsExpected()},
    DecodeCase{"ReservedEntryBytesIgnored", WithReservedBytes(AllSlots()),
               WithReservedBytes(AllThresholds()), AllSlotsExpected()},
    DecodeCase{"LastSlotOnly",
               MakeSector({{29, Value(254, 0x0001, 1, 1, {9, 9, 9, 9, 9, 9})}}),
               MakeSector({{29, Threshold(254, 10)}}),
               {{254, 0x0001, 1, 1, 10, {9, 9, 9, 9, 9, 9}}}},
    // Thresholds pair by position: the threshold entry's own id is never compared.
    DecodeCase{"ThresholdByPositionNotId",
               MakeSector({{0, Value(5, 0x0033, 100, 100, {})}, {1, Value(194, 0x0022, 100, 100, {40})}}),
               MakeSector({{0, Threshold(194, 36)}, {1, Threshold(5, 11)}}),
               {{5, 0x0033, 100, 100, 36, {}}, {194, 0x0022, 100, 100, 11, {40}}}},
    DecodeCase{"DuplicateIdsBothListed",
               MakeSector({{2, Value(194, 0x0022, 1, 1, {30})}, {4, Value(194, 0x0022, 2, 2, {31})}}),
               Sector{},
               {{194, 0x0022, 1, 1, 0, {30}}, {194, 0x0022, 2, 2, 0, {31}}}},
    DecodeCase{"NoThresholdsAnswer",
               MakeSector({{0, Value(1, 0x000F, 100, 100, {})}, {3, Value(194, 0x0022, 100, 100, {38})}}),
               Sector{},
               {{1, 0x000F, 100, 100, 0, {}}, {194, 0x0022, 100, 100, 0, {38}}}},
    // An empty slot is judged by its id byte alone, whatever else it holds.
    DecodeCase{"ZeroIdSkippedDespiteContent",
               MakeSector({{0, Value(0, 0xFFFF, 100, 100, {1, 2, 3, 4, 5, 6})},
                           {1, Value(12, 0x0032, 99, 99, {7})}}),
               MakeSector({{0, Threshold(0, 50)}, {1, Threshold(12, 0)}}),
               {{12, 0x0032, 99, 99, 0, {7}}}},
    DecodeCase{"NothingAnswered", Sector{}, Sector{}, {}},
    DecodeCase{"ThresholdsWithoutValues", Sector{}, AllThresholds(), {}}),
    [](const testing::TestParamInfo<DecodeCase>& param_info) { return std::string(param_info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------------
// Device stage, through a drive that records every call

struct Call {
  // Decides which of the fields below carry meaning; the others keep their defaults.
  enum Kind { kOpen, kQuery, kClose } kind;
  std::string path;         // kOpen
  DriveHandle handle{};     // kQuery, kClose
  SmartInBlock in{};        // kQuery
  bool out_zeroed = false;  // kQuery: the answer block arrived all zero
};

// Has to differ from DriveHandle::kInvalid, or a successful open would look like a failed one.
// Being nonzero, it also differs from the default handle in Call, so a handle that was never
// recorded cannot pass for it.
constexpr auto kFakeHandle = static_cast<DriveHandle>(0x1234);

// Stands in for a drive: the public fields are set before the read and inspected after it.
// Requests are logged as they arrive, and the answer is chosen by the feature byte of the request.
class RecordingDriveIo final : public platform::IDriveIo {
 public:
  DriveHandle OpenDevice(const std::string& path) override {
    calls.push_back({Call::kOpen, path});
    return open_succeeds ? kFakeHandle : DriveHandle::kInvalid;
  }
  platform::OpenFailure LastOpenFailure() const override {
    // Derived from the same flag as OpenDevice, so the reason and the returned handle cannot
    // contradict each other.
    return open_succeeds ? platform::OpenFailure::kNone : platform::OpenFailure::kNoSuchDrive;
  }
  bool SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in, SmartOutBlock& out) override {
    // Must be worked out before the answer is copied in, since that overwrites the bytes being
    // examined.
    bool zeroed = true;
    for (const std::uint8_t b : out) {
      zeroed = zeroed && b == 0;
    }
    // Logged before the throw below, so a query that faults still counts as a call.
    calls.push_back({Call::kQuery, {}, handle, in, zeroed});
    if (throw_on_query) {
      throw std::runtime_error("driver fault");
    }
    // Every feature other than kReadAttributes is answered from thresholds.
    const std::optional<SmartOutBlock>& answer =
        in[platform::kInFeaturesOffset] == platform::kReadAttributes ? values : thresholds;
    if (!answer) {
      // The block is left as it arrived, so what the caller then decodes is its own initial
      // content.
      return false;
    }
    out = *answer;
    return true;
  }
  void CloseDevice(DriveHandle handle) override {
    calls.push_back({Call::kClose, {}, handle});
    if (watched != nullptr) {
      // Copies the list at the moment of closing; reading it after the call returns could not tell
      // whether decoding ran before or after the close.
      list_at_close = *watched;
    }
  }
  std::string DescribeDevice(const std::string& path) const override { return path; }
  std::optional<platform::DriveFacts> DescribeDrive(const std::string&) const override {
    return platform::DriveFacts{};
  }
  platform::AnswerReport LastAnswer() const override { return {}; }

  std::vector<Call> calls;
  bool open_succeeds = true;
  bool throw_on_query = false;
  std::optional<SmartOutBlock> values;      // nullopt: the drive answers nothing
  std::optional<SmartOutBlock> thresholds;  // nullopt: the drive answers nothing
  // Borrowed, so the list must still exist at each close.
  const TZibSmartArray* watched = nullptr;  // snapshot at close, to see whether it was touched
  std::optional<TZibSmartArray> list_at_close;
};

// No field is zero, so clearing, replacing or partly overwriting the list shows up in a
// comparison.
const TZibSmartArray kCallersList{{99, 0xABCD, 1, 2, 3, {4, 5, 6, 7, 8, 9}}};

// GoogleTest builds a new fixture for each test, so the call log starts empty and the switches
// start at their defaults.
class ReadSmartAttributesTest : public testing::Test {
 protected:
  RecordingDriveIo drive_;
};

TEST_F(ReadSmartAttributesTest, OpensQueriesValuesThenThresholdsAndClosesBeforeDecoding) {
  drive_.values = WrapSector(MakeSector({{3, {194, 0x22, 0x00, 100, 100, 38, 0, 0, 0, 0, 0, 0}}}));
  drive_.thresholds = WrapSector(MakeSector({{3, Threshold(194, 0)}}));
  TZibSmartArray list = kCallersList;
  // Set before the read, because the snapshot is taken inside CloseDevice.
  drive_.watched = &list;

  ReadSmartAttributes(0, list, drive_);

  // Fatal on a mismatch, since the checks below index up to calls[3].
  ASSERT_EQ(drive_.calls.size(), 4u);
  EXPECT_EQ(drive_.calls[0].kind, Call::kOpen);
  EXPECT_EQ(drive_.calls[0].path, "\\\\.\\PhysicalDrive0");
  EXPECT_EQ(drive_.calls[1].kind, Call::kQuery);
  EXPECT_EQ(drive_.calls[1].handle, kFakeHandle);
  EXPECT_EQ(drive_.calls[1].in, BuildSmartInBlock(0, platform::kReadAttributes));
  EXPECT_TRUE(drive_.calls[1].out_zeroed);
  EXPECT_EQ(drive_.calls[2].kind, Call::kQuery);
  EXPECT_EQ(drive_.calls[2].handle, kFakeHandle);
  EXPECT_EQ(drive_.calls[2].in, BuildSmartInBlock(0, platform::kReadThresholds));
  // The first query has filled its block with the values sector, so reusing that block without
  // clearing it would fail here. Leftover values could otherwise pass for thresholds if the second
  // query went unanswered.
  EXPECT_TRUE(drive_.calls[2].out_zeroed);
  EXPECT_EQ(drive_.calls[3].kind, Call::kClose);
  EXPECT_EQ(drive_.calls[3].handle, kFakeHandle);

  ASSERT_TRUE(drive_.list_at_close.has_value());
  EXPECT_EQ(*drive_.list_at_close, kCallersList) << "list touched before the drive was closed";
  EXPECT_EQ(list, (TZibSmartArray{{194, 0x0022, 100, 100, 0, {38, 0, 0, 0, 0, 0}}}));
}

// 257 does not fit the block's drive byte, which keeps 1, while the path must carry the full
// number. Truncating too early would open PhysicalDrive1 instead.
TEST_F(ReadSmartAttributesTest, DriveNumberReachesPathAndBothBlocks) {
  TZibSmartArray list;
  ReadSmartAttributes(257, list, drive_);
  ASSERT_EQ(drive_.calls.size(), 4u);
  EXPECT_EQ(drive_.calls[0].path, "\\\\.\\PhysicalDrive257");
  EXPECT_EQ(drive_.calls[1].in, BuildSmartInBlock(257, platform::kReadAttributes));
  EXPECT_EQ(drive_.calls[2].in, BuildSmartInBlock(257, platform::kReadThresholds));
}

TEST_F(ReadSmartAttributesTest, FailedOpenLeavesListUntouchedAndSendsNothing) {
  drive_.open_succeeds = false;
  for (const int drive : {-1, 0, 7}) {
    // The fixture's drive is shared by all rounds of the loop, so the log of the previous round
    // has to go.
    drive_.calls.clear();
    TZibSmartArray list = kCallersList;
    EXPECT_EQ(QuerySmartAttributes(drive, list, drive_), TSmartOpen::NotOpened);
    EXPECT_EQ(list, kCallersList);
    // A single call proves that neither a query nor a close follows a failed open: there is no
    // handle to use or to release.
    ASSERT_EQ(drive_.calls.size(), 1u) << "drive " << drive;
    EXPECT_EQ(drive_.calls[0].kind, Call::kOpen);
    EXPECT_EQ(drive_.calls[0].path, PhysicalDrivePath(drive));
  }
}

// The counterpart of a failed open: once the drive has opened, its lack of answers is a result in
// itself, and stale entries must not remain.
TEST_F(ReadSmartAttributesTest, SilentDriveEmptiesTheCallersList) {
  TZibSmartArray list = kCallersList;
  EXPECT_EQ(QuerySmartAttributes(0, list, drive_), TSmartOpen::Opened);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(drive_.calls.back().kind, Call::kClose);
}

// The thresholds query returns false and leaves its block zeroed, so each entry pairs with a
// threshold of 0 and is still listed.
TEST_F(ReadSmartAttributesTest, ValuesWithoutThresholdsGiveZeroThresholds) {
  drive_.values = WrapSector(
      MakeSector({{0, Value(1, 0x000F, 100, 100, {})}, {1, Value(194, 0x0022, 100, 100, {41})}}));
  TZibSmartArray list;
  ReadSmartAttributes(0, list, drive_);
  EXPECT_EQ(list, (TZibSmartArray{{1, 0x000F, 100, 100, 0, {}}, {194, 0x0022, 100, 100, 0, {41}}}));
}

TEST_F(ReadSmartAttributesTest, AnswerHeaderBytesAreNotData) {
  SmartOutBlock values = WrapSector(MakeSector({{0, Value(194, 0x0022, 100, 100, {39})}}));
  SmartOutBlock thresholds = WrapSector(MakeSector({{0, Threshold(194, 2)}}));
  for (std::size_t i = 0; i < platform::kOutDataOffset; ++i) {
    // 0xC2 is 194, a plausible attribute id, so decoding from the start of the block instead of
    // kOutDataOffset would yield false entries rather than an empty list.
    values[i] = 0xC2;
    thresholds[i] = 0x7F;
  }
  drive_.values = values;
  drive_.thresholds = thresholds;
  TZibSmartArray list;
  ReadSmartAttributes(0, list, drive_);
  EXPECT_EQ(list, (TZibSmartArray{{194, 0x0022, 100, 100, 2, {39}}}));
}

TEST_F(ReadSmartAttributesTest, FaultDuringQueryStillClosesAndLeavesList) {
  drive_.throw_on_query = true;
  TZibSmartArray list = kCallersList;
  EXPECT_THROW(ReadSmartAttributes(0, list, drive_), std::runtime_error);
  // Open, the first query and the close: the fault skips the second query but not the release of
  // the handle.
  ASSERT_EQ(drive_.calls.size(), 3u);
  EXPECT_EQ(drive_.calls[1].kind, Call::kQuery);
  EXPECT_EQ(drive_.calls[2].kind, Call::kClose);
  EXPECT_EQ(drive_.calls[2].handle, kFakeHandle);
  EXPECT_EQ(list, kCallersList);
}

TEST_F(ReadSmartAttributesTest, TwoArgumentFormUsesTheProcessWideDriveIo) {
  drive_.values = WrapSector(MakeSector({{0, Value(194, 0x0022, 100, 100, {37})}}));
  TZibSmartArray list;
  {
    // Installs the fake as the process-wide drive only until the closing brace, so the read has to
    // happen inside this block.
    platform::ServicesScope scope({.drive = &drive_});
    ReadSmartAttributes(0, list);
  }
  // Leaving the scope must put back the earlier state, which is no drive at all; a pointer left
  // behind would dangle once the fixture is destroyed.
  EXPECT_EQ(platform::CurrentServices().drive, nullptr);
  ASSERT_EQ(drive_.calls.size(), 4u);
  EXPECT_EQ(list, (TZibSmartArray{{194, 0x0022, 100, 100, 0, {37}}}));
}

// ---------------------------------------------------------------------------------------------
// The system backend, on what every system agrees about

TEST(SystemDriveIoTest, ImpossibleDrivesDoNotOpen) {
  platform::IDriveIo& io = platform::SystemDriveIo();
  for (const char* path :
       {"\\\\.\\PhysicalDrive-1", "\\\\.\\PhysicalDrive99999", "\\\\.\\NoSuchDevice7"}) {
    EXPECT_EQ(io.OpenDevice(path), DriveHandle::kInvalid) << path;
    // Read straight after its own open, because it reports on the latest attempt.
    EXPECT_EQ(io.LastOpenFailure(), platform::OpenFailure::kNoSuchDrive) << path;
  }
}

// Skips OpenDevice and passes the invalid handle directly, so the backend itself has to refuse it.
TEST(SystemDriveIoTest, QueryOnInvalidHandleFails) {
  SmartOutBlock out{};
  EXPECT_FALSE(platform::SystemDriveIo().SmartRcvDriveData(
      DriveHandle::kInvalid, BuildSmartInBlock(0, platform::kReadAttributes), out));
}

TEST(SystemDriveIoTest, ReaderLeavesListAloneWhenNoDriveOpens) {
  platform::ServicesScope scope({.drive = &platform::SystemDriveIo()});
  TZibSmartArray list = kCallersList;
  // Goes through the two-argument form, so the failed open of a real backend is seen to keep the
  // list, not just that of the fake.
  ReadSmartAttributes(-1, list);
  EXPECT_EQ(list, kCallersList);
}

}  // namespace
