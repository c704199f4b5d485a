// Windows' description of a disk (IOCTL_STORAGE_QUERY_PROPERTY with StorageDeviceProperty): the
// query, and what the answer's STORAGE_DEVICE_DESCRIPTOR says about the model and the bus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::storage {

// STORAGE_PROPERTY_QUERY: PropertyId StorageDeviceProperty (0), QueryType PropertyStandardQuery
// (0), one byte of AdditionalParameters, padded.
inline constexpr std::size_t kPropertyQuerySize = 12;
using PropertyQueryBytes = std::array<std::uint8_t, kPropertyQuerySize>;
PropertyQueryBytes DevicePropertyQuery();

// Offsets within STORAGE_DEVICE_DESCRIPTOR.
inline constexpr std::size_t kDescriptorVendorIdOffset = 12;
inline constexpr std::size_t kDescriptorProductIdOffset = 16;
inline constexpr std::size_t kDescriptorBusTypeOffset = 28;
inline constexpr std::size_t kDescriptorFixedSize = 36;  // up to RawDeviceProperties

struct DeviceDescription {
  std::string model;      // vendor and product, trimmed; empty when neither is given
  std::uint32_t bus = 0;  // STORAGE_BUS_TYPE
};

/// The model and bus from the descriptor the driver returned (`answer`: the bytes it reported);
/// nullopt when it is too short to be one. Strings that point outside the answer are left out.
std::optional<DeviceDescription> DecodeDeviceDescriptor(std::span<const std::uint8_t> answer);

/// The bus type as the companion tool names transports ("ata", "nvme", "usb", ...); empty for
/// an unknown one.
std::string_view BusTypeName(std::uint32_t bus);

}  // namespace platform::storage
