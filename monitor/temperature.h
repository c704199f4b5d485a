// The deciding half of a refresh: what a shown temperature means for the tray.
#pragma once

#include <string>

enum class TemperatureClass { Cool = 0, Normal = 1, Hot = 2 };

/// The class bounds in whole degrees: cool below the first, hot from the second. The gauge's
/// coloured zones are set from the same two numbers.
inline constexpr int kCoolBelow = 30;
inline constexpr int kHotFrom = 70;

/// Classes by the gauge's limited value; the bounds are 4-byte floats and belong upwards.
constexpr TemperatureClass ClassifyTemperature(float t) {
  if (t < static_cast<float>(kCoolBelow))
    return TemperatureClass::Cool;
  if (t >= static_cast<float>(kHotFrom))
    return TemperatureClass::Hot;
  return TemperatureClass::Normal;
}

/// The tray image of a class in ImageList1.
constexpr int TrayImageIndex(TemperatureClass c) {
  return static_cast<int>(c);
}

/// The tip: the whole temperature in decimal and "℃", as code page 932 bytes (0x81 0x8E).
std::string TemperatureTip(float t);
