// The translation of the Windows SMART request block into ATA PASS-THROUGH(16) and
// HDIO_DRIVE_CMD, and the verdict on an SG_IO exchange and the registers it returned, from any
// status and sense bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "formats/ata_passthrough.h"
#include "fuzz/check.h"

namespace {

namespace ata = platform::linux_ata;

void CheckCdb(const platform::SmartInBlock& in) {
  const std::optional<ata::Cdb> cdb = ata::SmartRequestToCdb(in);
  FUZZ_CHECK(cdb.has_value() == (in[platform::kInSectorCountOffset] == 1));
  if (!cdb)
    return;
  // Opcode, PIO data-in, from the device in blocks counted by the sector count field; the
  // 28-bit registers in the low bytes, every high byte and the control byte zero.
  const ata::Cdb expected{0x85,
                          0x08,
                          0x0E,
                          0x00,
                          in[platform::kInFeaturesOffset],
                          0x00,
                          in[platform::kInSectorCountOffset],
                          0x00,
                          in[platform::kInSectorNumberOffset],
                          0x00,
                          in[platform::kInCylLowOffset],
                          0x00,
                          in[platform::kInCylHighOffset],
                          in[platform::kInDriveHeadOffset],
                          in[platform::kInCommandOffset],
                          0x00};
  FUZZ_CHECK(*cdb == expected);
}

void CheckHdio(const platform::SmartInBlock& in) {
  const std::optional<ata::HdioArgs> args = ata::SmartRequestToHdio(in);
  FUZZ_CHECK(args.has_value() == (in[platform::kInSectorCountOffset] == 1));
  if (!args)
    return;
  ata::HdioArgs expected{};
  expected[0] = in[platform::kInCommandOffset];
  expected[1] = in[platform::kInSectorNumberOffset];
  expected[2] = in[platform::kInFeaturesOffset];
  expected[3] = in[platform::kInSectorCountOffset];
  FUZZ_CHECK(*args == expected);
}

// The sense key, when the bytes are fixed (0x70/0x71, 3 bytes or more) or descriptor
// (0x72/0x73, 8 bytes or more) sense data.
std::optional<std::uint8_t> SenseKey(const std::uint8_t* sense, std::size_t length) {
  if (length == 0)
    return std::nullopt;
  const std::uint8_t code = sense[0] & 0x7F;
  if ((code == 0x70 || code == 0x71) && length >= 3)
    return sense[2] & 0x0F;
  if ((code == 0x72 || code == 0x73) && length >= 8)
    return sense[1] & 0x0F;
  return std::nullopt;
}

void CheckVerdict(const std::uint8_t* data, std::size_t size) {
  ata::SgOutcome outcome;
  outcome.status = data[0];
  outcome.host_status = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
  outcome.driver_status = static_cast<std::uint16_t>(data[3] | (data[4] << 8));
  // The sense bytes in a buffer of exactly their length, so any read past them is caught.
  const std::size_t length = size - 5;
  const auto sense = std::make_unique<std::uint8_t[]>(length == 0 ? 1 : length);
  std::memcpy(sense.get(), data + 5, length);
  outcome.sense = std::span<const std::uint8_t>(sense.get(), length);

  const bool ok = ata::SgCommandSucceeded(outcome);
  FUZZ_CHECK(ok == ata::SgCommandSucceeded(outcome));
  if (!ok)
    return;
  // A success needs a delivered command, no driver error beyond "sense follows", GOOD or a
  // readable CHECK CONDITION, and no sense key other than NO SENSE or RECOVERED ERROR.
  FUZZ_CHECK(outcome.host_status == 0);
  FUZZ_CHECK((outcome.driver_status & 0x0F) == 0 || (outcome.driver_status & 0x0F) == 0x08);
  FUZZ_CHECK(outcome.status == 0x00 || outcome.status == 0x02);
  const std::optional<std::uint8_t> key = SenseKey(sense.get(), length);
  FUZZ_CHECK(outcome.status == 0x00 || key.has_value());
  FUZZ_CHECK(!key || *key == 0x0 || *key == 0x1);
}

// CHECK POWER MODE's answer: registers only from a command that succeeded; from fixed sense, the
// sector count is byte 6 of the information field when ASC/ASCQ say it holds the registers.
void CheckReturnedRegisters(const std::uint8_t* data, std::size_t size) {
  ata::SgOutcome outcome;
  outcome.status = data[0];
  outcome.host_status = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
  outcome.driver_status = static_cast<std::uint16_t>(data[3] | (data[4] << 8));
  const std::size_t length = size - 5;
  const auto sense = std::make_unique<std::uint8_t[]>(length == 0 ? 1 : length);
  std::memcpy(sense.get(), data + 5, length);
  outcome.sense = std::span<const std::uint8_t>(sense.get(), length);

  const std::optional<std::uint8_t> count = ata::ReturnedSectorCount(outcome);
  if (!ata::SgCommandSucceeded(outcome)) {
    FUZZ_CHECK(!count);
    return;
  }
  const std::uint8_t code = length > 0 ? (sense[0] & 0x7F) : 0;
  if ((code == 0x70 || code == 0x71) && length >= 14 && sense[12] == 0x00 && sense[13] == 0x1D)
    FUZZ_CHECK(count == sense[6]);
  if (count) {
    // Whatever the drive says, it is one of the four answers.
    const ata::PowerMode mode = ata::DecodePowerMode(*count);
    FUZZ_CHECK(mode == ata::PowerMode::kStandby || mode == ata::PowerMode::kIdle ||
               mode == ata::PowerMode::kActive || mode == ata::PowerMode::kUnknown);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The 33-byte request block, then status, host status, driver status and the sense bytes.
  if (size < platform::kSmartInBlockSize + 5)
    return 0;
  platform::SmartInBlock in{};
  std::memcpy(in.data(), data, in.size());
  CheckCdb(in);
  CheckHdio(in);
  CheckVerdict(data + in.size(), size - in.size());
  CheckReturnedRegisters(data + in.size(), size - in.size());
  return 0;
}
