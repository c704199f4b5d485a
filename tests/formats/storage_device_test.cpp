// Windows' disk description: the query's bytes and the descriptor's decode.
#include "formats/storage_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::storage::BusTypeName;
using platform::storage::DecodeDeviceDescriptor;
using platform::storage::DeviceDescription;
using platform::storage::DevicePropertyQuery;

// Checks the query sent for a disk's description and the decode of the answer into a model and a
// bus number. Descriptor builds an answer from string offsets, a bus number and raw string bytes,
// and the tests pass it to DecodeDeviceDescriptor. An offset that points outside the string area
// costs only the model, while an answer shorter than the fixed part yields no description. The bus
// number comes through as it is, and BusTypeName names it separately, giving an empty name for
// 0x00 and 0x7F.
TEST(StorageDeviceTest, QueryIsStorageDevicePropertyStandardQuery) {
  EXPECT_EQ(DevicePropertyQuery(), (platform::storage::PropertyQueryBytes{}));
}

// A descriptor as a driver returns it: the fixed part, then the strings it points at.
std::vector<std::uint8_t> Descriptor(std::uint32_t vendor_at, std::uint32_t product_at,
                                     std::uint32_t bus, const std::string& strings) {
  // The strings start at byte 36, so an offset of 36 names the first one and 0 stands for a string
  // that is absent.
  std::vector<std::uint8_t> bytes(36 + strings.size(), 0);
  const auto put = [&bytes](std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
      // Low byte first: a Size of 56 is stored as 56, 0, 0, 0.
      bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  };
  put(0, 1);                                                // Version
  put(4, static_cast<std::uint32_t>(36 + strings.size()));  // Size
  put(12, vendor_at);
  put(16, product_at);
  put(28, bus);
  for (std::size_t i = 0; i < strings.size(); ++i) {
    bytes[36 + i] = static_cast<std::uint8_t>(strings[i]);
  }
  return bytes;
}

TEST(StorageDeviceTest, ModelFromVendorAndProduct) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> answer;
    std::string model;
    std::uint32_t bus;
  };
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs. "ATA" and its terminator take 4 bytes, so the product
  // sits at 36 + 4 = 40; "  SanDisk" takes 10, which gives 46.
  const Case cases[] = {
      {"NVMe: no vendor", Descriptor(0, 36, 0x11, "Samsung SSD 980 1TB\0"s), "Samsung SSD 980 1TB",
       0x11},
      {"SATA behind SCSI translation: vendor ATA left out",
       Descriptor(36, 40, 0x0B, "ATA\0ST2000DM008-2FR102\0"s), "ST2000DM008-2FR102", 0x0B},
      {"USB: vendor and product, padding trimmed",
       Descriptor(36, 46, 0x07, "  SanDisk\0Ultra Fit       \0"s), "SanDisk Ultra Fit", 0x07},
      {"vendor only", Descriptor(36, 0, 0x01, "VENDOR\0"s), "VENDOR", 0x01},
      {"no strings", Descriptor(0, 0, 0x03, ""), "", 0x03},
      {"string past the answer", Descriptor(0, 500, 0x11, "x\0"s), "", 0x11},
      {"string inside the fixed part", Descriptor(0, 8, 0x11, "x\0"s), "", 0x11},
      {"string without its terminator ends with the answer", Descriptor(0, 36, 0x11, "Cut short"s),
       "Cut short", 0x11},
  };
  for (const Case& c : cases) {
    const std::optional<DeviceDescription> description = DecodeDeviceDescriptor(c.answer);
    ASSERT_TRUE(description.has_value()) << c.name;
    EXPECT_EQ(description->model, c.model) << c.name;
    EXPECT_EQ(description->bus, c.bus) << c.name;
  }
}

TEST(StorageDeviceTest, ShortAnswerIsNoDescriptor) {
  const std::vector<std::uint8_t> answer = Descriptor(0, 0, 0x11, "");
  // One byte short of the 36-byte fixed part, the longest answer that must still be refused.
  EXPECT_EQ(DecodeDeviceDescriptor(std::span(answer).first(35)), std::nullopt);
  EXPECT_EQ(DecodeDeviceDescriptor({}), std::nullopt);
}

TEST(StorageDeviceTest, BusNames) {
  EXPECT_EQ(BusTypeName(0x11), "nvme");
  EXPECT_EQ(BusTypeName(0x0B), "sata");
  EXPECT_EQ(BusTypeName(0x07), "usb");
  EXPECT_EQ(BusTypeName(0x03), "ata");
  EXPECT_EQ(BusTypeName(0x00), "");
  EXPECT_EQ(BusTypeName(0x7F), "");
}

}  // namespace
