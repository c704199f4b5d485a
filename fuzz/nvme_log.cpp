// The NVMe health log from any bytes: the Windows driver's answer around it, its decode, its
// temperature as the one attribute 194 the reader decodes, its 128-bit counters in decimal; and
// the kernel sensor's text, checked against plain references written here.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nvme.h"
#include "formats/temperature_sector.h"
#include "fuzz/check.h"
#include "smart/USmart.h"

namespace {

namespace nvme = platform::nvme;

__extension__ typedef unsigned __int128 U128;

std::uint64_t Le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
  return value;
}

nvme::Counter128 CounterAt(std::span<const std::uint8_t> log, std::size_t at) {
  return {Le(log, at, 8), Le(log, at + 8, 8)};
}

std::string Decimal(nvme::Counter128 counter) {
  U128 value = (static_cast<U128>(counter.high) << 64) | counter.low;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

// The layout of the SMART / Health Information log (log page 02h) as NVMe drives return it.
void CheckDecode(const nvme::HealthLogBytes& log) {
  const nvme::HealthLog decoded = nvme::DecodeHealthLog(log);
  FUZZ_CHECK(decoded.critical_warning == log[0]);
  FUZZ_CHECK(decoded.composite_kelvin == Le(log, 1, 2));
  FUZZ_CHECK(decoded.available_spare == log[3]);
  FUZZ_CHECK(decoded.spare_threshold == log[4]);
  FUZZ_CHECK(decoded.percentage_used == log[5]);
  FUZZ_CHECK(decoded.data_units_read == CounterAt(log, 32));
  FUZZ_CHECK(decoded.data_units_written == CounterAt(log, 48));
  FUZZ_CHECK(decoded.power_cycles == CounterAt(log, 112));
  FUZZ_CHECK(decoded.power_on_hours == CounterAt(log, 128));
  FUZZ_CHECK(decoded.unsafe_shutdowns == CounterAt(log, 144));
  FUZZ_CHECK(decoded.media_errors == CounterAt(log, 160));
  for (const nvme::Counter128 counter :
       {decoded.data_units_read, decoded.data_units_written, decoded.power_cycles,
        decoded.power_on_hours, decoded.unsafe_shutdowns, decoded.media_errors}) {
    FUZZ_CHECK(nvme::ToDecimal(counter) == Decimal(counter));
  }

  // Kelvin to the reader's byte, and through the reader's decode to the element it shows. The
  // byte counts the whole degrees above 273 K (NVMe's 0 °C) the drive reports, up to 255.
  int celsius = 0;
  while (celsius < 255 && 273u + static_cast<unsigned>(celsius) + 1 <= decoded.composite_kelvin)
    ++celsius;
  const std::uint8_t byte = nvme::CelsiusByteFromKelvin(decoded.composite_kelvin);
  FUZZ_CHECK(byte == celsius);
  const platform::SmartSector values = platform::TemperatureValuesSector(byte);
  FUZZ_CHECK(platform::SectorHasTemperature(values));
  TZibSmartArray list(2, TSmartAttribute{9, 9, 9, 9, 9, {}});
  DecodeSmartSectors(values, platform::TemperatureThresholdsSector(), list);
  FUZZ_CHECK(list.size() == 1);
  FUZZ_CHECK(list[0] == (TSmartAttribute{194, 0, 0, 0, 0, {byte, 0, 0, 0, 0, 0}}));
}

// The driver's answer: STORAGE_PROTOCOL_DATA_DESCRIPTOR (version and size 48), the protocol data
// (NVMe, log page, offset of the log from the protocol data, its length), then the log.
void CheckStorageAnswer(std::span<const std::uint8_t> answer) {
  // In a buffer of exactly the reported length, so that any read past it is caught.
  const std::vector<std::uint8_t> exact(answer.begin(), answer.end());
  const std::optional<nvme::HealthLogBytes> log = nvme::HealthLogFromStorageAnswer(exact);
  bool fits = exact.size() >= 48 && Le(exact, 0, 4) == 48 && Le(exact, 4, 4) == 48 &&
              Le(exact, 8, 4) == 3 && Le(exact, 12, 4) == 2;
  std::uint64_t start = 0;
  if (fits) {
    const std::uint64_t offset = Le(exact, 8 + 16, 4);
    const std::uint64_t length = Le(exact, 8 + 20, 4);
    start = 8 + offset;
    fits = offset >= 40 && length >= 512 && start + 512 <= exact.size();
  }
  FUZZ_CHECK(log.has_value() == fits);
  if (log)
    FUZZ_CHECK(std::equal(log->begin(), log->end(), exact.begin() + static_cast<long>(start)));
}

// hwmon's temp*_input: an optional "-", 1 to 11 decimal digits, then any line ends or spaces;
// whole degrees rounded half up, 0 below 0 °C (and for "-0"), 255 above 255 °C.
std::optional<std::uint8_t> SensorReference(std::string_view text) {
  const std::size_t end = text.find_last_not_of("\r\n ");
  text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  const bool negative = text.starts_with('-');
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 11 || digits.front() == '-' || digits.front() == '+')
    return std::nullopt;
  long long value = 0;
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || stop != digits.data() + digits.size())
    return std::nullopt;
  if (negative)
    return 0;
  const long long degrees = value / 1000 + (value % 1000 >= 500 ? 1 : 0);
  return static_cast<std::uint8_t>(std::min(degrees, 255LL));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  nvme::HealthLogBytes log{};
  std::copy_n(bytes.begin(), std::min(size, log.size()), log.begin());
  CheckDecode(log);
  CheckStorageAnswer(bytes);

  // The same bytes as a values sector: a temperature is there when any slot names 194 or 190.
  bool listed = false;
  for (std::size_t slot = 0; slot < 30; ++slot)
    listed = listed || log[2 + 12 * slot] == 194 || log[2 + 12 * slot] == 190;
  FUZZ_CHECK(platform::SectorHasTemperature(log) == listed);

  const std::string_view text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 40));
  FUZZ_CHECK(platform::CelsiusByteFromMillidegrees(text) == SensorReference(text));
  return 0;
}
