// The NVMe health log requests of both systems on golden bytes, and the log's decode.
#include "formats/nvme.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::nvme::AdminCmdBytes;
using platform::nvme::CelsiusByteFromKelvin;
using platform::nvme::Counter128;
using platform::nvme::DecodeHealthLog;
using platform::nvme::HealthLog;
using platform::nvme::HealthLogAdminCmd;
using platform::nvme::HealthLogBytes;
using platform::nvme::HealthLogFromStorageAnswer;
using platform::nvme::HealthLogStorageQuery;
using platform::nvme::StorageQueryBytes;
using platform::nvme::ToDecimal;

// The log page length is given twice. data_len counts bytes, 512, while NUMD counts four-byte
// words less one, 512 / 4 - 1 = 127, and sits in the upper half of cdw10 above the log number:
// 0x007F0002. The address stays zero here, so it has to be filled in before the command can be
// sent.
TEST(NvmeAdminCmdTest, GetLogPageForTheHealthLogOfAllNamespaces) {
  // clang-format off
  const AdminCmdBytes golden = {
      0x02, 0x00, 0x00, 0x00,  0xFF, 0xFF, 0xFF, 0xFF,  // opcode, flags, rsvd1; nsid
      0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // cdw2, cdw3
      0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // metadata
      0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // addr: the caller's buffer
      0x00, 0x00, 0x00, 0x00,  0x00, 0x02, 0x00, 0x00,  // metadata_len; data_len 512
      0x02, 0x00, 0x7F, 0x00,  0x00, 0x00, 0x00, 0x00,  // cdw10: NUMD 127, log 02h; cdw11
      0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // cdw12, cdw13
      0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // cdw14, cdw15
      0x88, 0x13, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // timeout_ms 5000; result
  };
  // clang-format on
  EXPECT_EQ(HealthLogAdminCmd(5000), golden);
}

TEST(NvmeAdminCmdTest, TimeoutIsLittleEndian) {
  // Four different bytes make any swap visible, which the 5000 of the golden command would show
  // less fully.
  const AdminCmdBytes cmd = HealthLogAdminCmd(0x01020304);
  EXPECT_EQ((std::vector<std::uint8_t>(cmd.begin() + 64, cmd.begin() + 68)),
            (std::vector<std::uint8_t>{0x04, 0x03, 0x02, 0x01}));
}

// The request is also sized for the answer: 8 bytes of property id and query type, 40 of protocol
// data and 512 for the log make 560. The offset of 40 counts from the protocol data at byte 8, so
// the log belongs at byte 48.
TEST(NvmeStorageQueryTest, ProtocolSpecificLogPageRequest) {
  // clang-format off
  const std::vector<std::uint8_t> golden_head = {
      0x32, 0x00, 0x00, 0x00,  // PropertyId: StorageDeviceProtocolSpecificProperty (50)
      0x00, 0x00, 0x00, 0x00,  // QueryType: PropertyStandardQuery
      0x03, 0x00, 0x00, 0x00,  // ProtocolType: ProtocolTypeNvme
      0x02, 0x00, 0x00, 0x00,  // DataType: NVMeDataTypeLogPage
      0x02, 0x00, 0x00, 0x00,  // ProtocolDataRequestValue: log 02h
      0x00, 0x00, 0x00, 0x00,  // ProtocolDataRequestSubValue: from the log's start
      0x28, 0x00, 0x00, 0x00,  // ProtocolDataOffset: right after the protocol data (40)
      0x00, 0x02, 0x00, 0x00,  // ProtocolDataLength: 512
      0x00, 0x00, 0x00, 0x00,  // FixedProtocolReturnData
      0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // SubValue2..4
  };
  // clang-format on
  const StorageQueryBytes query = HealthLogStorageQuery();
  // Must stop the test on failure, since the slice and the loop below rely on this size.
  ASSERT_EQ(query.size(), 560u);
  EXPECT_EQ(std::vector<std::uint8_t>(query.begin(), query.begin() + 48), golden_head);
  for (std::size_t i = 48; i < query.size(); ++i) {
    ASSERT_EQ(query[i], 0) << i;
  }
}

// What a driver that knows the request hands back: the descriptor, then the log at offset 40 of
// the protocol data.
std::vector<std::uint8_t> StorageAnswer(const HealthLogBytes& log) {
  // Reusing the request supplies the protocol type, data type, offset 40 and length 512 that the
  // parser checks. Only the first two words differ in an answer: both hold 48, the descriptor's
  // size of 8 + 40.
  const StorageQueryBytes query = HealthLogStorageQuery();
  std::vector<std::uint8_t> answer(query.begin(), query.end());
  answer[0] = 48;  // Version
  answer[4] = 48;  // Size
  std::copy(log.begin(), log.end(), answer.begin() + 48);
  return answer;
}

HealthLogBytes NumberedLog() {
  HealthLogBytes log{};
  for (std::size_t i = 0; i < log.size(); ++i) {
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a log copied from
    // a slightly wrong offset cannot compare equal.
    log[i] = static_cast<std::uint8_t>(i * 7 + 1);
  }
  return log;
}

TEST(NvmeStorageAnswerTest, TakesTheLogAfterTheDescriptor) {
  const HealthLogBytes log = NumberedLog();
  EXPECT_EQ(HealthLogFromStorageAnswer(StorageAnswer(log)), log);
}

TEST(NvmeStorageAnswerTest, FollowsTheOffsetTheDriverReports) {
  const HealthLogBytes log = NumberedLog();
  // The log starts at 8 + 64 = 72, leaving 24 zero bytes after the protocol data. A parser that
  // assumed byte 48 would return those zeros first.
  std::vector<std::uint8_t> answer(8 + 64 + 512, 0);
  answer[0] = 48;
  answer[4] = 48;
  answer[8] = 3;
  answer[12] = 2;
  answer[8 + 16] = 64;  // offset
  // The length is a little-endian word at byte 28, so a 2 in its second byte means 0x0200 = 512.
  answer[8 + 21] = 2;   // length 512
  std::copy(log.begin(), log.end(), answer.begin() + 8 + 64);
  EXPECT_EQ(HealthLogFromStorageAnswer(answer), log);
}

TEST(NvmeStorageAnswerTest, RejectsWhatIsNotTheAnswerAskedFor) {
  const std::vector<std::uint8_t> good = StorageAnswer(NumberedLog());
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  // Each case spoils one byte of a good answer, so a rejection comes from that field alone. Length
  // byte 1 gives 0x0100 = 256, half a log. Offset byte 1 turns 40 into 0x0128 = 296, and 8 + 296 +
  // 512 = 816 runs past the 560 bytes held.
  const Case cases[] = {
      {"our own request back (Version is the property id)", 0, 50},
      {"wrong descriptor size", 4, 40},
      {"another protocol", 8, 1},
      {"identify data instead of a log page", 12, 1},
      {"offset inside the protocol data", 8 + 16, 39},
      {"shorter than a whole log", 8 + 21, 1},
      {"offset past the end", 8 + 17, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> answer = good;
    answer[c.at] = c.value;
    EXPECT_EQ(HealthLogFromStorageAnswer(answer), std::nullopt) << c.name;
  }
  EXPECT_EQ(HealthLogFromStorageAnswer(std::span(good).first(good.size() - 1)), std::nullopt)
      << "one byte short";
  // 47 bytes cannot hold the 48-byte descriptor, so its fields must not be relied on; an empty
  // answer likewise gives no log.
  EXPECT_EQ(HealthLogFromStorageAnswer(std::span(good).first(47)), std::nullopt);
  EXPECT_EQ(HealthLogFromStorageAnswer({}), std::nullopt);
}

TEST(NvmeHealthLogTest, DecodesTheNamedFields) {
  HealthLogBytes log{};
  log[0] = 0x05;  // spare below threshold, reliability degraded
  // The temperature is a two-byte value at the odd offset 1: 0x0135 = 309.
  log[1] = 0x35;  // 309 K
  log[2] = 0x01;
  log[3] = 97;
  log[4] = 10;
  log[5] = 3;
  log[32] = 0x10;   // data units read
  log[48] = 0x20;   // written
  log[112] = 0x2C;  // power cycles 300
  log[113] = 0x01;
  log[128] = 0x39;  // power-on hours 12345
  log[129] = 0x30;
  log[144] = 7;  // unsafe shutdowns, in the high half too
  // The high half starts eight bytes into the counter, so the value is 2^64 + 7 and a decoder
  // reading only 64 bits would lose the 1.
  log[144 + 8] = 1;
  for (std::size_t i = 160; i < 176; ++i) {  // media errors: all ones
    log[i] = 0xFF;
  }
  // This counter directly follows the media errors, so a non-zero value here must leave the
  // decoded result unchanged.
  log[176] = 99;  // error log entries: not one of the decoded fields
  const HealthLog expected{
      .critical_warning = 0x05,
      .composite_kelvin = 309,
      .available_spare = 97,
      .spare_threshold = 10,
      .percentage_used = 3,
      .data_units_read = {0x10, 0},
      .data_units_written = {0x20, 0},
      .power_cycles = {300, 0},
      .power_on_hours = {12345, 0},
      .unsafe_shutdowns = {7, 1},
      .media_errors = {~std::uint64_t{0}, ~std::uint64_t{0}},
  };
  EXPECT_EQ(DecodeHealthLog(log), expected);
}

TEST(NvmeHealthLogTest, CountersAreLittleEndianAcrossAllSixteenBytes) {
  HealthLogBytes log{};
  // Bytes 1 to 16 are all different, so reversed bytes and exchanged halves would both show.
  for (std::size_t i = 0; i < 16; ++i) {
    log[128 + i] = static_cast<std::uint8_t>(i + 1);
  }
  const Counter128 hours = DecodeHealthLog(log).power_on_hours;
  EXPECT_EQ(hours.low, 0x0807060504030201u);
  EXPECT_EQ(hours.high, 0x100F0E0D0C0B0A09u);
}

TEST(Counter128Test, DecimalAcrossTheHalves) {
  struct Case {
    Counter128 value;
    const char* text;
  };
  // The halves form one number, high * 2^64 + low, and cannot be printed one after the other: {0,
  // 1} is 2^64, not "10". Zero still needs one digit rather than an empty string.
  const Case cases[] = {
      {{0, 0}, "0"},
      {{9, 0}, "9"},
      {{10, 0}, "10"},
      {{~std::uint64_t{0}, 0}, "18446744073709551615"},
      {{0, 1}, "18446744073709551616"},
      {{~std::uint64_t{0}, ~std::uint64_t{0}}, "340282366920938463463374607431768211455"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToDecimal(c.value), c.text);
  }
}

TEST(CelsiusByteFromKelvinTest, Edges) {
  struct Case {
    std::uint16_t kelvin;
    std::uint8_t celsius;
  };
  // Celsius is kelvin less 273, held within one byte. Without the limits, 272 would wrap from -1
  // to 255 and 529 from 256 to 0, so a cold reading would look hot and a hot one cold.
  const Case cases[] = {
      {0, 0}, {272, 0}, {273, 0}, {274, 1}, {311, 38}, {528, 255}, {529, 255}, {65535, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CelsiusByteFromKelvin(c.kelvin), c.celsius) << c.kelvin;
  }
}

}  // namespace
