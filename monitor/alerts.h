// The warnings a refresh may raise: a disk that has become hot, a disk that shows signs of
// failing, and a disk whose bad-sector counts grow. Pure: the monitor window feeds it each
// refresh's reading and shows what it answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "os/drive_io.h"
#include "settings/inifile_.h"
#include "smart/health.h"

enum class TAlertKind { Hot, Failing, Worsening };

/// One notification to show. Title and text are code page 932, like every text of the program.
struct TAlert {
  TAlertKind Kind;
  std::string Title;
  std::string Text;
  friend bool operator==(const TAlert&, const TAlert&) = default;
};

/// The hot warning's thresholds: it fires on entering the hot class and is armed again only
/// once the disk has cooled below the second, so a disk hovering at the bound does not nag.
inline constexpr float kHotAlertFrom = 70.0f;
inline constexpr float kHotAlertRearmBelow = 65.0f;

class TAlerts {
 public:
  /// Which warnings are on; both until told otherwise.
  void SetSwitches(const TAlertSettings& switches) { switches_ = switches; }

  /// First half of a refresh: this refresh's health judgement, or nullopt when the drive told
  /// nothing (the state of the last judgement then stands).
  void Judge(const std::optional<THealth>& health);

  /// What the tip carries after the temperature while the disk shows signs of failing (and
  /// that warning is on): empty otherwise.
  std::string TipNote() const;

  /// Second half: the shown temperature of this refresh (nullopt: none shown), and every
  /// notification due since the last call, in the order to show them.
  std::vector<TAlert> Take(std::optional<float> shown);

  /// Both halves in one.
  std::vector<TAlert> Refresh(std::optional<float> shown, const std::optional<THealth>& health) {
    Judge(health);
    return Take(shown);
  }

  bool Failing() const { return failing_; }

 private:
  TAlertSettings switches_;
  bool hot_armed_ = true;
  bool failing_ = false;
  THealthCounters counters_;  // the latest known value of each count
  std::vector<TAlert> pending_;
};

/// The text of one reason, code page 932.
std::string AlertReasonText(const THealthReason& reason);

/// The health judgement of one refresh: from the list the reader filled and the drive layer's
/// report of the same query; nullopt when neither says anything (the drive was not read).
std::optional<THealth> RefreshHealth(const TZibSmartArray& list,
                                     const platform::AnswerReport& answer);
