// The deciding half of a refresh: what a shown temperature means for the tray.
#pragma once

#include <array>
#include <cstddef>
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

/// The tray picture (a picture resource's name) of each class. TForm1 fills ImageList1 from this
/// table in its order, so a class's image is its place here, whatever the enum's numbers are.
struct TrayPicture {
  TemperatureClass temperature;
  const char* resource;
};
inline constexpr std::array<TrayPicture, 3> kTrayPictures{{
    {TemperatureClass::Cool, "TRAYAQUA"},
    {TemperatureClass::Normal, "TRAYLIME"},
    {TemperatureClass::Hot, "TRAYRED"},
}};

/// The tray image of a class in ImageList1: its place in kTrayPictures; -1 for a class the table
/// lacks (which the check below rules out).
constexpr int TrayImageIndex(TemperatureClass c) {
  for (std::size_t i = 0; i < kTrayPictures.size(); ++i) {
    if (kTrayPictures[i].temperature == c)
      return static_cast<int>(i);
  }
  return -1;
}
static_assert(TrayImageIndex(TemperatureClass::Cool) >= 0 &&
                  TrayImageIndex(TemperatureClass::Normal) >= 0 &&
                  TrayImageIndex(TemperatureClass::Hot) >= 0,
              "every temperature class has a tray picture");

/// The tip: the whole temperature in decimal and "℃", as code page 932 bytes (0x81 0x8E).
std::string TemperatureTip(float t);
