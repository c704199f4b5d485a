#include "formats/storage_device.h"

#include <algorithm>

#include "formats/byte_order.h"

namespace platform::storage {
namespace {

// The zero-terminated string at `offset`; 0 means "none", and so does an offset into the fixed
// part or beyond the answer. A string without its terminator ends with the answer.
std::string StringAt(std::span<const std::uint8_t> answer, std::uint32_t offset) {
  if (offset < kDescriptorFixedSize || offset >= answer.size()) {
    return {};
  }
  const auto begin = answer.begin() + static_cast<std::ptrdiff_t>(offset);
  const auto end = std::find(begin, answer.end(), std::uint8_t{0});
  std::string text(begin, end);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

PropertyQueryBytes DevicePropertyQuery() {
  return {};
}

std::optional<DeviceDescription> DecodeDeviceDescriptor(std::span<const std::uint8_t> answer) {
  if (answer.size() < kDescriptorFixedSize) {
    return std::nullopt;
  }
  const std::string vendor = StringAt(answer, LoadLe32(answer, kDescriptorVendorIdOffset));
  const std::string product = StringAt(answer, LoadLe32(answer, kDescriptorProductIdOffset));
  DeviceDescription description;
  description.bus = LoadLe32(answer, kDescriptorBusTypeOffset);
  // ATA disks behind the SCSI translation name their vendor "ATA": no part of the model.
  if (vendor.empty() || vendor == "ATA") {
    description.model = product;
  } else if (product.empty()) {
    description.model = vendor;
  } else {
    description.model = vendor + " " + product;
  }
  return description;
}

std::string_view BusTypeName(std::uint32_t bus) {
  switch (bus) {
    case 0x01:
      return "scsi";
    case 0x02:
      return "atapi";
    case 0x03:
      return "ata";
    case 0x04:
      return "1394";
    case 0x06:
      return "fibre";
    case 0x07:
      return "usb";
    case 0x08:
      return "raid";
    case 0x09:
      return "iscsi";
    case 0x0A:
      return "sas";
    case 0x0B:
      return "sata";
    case 0x0C:
      return "sd";
    case 0x0D:
      return "mmc";
    case 0x0E:
      return "virtual";
    case 0x0F:
      return "file-backed";
    case 0x10:
      return "spaces";
    case 0x11:
      return "nvme";
    case 0x12:
      return "scm";
    case 0x13:
      return "ufs";
    default:
      return {};
  }
}

}  // namespace platform::storage
