// The NVMe commands that fetch the health log, with any timeout, and a Windows driver answering
// the storage query with any offset and returned length: the log must come back exactly when
// the answer holds all of it, and then byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/nvme.h"
#include "fuzz/check.h"

namespace {

namespace nvme = platform::nvme;

void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t Get32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0] | (at[1] << 8) | (at[2] << 16)) |
         (static_cast<std::uint32_t>(at[3]) << 24);
}

// struct nvme_admin_cmd: Get Log Page (02h) for all namespaces, 512 bytes, log 02h with NUMDL
// 127 (dwords, counted from zero), the timeout; the data address is the caller's to fill.
void CheckAdminCommand(std::uint32_t timeout_ms) {
  const nvme::AdminCmdBytes cmd = nvme::HealthLogAdminCmd(timeout_ms);
  nvme::AdminCmdBytes expected{};
  expected[0] = 0x02;
  Put32(expected.data() + 4, 0xFFFFFFFF);
  Put32(expected.data() + 36, 512);
  Put32(expected.data() + 40, 0x007F0002);
  Put32(expected.data() + 64, timeout_ms);
  FUZZ_CHECK(cmd == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Timeout, the driver's offset of the log from the protocol data, the returned length, the
  // log's bytes.
  if (size < 12)
    return 0;
  CheckAdminCommand(Get32(data));

  // The query: STORAGE_PROPERTY_QUERY for the protocol-specific property, NVMe log page 02h,
  // the log expected right after the 40 bytes of protocol data.
  const nvme::StorageQueryBytes query = nvme::HealthLogStorageQuery();
  FUZZ_CHECK(Get32(&query[0]) == 50 && Get32(&query[4]) == 0);
  FUZZ_CHECK(Get32(&query[8]) == 3 && Get32(&query[12]) == 2 && Get32(&query[16]) == 2 &&
             Get32(&query[20]) == 0 && Get32(&query[24]) == 40 && Get32(&query[28]) == 512);
  FUZZ_CHECK(std::all_of(query.begin() + 32, query.end(), [](std::uint8_t b) { return b == 0; }));

  // A driver's answer in the same buffer (made larger here, so that odd offsets fit): the
  // descriptor, the protocol data with the offset it chose, the log there, then as many bytes
  // as it says it returned.
  const std::uint32_t offset = 40 + Get32(data + 4) % 600;
  const std::size_t returned = Get32(data + 8) % 1400;
  nvme::HealthLogBytes log{};
  std::copy_n(data + 12, std::min<std::size_t>(size - 12, log.size()), log.begin());
  std::vector<std::uint8_t> buffer(8 + 600 + 40 + 512, 0xEE);
  Put32(&buffer[0], 48);
  Put32(&buffer[4], 48);
  std::copy(query.begin() + 8, query.begin() + 48, buffer.begin() + 8);
  Put32(&buffer[8 + 16], offset);
  std::copy(log.begin(), log.end(), buffer.begin() + 8 + offset);
  const std::vector<std::uint8_t> answer(buffer.begin(),
                                         buffer.begin() + std::min(returned, buffer.size()));

  const std::optional<nvme::HealthLogBytes> got = nvme::HealthLogFromStorageAnswer(answer);
  FUZZ_CHECK(got.has_value() == (8 + offset + 512 <= answer.size()));
  if (got)
    FUZZ_CHECK(*got == log);
  return 0;
}
