// What the tray and the gauge say when a refresh brings no current reading. A reading from this
// refresh is shown exactly as always; otherwise the tip keeps the last temperature and says why
// it is old, or, before any reading, names the reason and what would help. Pure: the refresh
// hands in what it got and the wall-clock time, and gets back what to show.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/image_decode.h"
#include "monitor/temperature.h"
#include "os/drive_io.h"
#include "smart/USmart.h"

/// A cached reading older than this counts as old.
inline constexpr std::chrono::minutes kReadingOldAfter{20};

/// The longest tip the shell takes, in code page 932 bytes.
inline constexpr std::size_t kTipLimit = 63;

/// What one refresh got, reduced to what the display needs.
struct RefreshOutcome {
  std::optional<std::uint8_t> celsius;      // shown temperature (0..100) when one came
  std::optional<std::chrono::seconds> age;  // a cached reading's age; nullopt: measured now
  platform::NoReading why = platform::NoReading::kNone;
  bool sensor_module_would_help = false;
};

/// The outcome of a read: the temperature the program shows of `list`, and the report's reason.
RefreshOutcome OutcomeOf(const TZibSmartArray& list, const platform::AnswerReport& report);

/// Local wall-clock time of a refresh, for "since when".
struct ClockTime {
  int hour = 0;
  int minute = 0;
  friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

/// The local time now.
ClockTime LocalClockNow();

/// What the display remembers between refreshes.
struct ReadingState {
  std::optional<std::uint8_t> last;       // the last temperature shown
  std::optional<ClockTime> asleep_since;  // the first refresh that found the disk asleep
  friend bool operator==(const ReadingState&, const ReadingState&) = default;
};

struct ReadingDisplay {
  /// True: a current reading, shown exactly as the refresh always shows it (every temperature
  /// element in turn, the tip from the gauge). The fields below then describe the end result.
  bool current = false;
  std::string tip;             // code page 932, at most kTipLimit bytes
  std::optional<float> gauge;  // the value to write; nullopt leaves the gauge as it is
  /// The tray picture: the class picture of the temperature shown; nullopt: the application
  /// icon (no reading has come yet).
  std::optional<TemperatureClass> picture;
  /// Drawn grey, as a disabled control draws its picture: not a current reading. A coloured
  /// disc always means a temperature read just now.
  bool greyed = false;
};

struct ReadingStep {
  ReadingState state;
  ReadingDisplay display;
};

/// `picture` drawn as a disabled control's picture: each pixel's brightness as a pale grey,
/// its transparency kept, so it keeps its shape and loses its colour.
platform::ArgbImage GreyedPicture(const platform::ArgbImage& picture);

/// One refresh: from what was shown before and what this refresh got, what to show now.
/// `title` starts the tip while no reading has ever come.
ReadingStep NextReading(const ReadingState& previous, const RefreshOutcome& outcome, ClockTime now,
                        std::string_view title);
