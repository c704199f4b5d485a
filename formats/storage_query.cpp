/*
 * Builds two storage property queries and decodes a temperature answer into one reading or a named
 * problem. The decoder checks from the outside in: the answer's length, the descriptor's own Size,
 * then the entry count. It returns at the first check that fails, and picks an entry only once all
 * have passed. The text function words that problem, using the count or reading the decoder stored
 * with it.
 */
#include "formats/storage_query.h"

#include <algorithm>

#include "formats/byte_order.h"

namespace platform::storage {
namespace {

int LoadSigned16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  const std::uint16_t bits = LoadLe16(bytes, offset);
  // Two's complement by hand: 0xFFF6 is 65526, and less 65536 that gives -10.
  return bits < 0x8000 ? static_cast<int>(bits) : static_cast<int>(bits) - 0x10000;
}

bool Plausible(int celsius) {
  return celsius >= kLowestPlausibleCelsius && celsius <= kHighestPlausibleCelsius;
}

}  // namespace

PropertyQueryBytes TemperaturePropertyQuery() {
  PropertyQueryBytes query{};
  StoreLe32(query, 0, kStorageDeviceTemperatureProperty);
  return query;
}

nvme::StorageQueryBytes AdapterHealthLogStorageQuery() {
  nvme::StorageQueryBytes query = nvme::HealthLogStorageQuery();
  // Only the property id differs from the health log query; the rest of the request is kept as
  // built there.
  StoreLe32(query, nvme::kQueryPropertyIdOffset, kStorageAdapterProtocolSpecificProperty);
  return query;
}

TemperatureDescriptor DecodeTemperatureDescriptor(std::span<const std::uint8_t> answer) {
  TemperatureDescriptor descriptor;
  if (answer.size() < kTemperatureInfoOffset) {
    descriptor.problem = TemperatureProblem::kTooShort;
    return descriptor;
  }
  const std::uint32_t size = LoadLe32(answer, kTemperatureSizeOffset);
  // Limits and count are stored before the remaining checks, so a descriptor returned with a later
  // problem still carries them.
  descriptor.critical = LoadSigned16(answer, kTemperatureCriticalOffset);
  descriptor.warning = LoadSigned16(answer, kTemperatureWarningOffset);
  descriptor.info_count = LoadLe16(answer, kTemperatureInfoCountOffset);
  if (size < kTemperatureInfoOffset) {
    descriptor.problem = TemperatureProblem::kSizeTooSmall;
    return descriptor;
  }
  // With Size held within the answer, the entry check below against Size also keeps the loop's
  // loads inside the answer.
  if (size > answer.size()) {
    descriptor.problem = TemperatureProblem::kSizePastAnswer;
    return descriptor;
  }
  if (descriptor.info_count == 0) {
    descriptor.problem = TemperatureProblem::kNoEntries;
    return descriptor;
  }
  // In 64 bits: a count of 65535 entries must not wrap.
  if (kTemperatureInfoOffset + std::uint64_t{descriptor.info_count} * kTemperatureInfoSize > size) {
    descriptor.problem = TemperatureProblem::kEntriesPastSize;
    return descriptor;
  }
  // Index 0 is the disk as a whole (an NVMe drive's composite temperature); the others are
  // single sensors, taken only when it gives none.
  std::optional<std::size_t> first;
  std::optional<std::size_t> whole;
  for (std::size_t k = 0; k < descriptor.info_count; ++k) {
    const std::size_t entry = kTemperatureInfoOffset + k * kTemperatureInfoSize;
    if (!Plausible(LoadSigned16(answer, entry + kTemperatureInfoTemperatureOffset))) {
      continue;
    }
    if (!first) {
      first = entry;
    }
    // Implausible entries never get here, so an index 0 entry with an absurd reading gives way to
    // the first plausible sensor.
    if (!whole && LoadLe16(answer, entry + kTemperatureInfoIndexOffset) == 0) {
      whole = entry;
    }
  }
  const std::optional<std::size_t> chosen = whole ? whole : first;
  if (!chosen) {
    descriptor.problem = TemperatureProblem::kNoPlausibleReading;
    // The first entry's reading serves as the example in the message; it exists because the count
    // is nonzero and the entries fit.
    descriptor.implausible =
        LoadSigned16(answer, kTemperatureInfoOffset + kTemperatureInfoTemperatureOffset);
    return descriptor;
  }
  descriptor.index = LoadLe16(answer, *chosen + kTemperatureInfoIndexOffset);
  descriptor.celsius = LoadSigned16(answer, *chosen + kTemperatureInfoTemperatureOffset);
  return descriptor;
}

std::string TemperatureProblemText(const TemperatureDescriptor& descriptor) {
  switch (descriptor.problem) {
    case TemperatureProblem::kNone:
      return {};
    case TemperatureProblem::kTooShort:
      return "answer too short for a temperature descriptor";
    case TemperatureProblem::kSizeTooSmall:
      return "descriptor Size smaller than the descriptor";
    case TemperatureProblem::kSizePastAnswer:
      return "descriptor Size runs past the answer";
    case TemperatureProblem::kNoEntries:
      return "no temperature entries (InfoCount 0)";
    case TemperatureProblem::kEntriesPastSize:
      return "InfoCount " + std::to_string(descriptor.info_count) + " runs past the answer";
    case TemperatureProblem::kNoPlausibleReading:
      return "no plausible temperature (" + std::to_string(descriptor.implausible) + " C)";
  }
  return {};
}

std::uint8_t CelsiusByte(int celsius) {
  // Clamping comes before the cast, which would wrap: 300 gives 255 rather than 44, and -5 gives 0
  // rather than 251.
  return static_cast<std::uint8_t>(std::clamp(celsius, 0, 255));
}

}  // namespace platform::storage
