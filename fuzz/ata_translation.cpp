// The translation of the Windows SMART request block into ATA PASS-THROUGH(16) and
// HDIO_DRIVE_CMD, and the verdict on an SG_IO exchange and the registers it returned, from any
// status and sense bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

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

// The verdict on an SG_IO exchange as SPC-4 and SAT-3 define the pieces, worked out here on its
// own: the command reached the device (host status 0), the driver saw no error (its low nibble 0,
// or 8: sense data follows), the SCSI status is GOOD or a CHECK CONDITION whose sense can be
// read, the sense key is NO SENSE or RECOVERED ERROR, and the ATA status the translator
// returned (where it did) has neither ERR (bit 0) nor DF (bit 5). The registers come from the
// ATA Status Return descriptor (type 09h: sector count in its byte 5, status in byte 13) of
// descriptor sense, or, for fixed sense with ASC/ASCQ 00h/1Dh, from the information field
// (status in byte 4, sector count in byte 6).
struct Verdict {
  bool ok = false;
  std::optional<std::uint8_t> count;
  bool ambiguous = false;  // more than one status descriptor: no translator sends that
};

Verdict Judge(std::uint8_t status, std::uint16_t host, std::uint16_t driver,
              std::span<const std::uint8_t> sense) {
  Verdict verdict;
  std::optional<std::uint8_t> key;
  std::optional<std::uint8_t> ata_status;
  if (!sense.empty()) {
    const unsigned format = sense[0] & 0x7Fu;
    if ((format == 0x70 || format == 0x71) && sense.size() >= 3) {
      key = sense[2] & 0x0F;
      const bool registers = sense.size() >= 14 && sense[12] == 0x00 && sense[13] == 0x1D;
      if (registers) {
        ata_status = sense[4];
        verdict.count = sense[6];
      }
    } else if ((format == 0x72 || format == 0x73) && sense.size() >= 8) {
      key = sense[1] & 0x0F;
      // The descriptors lie within both the bytes written and the additional length.
      const std::size_t limit = std::min<std::size_t>(sense.size(), 8u + sense[7]);
      int found = 0;
      for (std::size_t d = 8; d + 2 <= limit; d += 2u + sense[d + 1]) {
        if (sense[d] == 0x09 && d + 14 <= limit) {
          ++found;
          ata_status = sense[d + 13];
          verdict.count = sense[d + 5];
        }
      }
      verdict.ambiguous = found > 1;
    }
  }
  const unsigned driver_code = driver & 0x0Fu;
  verdict.ok = host == 0 && (driver_code == 0 || driver_code == 8) &&
               (status == 0x00 || (status == 0x02 && key.has_value())) && (!key || *key <= 1) &&
               (!ata_status || (*ata_status & 0x21) == 0);
  if (!verdict.ok)
    verdict.count.reset();
  return verdict;
}

// CHECK POWER MODE's sector count as ACS-4 lists it.
ata::PowerMode PowerModeReference(std::uint8_t count) {
  if (count == 0x00 || count == 0x01 || count == 0x40)
    return ata::PowerMode::kStandby;  // Standby_z, Standby_y, spun down (NV cache, obsolete)
  if (count >= 0x80 && count <= 0x83)
    return ata::PowerMode::kIdle;  // Idle, Idle_a, Idle_b, Idle_c
  if (count == 0xFF || count == 0x41)
    return ata::PowerMode::kActive;  // Active or Idle; spun up (NV cache, obsolete)
  return ata::PowerMode::kUnknown;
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

  const Verdict expected =
      Judge(outcome.status, outcome.host_status, outcome.driver_status, outcome.sense);
  const bool ok = ata::SgCommandSucceeded(outcome);
  const std::optional<std::uint8_t> count = ata::ReturnedSectorCount(outcome);
  // Two status descriptors in one sense buffer: only that nothing crashes or reads past it.
  if (expected.ambiguous)
    return;
  FUZZ_CHECK(ok == expected.ok);
  FUZZ_CHECK(count == expected.count);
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
  const std::uint8_t count = data[0];
  FUZZ_CHECK(ata::DecodePowerMode(count) == PowerModeReference(count));
  return 0;
}
