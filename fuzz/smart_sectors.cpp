// The S.M.A.R.T. reader over any bytes a drive may answer: the two sectors decoded on their own
// and through the device stage, against the table layout spelt out here once more.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "os/drive_io.h"
#include "smart/USmart.h"

namespace {

using platform::kSmartSectorSize;
using Sector = std::array<std::uint8_t, kSmartSectorSize>;

// The attribute table: 30 entries of 12 bytes from offset 2; thresholds share the layout.
TZibSmartArray Expected(const Sector& values, const Sector& thresholds) {
  TZibSmartArray list;
  for (std::size_t slot = 0; slot < 30; ++slot) {
    const std::uint8_t* v = values.data() + 2 + 12 * slot;
    if (v[0] == 0)
      continue;
    TSmartAttribute a{};
    a.Id = v[0];
    a.Flags = static_cast<std::uint16_t>(v[1] + 256 * v[2]);
    a.Current = v[3];
    a.Worst = v[4];
    a.Threshold = thresholds[2 + 12 * slot + 1];
    for (std::size_t i = 0; i < 6; ++i)
      a.RawData[i] = v[5 + i];
    list.push_back(a);
  }
  return list;
}

// SENDCMDINPARAMS for drive 0 as the Windows driver takes it: cBufferSize 512, then IDEREGS
// (features, sector count 1, sector number 1, cylinder 4Fh/C2h: the SMART signature, device
// A0h: master, command B0h: SMART), the drive number and zeros to the one-byte buffer.
platform::SmartInBlock RequestBytes(std::uint8_t features) {
  return {0x00, 0x02, 0x00, 0x00, features, 0x01, 0x01, 0x4F, 0xC2, 0xA0, 0xB0,
          0x00, 0x00, 0x00, 0x00, 0x00,     0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00,     0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
}

// A drive that answers the fuzzer's bytes and keeps count of what the reader does with it.
class FuzzDrive final : public platform::IDriveIo {
 public:
  FuzzDrive(bool opens, const std::array<bool, 2>& answers,
            const std::array<platform::SmartOutBlock, 2>& blocks)
      : opens_(opens), answers_(answers), blocks_(blocks) {}

  platform::DriveHandle OpenDevice(const std::string& path) override {
    FUZZ_CHECK(path == "\\\\.\\PhysicalDrive0");
    ++opened;
    return opens_ ? kHandle : platform::DriveHandle::kInvalid;
  }
  platform::OpenFailure LastOpenFailure() const override {
    return platform::OpenFailure::kNoSuchDrive;
  }
  platform::AnswerReport LastAnswer() const override { return {}; }
  std::optional<platform::DriveFacts> DescribeDrive(const std::string&) const override {
    return std::nullopt;
  }

  bool SmartRcvDriveData(platform::DriveHandle handle, const platform::SmartInBlock& in,
                         platform::SmartOutBlock& out) override {
    FUZZ_CHECK(handle == kHandle && closed == 0 && queries < 2);
    // READ DATA (D0h) first, then READ THRESHOLDS (D1h).
    FUZZ_CHECK(in == RequestBytes(queries == 0 ? 0xD0 : 0xD1));
    // Whatever the answer, the reader has zeroed the block first.
    for (const std::uint8_t byte : out)
      FUZZ_CHECK(byte == 0);
    out = blocks_[queries];
    return answers_[queries++];
  }
  void CloseDevice(platform::DriveHandle handle) override {
    FUZZ_CHECK(handle == kHandle);
    ++closed;
  }
  std::string DescribeDevice(const std::string&) const override { return {}; }

  int opened = 0;
  int queries = 0;
  int closed = 0;

 private:
  static constexpr auto kHandle = static_cast<platform::DriveHandle>(7);
  bool opens_;
  std::array<bool, 2> answers_;
  std::array<platform::SmartOutBlock, 2> blocks_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Values sector, thresholds sector, then one byte for the device stage; missing bytes are 0.
  std::vector<std::uint8_t> bytes(data, data + size);
  bytes.resize(std::max<std::size_t>(bytes.size(), 2 * kSmartSectorSize + 1), 0);
  Sector values{};
  Sector thresholds{};
  std::memcpy(values.data(), bytes.data(), kSmartSectorSize);
  std::memcpy(thresholds.data(), bytes.data() + kSmartSectorSize, kSmartSectorSize);
  const std::uint8_t control = bytes[2 * kSmartSectorSize];

  const TZibSmartArray expected = Expected(values, thresholds);
  FUZZ_CHECK(expected.size() <= 30);

  // A fresh list, and one that held a longer earlier reading: both end as the table says.
  TZibSmartArray list;
  DecodeSmartSectors(values, thresholds, list);
  FUZZ_CHECK(list == expected);
  TZibSmartArray reused(31, TSmartAttribute{1, 2, 3, 4, 5, {6, 7, 8, 9, 10, 11}});
  DecodeSmartSectors(values, thresholds, reused);
  FUZZ_CHECK(reused == expected);

  // The device stage: the drive opens or not, each query succeeds or not, and whatever header
  // bytes the system leaves in the answer block (the rest of the input) are ignored.
  std::array<platform::SmartOutBlock, 2> blocks{};
  for (std::size_t i = 0; i < platform::kOutDataOffset; ++i) {
    const std::size_t at = 2 * kSmartSectorSize + 1 + i;
    blocks[0][i] = at < size ? data[at] : 0;
    blocks[1][i] = at + platform::kOutDataOffset < size ? data[at + platform::kOutDataOffset] : 0;
  }
  std::memcpy(blocks[0].data() + platform::kOutDataOffset, values.data(), kSmartSectorSize);
  std::memcpy(blocks[1].data() + platform::kOutDataOffset, thresholds.data(), kSmartSectorSize);
  const bool opens = (control & 1) != 0;
  FuzzDrive drive(opens, {(control & 2) != 0, (control & 4) != 0}, blocks);
  TZibSmartArray read(3, TSmartAttribute{9, 9, 9, 9, 9, {}});
  const TZibSmartArray before = read;
  const TSmartOpen result = QuerySmartAttributes(0, read, drive);
  FUZZ_CHECK(drive.opened == 1);
  if (!opens) {
    FUZZ_CHECK(result == TSmartOpen::NotOpened && read == before);
    FUZZ_CHECK(drive.queries == 0 && drive.closed == 0);
  } else {
    FUZZ_CHECK(result == TSmartOpen::Opened && read == expected);
    FUZZ_CHECK(drive.queries == 2 && drive.closed == 1);
  }
  return 0;
}
