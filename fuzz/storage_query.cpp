// The answers of a disk opened without rights, from any bytes: the temperature descriptor and
// the predict-failure structure, each in a buffer of exactly the bytes returned so that any read
// past it is caught, and checked against plain references written here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/predict_failure.h"
#include "formats/storage_query.h"
#include "formats/temperature_sector.h"
#include "fuzz/check.h"

namespace {

namespace storage = platform::storage;

std::uint32_t Le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

int Signed16(std::span<const std::uint8_t> bytes, std::size_t at) {
  const auto bits = static_cast<std::int16_t>(Le(bytes, at, 2));
  return bits;
}

// Header of 24 bytes, Size within the answer and not below the header, InfoCount entries of 16
// bytes within Size; the reading is index 0's if plausible (-60..200), else the first plausible.
void CheckTemperature(const std::vector<std::uint8_t>& answer) {
  const storage::TemperatureDescriptor decoded = storage::DecodeTemperatureDescriptor(answer);
  const bool has_text = !storage::TemperatureProblemText(decoded).empty();
  FUZZ_CHECK(has_text == (decoded.problem != storage::TemperatureProblem::kNone));
  if (answer.size() < 24) {
    FUZZ_CHECK(decoded.problem == storage::TemperatureProblem::kTooShort);
    return;
  }
  const std::uint64_t size = Le(answer, 4, 4);
  const std::uint64_t count = Le(answer, 12, 2);
  const bool fits = size >= 24 && size <= answer.size() && count > 0 && 24 + 16 * count <= size;
  if (!fits) {
    FUZZ_CHECK(decoded.problem != storage::TemperatureProblem::kNone);
    FUZZ_CHECK(decoded.problem != storage::TemperatureProblem::kNoPlausibleReading);
    return;
  }
  std::optional<int> first;
  std::optional<int> whole;
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::size_t at = static_cast<std::size_t>(24 + 16 * k);
    const int celsius = Signed16(answer, at + 2);
    if (celsius < -60 || celsius > 200)
      continue;
    if (!first)
      first = celsius;
    if (!whole && Le(answer, at, 2) == 0)
      whole = celsius;
  }
  const std::optional<int> expected = whole ? whole : first;
  FUZZ_CHECK(expected.has_value() == (decoded.problem == storage::TemperatureProblem::kNone));
  if (expected) {
    FUZZ_CHECK(decoded.celsius == *expected);
    FUZZ_CHECK(storage::CelsiusByte(decoded.celsius) == std::clamp(*expected, 0, 255));
  }
}

void CheckPredictFailure(const std::vector<std::uint8_t>& answer) {
  const std::optional<storage::PredictFailure> decoded = storage::DecodePredictFailure(answer);
  FUZZ_CHECK(decoded.has_value() == (answer.size() >= 516));
  if (!decoded)
    return;
  FUZZ_CHECK(decoded->predicting == (Le(answer, 0, 4) != 0));
  FUZZ_CHECK(std::equal(decoded->sector.begin(), decoded->sector.end(), answer.begin() + 4));
  bool listed = false;
  for (std::size_t slot = 0; slot < 30; ++slot)
    listed = listed || answer[4 + 2 + 12 * slot] == 194 || answer[4 + 2 + 12 * slot] == 190;
  FUZZ_CHECK(platform::SectorHasTemperature(decoded->sector) == listed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> exact(data, data + size);
  CheckTemperature(exact);
  CheckPredictFailure(exact);
  return 0;
}
