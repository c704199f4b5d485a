// The queries of a disk opened without rights, on golden bytes: the temperature property and
// the adapter's health log request, the temperature descriptor's decode over untrusted answers,
// and the predict-failure layout.
#include "formats/storage_query.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/nvme.h"
#include "formats/predict_failure.h"

namespace {

namespace storage = platform::storage;
using Bytes = std::vector<std::uint8_t>;

// Pins the bytes of two storage queries and the decoding of the answers, mostly against
// hand-written arrays so that a layout slip shows up as a differing byte. Descriptor builds
// temperature answers, which the tests damage one field at a time before
// DecodeTemperatureDescriptor sees them. The decoder reports a problem code, and
// TemperatureProblemText turns the whole result into the message. The last tests cover limiting a
// temperature to a byte and splitting a failure prediction into its flag and its 512-byte sector.
TEST(StorageQueryTest, TemperaturePropertyQueryBytes) {
  // PropertyId 52, PropertyStandardQuery, AdditionalParameters 0 and padding.
  const storage::PropertyQueryBytes golden = {52, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(storage::TemperaturePropertyQuery(), golden);
}

TEST(StorageQueryTest, AdapterHealthLogQueryDiffersOnlyInPropertyId) {
  const platform::nvme::StorageQueryBytes adapter = storage::AdapterHealthLogStorageQuery();
  // STORAGE_PROPERTY_QUERY (49, standard) then STORAGE_PROTOCOL_SPECIFIC_DATA: NVMe (3), log
  // page (2), log 02h, sub-value 0, data at 40, 512 bytes; then room for the log.
  const Bytes head = {49, 0, 0, 0, 0,  0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                      0,  0, 0, 0, 40, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(adapter.begin(), adapter.begin() + 40), head);
  // The room for the log must go out zeroed; ASSERT stops at the first stray byte instead of
  // reporting hundreds.
  for (std::size_t i = 40; i < adapter.size(); ++i) {
    ASSERT_EQ(adapter[i], 0) << "byte " << i;
  }
  // Only byte 0, the low byte of the PropertyId, is changed. Equality afterwards proves that the
  // device and adapter queries agree in every other byte.
  platform::nvme::StorageQueryBytes device = platform::nvme::HealthLogStorageQuery();
  device[0] = 49;
  EXPECT_EQ(device, adapter);
}

// A descriptor as documented: Version 40, Size, critical 80, warning 70, InfoCount, then the
// 16-byte entries (Index, Temperature, OverThreshold, UnderThreshold, flags, reserved).
Bytes Descriptor(const std::vector<std::pair<std::uint16_t, std::int16_t>>& entries) {
  Bytes bytes = {40, 0, 0, 0, 0, 0, 0, 0, 80, 0, 70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Only the low byte of Size is written, so the helper holds for up to 14 entries: 24 + 16 * 14 =
  // 248, while 15 would need 264.
  bytes[4] = static_cast<std::uint8_t>(24 + 16 * entries.size());
  bytes[12] = static_cast<std::uint8_t>(entries.size());
  for (const auto& [index, celsius] : entries) {
    // Going through an unsigned type keeps the two's complement bits for the shifts below: -5
    // becomes 0xFFFB and is stored as FB FF.
    const auto c = static_cast<std::uint16_t>(celsius);
    const Bytes entry = {static_cast<std::uint8_t>(index),
                         static_cast<std::uint8_t>(index >> 8),
                         static_cast<std::uint8_t>(c),
                         static_cast<std::uint8_t>(c >> 8),
                         85,
                         0,
                         0xF6,
                         0xFF,
                         1,
                         0,
                         0,
                         0,
                         0,
                         0,
                         0,
                         0};
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

TEST(StorageQueryTest, GoldenDescriptorDecodes) {
  // One NVMe drive's answer, byte for byte: composite 38 °C, one sensor at 45 °C.
  const Bytes golden = {
      40, 0, 0,  0, 56, 0, 0,    0,    80, 0, 70, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header
      0,  0, 38, 0, 85, 0, 0xF6, 0xFF, 1,  0, 0,  0, 0, 0, 0, 0,  // index 0, 38 °C
      1,  0, 45, 0, 85, 0, 0xF6, 0xFF, 1,  0, 0,  0, 0, 0, 0, 0,  // index 1, 45 °C
  };
  // Ties the helper to the literal bytes, so the cases built with it in the next test rest on a
  // checked layout.
  EXPECT_EQ(Descriptor({{0, 38}, {1, 45}}), golden);
  const storage::TemperatureDescriptor decoded = storage::DecodeTemperatureDescriptor(golden);
  EXPECT_EQ(decoded.problem, storage::TemperatureProblem::kNone);
  EXPECT_EQ(decoded.celsius, 38);
  EXPECT_EQ(decoded.index, 0);
  EXPECT_EQ(decoded.critical, 80);
  EXPECT_EQ(decoded.warning, 70);
  EXPECT_EQ(decoded.info_count, 2);
}

// Each case breaks one rule of the descriptor or probes one choice between entries. The decoder
// must check the answer's length, then Size, then InfoCount before it reads an entry, since each
// of those bounds the next.
TEST(StorageQueryTest, UntrustedDescriptors) {
  struct Case {
    const char* name;
    Bytes answer;
    storage::TemperatureProblem problem;
    std::optional<int> celsius;
    std::string text;
  };
  using P = storage::TemperatureProblem;
  // Takes the bytes by value, so patching a case leaves the shared descriptor intact, and calls
  // can be nested to change two bytes.
  const auto with = [](Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  // One entry makes 24 + 16 = 40 bytes with Size 40. An InfoCount of 2 would need 56 and so runs
  // past it; setting bytes 6 and 7 to 0xFF turns Size into 0xFFFF0028, far beyond the answer.
  const Bytes one = Descriptor({{0, 41}});
  const std::vector<Case> cases = {
      {"entry index 0 preferred over an earlier sensor", Descriptor({{2, 50}, {0, 41}}), P::kNone,
       41, ""},
      {"no index 0: the first plausible entry", Descriptor({{3, -273}, {2, 47}}), P::kNone, 47, ""},
      {"below 0 °C is a reading", Descriptor({{0, -5}}), P::kNone, -5, ""},
      {"-273 is no reading", Descriptor({{0, -273}}), P::kNoPlausibleReading, std::nullopt,
       "no plausible temperature (-273 C)"},
      {"32767 is no reading", Descriptor({{0, 32767}}), P::kNoPlausibleReading, std::nullopt,
       "no plausible temperature (32767 C)"},
      {"InfoCount 0", with(Descriptor({}), 4, 24), P::kNoEntries, std::nullopt,
       "no temperature entries (InfoCount 0)"},
      {"InfoCount runs past Size", with(one, 12, 2), P::kEntriesPastSize, std::nullopt,
       "InfoCount 2 runs past the answer"},
      {"InfoCount 65535", with(with(one, 12, 0xFF), 13, 0xFF), P::kEntriesPastSize, std::nullopt,
       "InfoCount 65535 runs past the answer"},
      {"Size runs past the answer", with(one, 4, 200), P::kSizePastAnswer, std::nullopt,
       "descriptor Size runs past the answer"},
      {"Size of 4 GiB", with(with(one, 7, 0xFF), 6, 0xFF), P::kSizePastAnswer, std::nullopt,
       "descriptor Size runs past the answer"},
      {"Size smaller than the header", with(one, 4, 8), P::kSizeTooSmall, std::nullopt,
       "descriptor Size smaller than the descriptor"},
      {"cut inside the header", Bytes(one.begin(), one.begin() + 23), P::kTooShort, std::nullopt,
       "answer too short for a temperature descriptor"},
      {"nothing returned", Bytes{}, P::kTooShort, std::nullopt,
       "answer too short for a temperature descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const storage::TemperatureDescriptor decoded = storage::DecodeTemperatureDescriptor(c.answer);
    EXPECT_EQ(decoded.problem, c.problem);
    // The temperature is compared only where a case expects one; after a problem the test makes no
    // demand on the field.
    if (c.celsius) {
      EXPECT_EQ(decoded.celsius, *c.celsius);
    }
    EXPECT_EQ(storage::TemperatureProblemText(decoded), c.text);
  }
}

// Values outside 0 to 255 stick to the nearer end and do not wrap: a plain cast would turn 300
// into 44 and -5 into 251.
TEST(StorageQueryTest, CelsiusByteLimits) {
  EXPECT_EQ(storage::CelsiusByte(-5), 0);
  EXPECT_EQ(storage::CelsiusByte(0), 0);
  EXPECT_EQ(storage::CelsiusByte(38), 38);
  EXPECT_EQ(storage::CelsiusByte(255), 255);
  EXPECT_EQ(storage::CelsiusByte(300), 255);
}

TEST(PredictFailureTest, LayoutAndShortAnswers) {
  // PredictFailure 1, then the 512 vendor-specific bytes starting 10 00 and ending 0xAB.
  Bytes answer(516, 0);
  answer[0] = 1;
  answer[4] = 0x10;
  // The sector starts after the 4-byte flag, so answer[6] is sector[2], the id byte of the first
  // attribute slot. The value 194 there is what SectorHasTemperature finds below.
  answer[6] = 194;
  answer[515] = 0xAB;
  const std::optional<storage::PredictFailure> decoded = storage::DecodePredictFailure(answer);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(decoded->predicting);
  EXPECT_EQ(decoded->sector[0], 0x10);
  EXPECT_EQ(decoded->sector[2], 194);
  EXPECT_EQ(decoded->sector[511], 0xAB);
  EXPECT_TRUE(platform::SectorHasTemperature(decoded->sector));

  answer[0] = 0;
  // The flag is four bytes wide, so a decoder that looked at byte 0 alone would miss this one.
  answer[3] = 0x80;  // a flag in the top byte still counts
  EXPECT_TRUE(storage::DecodePredictFailure(answer)->predicting);
  answer[3] = 0;
  EXPECT_FALSE(storage::DecodePredictFailure(answer)->predicting);

  // The answer must hold the full 4 + 512 bytes; with 515 the sector would be one byte short, and
  // nothing is decoded.
  EXPECT_FALSE(storage::DecodePredictFailure(Bytes(answer.begin(), answer.end() - 1)));
  EXPECT_FALSE(storage::DecodePredictFailure(Bytes{}));
}

}  // namespace
