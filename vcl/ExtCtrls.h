// The message timer.
#pragma once

#include <memory>

#include "vcl/Classes.h"
#include "vcl/widgetset.h"

/// Raises OnTimer on the UI thread every Interval milliseconds while Enabled.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  TNotifyEvent OnTimer;
  /// Backend entry point: one tick. An exception escaping OnTimer goes to the default report.
  void NativeTick();

 private:
  void Sync();
  unsigned interval_ = 1000;
  bool enabled_ = true;
  std::unique_ptr<platform::INativeTimer> native_;
};
