// A temperature dressed as SMART sectors must read back, through the reader's own decode, as one
// attribute 194 carrying exactly that temperature.
#include "formats/temperature_sector.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/nvme.h"
#include "smart/USmart.h"

namespace {

using platform::CelsiusByteFromMillidegrees;
using platform::SectorHasTemperature;
using platform::SmartSector;
using platform::TemperatureThresholdsSector;
using platform::TemperatureValuesSector;

// Follows a temperature from its source units into a pair of SMART sectors and back out through
// DecodeSmartSectors. The values sector carries attribute 194 with the degrees in its first raw
// byte, and the thresholds sector carries the matching id. Further tests look for ids 194 and 190
// across the 30 attribute slots and convert millidegree text into a byte.
TEST(TemperatureSectorTest, GoldenBytes) {
  SmartSector values{};
  values[2] = 194;
  // The first slot starts at byte 2 with the id, and its raw value starts 5 bytes later, at byte
  // 7.
  values[7] = 38;
  EXPECT_EQ(TemperatureValuesSector(38), values);
  SmartSector thresholds{};
  thresholds[2] = 194;
  EXPECT_EQ(TemperatureThresholdsSector(), thresholds);
}

TEST(TemperatureSectorTest, ReaderSeesExactlyOneAttribute194) {
  for (const std::uint8_t celsius : {0, 1, 38, 100, 255}) {
    const SmartSector values = TemperatureValuesSector(celsius);
    const SmartSector thresholds = TemperatureThresholdsSector();
    // The list starts with two unrelated entries, so the test fails if decoding appends to old
    // contents instead of replacing them.
    TZibSmartArray list{{1, 2, 3, 4, 5, {6}}, {9, 0, 0, 0, 0, {}}};
    DecodeSmartSectors(values, thresholds, list);
    const TZibSmartArray expected{{194, 0, 0, 0, 0, {celsius, 0, 0, 0, 0, 0}}};
    EXPECT_EQ(list, expected) << int{celsius};
  }
}

TEST(TemperatureSectorTest, NvmeLogAllTheWayToTheReadersElement) {
  // 311 K in bytes 1-2 of the health log becomes 38 in the element the refresh shows.
  platform::nvme::HealthLogBytes log{};
  // Low byte first: 0x0137 is 311, and 311 - 273 gives 38.
  log[1] = 0x37;
  log[2] = 0x01;
  const std::uint8_t celsius =
      platform::nvme::CelsiusByteFromKelvin(platform::nvme::DecodeHealthLog(log).composite_kelvin);
  TZibSmartArray list;
  DecodeSmartSectors(TemperatureValuesSector(celsius), TemperatureThresholdsSector(), list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Id, 194);
  EXPECT_EQ(list[0].RawData[0], 38);
}

SmartSector WithIds(std::initializer_list<std::pair<int, std::uint8_t>> slots) {
  SmartSector sector{};
  for (const auto& [slot, id] : slots) {
    // Slots are 12 bytes apart after a 2-byte header, so slot 5 has its id at byte 62 and slot 29
    // at byte 350.
    sector[2 + 12 * static_cast<std::size_t>(slot)] = id;
  }
  return sector;
}

TEST(SectorHasTemperatureTest, Looks194Or190UpInEverySlot) {
  EXPECT_FALSE(SectorHasTemperature(SmartSector{}));
  EXPECT_FALSE(SectorHasTemperature(WithIds({{0, 1}, {1, 9}, {2, 195}, {3, 189}})));
  EXPECT_TRUE(SectorHasTemperature(WithIds({{0, 1}, {5, 194}})));
  EXPECT_TRUE(SectorHasTemperature(WithIds({{29, 190}})));
  SmartSector beyond_table{};
  beyond_table[362] = 194;  // first byte after slot 29
  EXPECT_FALSE(SectorHasTemperature(beyond_table));
}

TEST(CelsiusByteFromMillidegreesTest, RoundsToTheNearestDegreeWithinAByte) {
  struct Case {
    const char* text;
    std::optional<std::uint8_t> celsius;
  };
  // Halves round up, so 37500 gives 38 and 37499 gives 37. Negative readings become 0 and large
  // ones 255, yet the text must be a plain integer with at most one newline: 11 digits are still
  // limited to 255, 12 are refused.
  const Case cases[] = {
      {"38000\n", 38},
      {"37499\n", 37},
      {"37500\n", 38},
      {"37500", 38},
      {"499\n", 0},
      {"500\n", 1},
      {"0\n", 0},
      {"-1500\n", 0},
      {"-0\n", 0},
      {"254499\n", 254},
      {"254500\n", 255},
      {"300000\n", 255},
      {"2147483647\n", 255},
      {"99999999999\n", 255},
      {"999999999999\n", std::nullopt},  // more digits than any sensor gives
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"-", std::nullopt},
      {"38.5\n", std::nullopt},
      {"+38000\n", std::nullopt},
      {" 38000", std::nullopt},
      {"38000\n38000\n", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CelsiusByteFromMillidegrees(c.text), c.celsius) << '"' << c.text << '"';
  }
}

}  // namespace
