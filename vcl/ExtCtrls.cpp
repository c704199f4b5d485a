/*
 * Keeps a native timer in step with the interval and enabled flag: the constructor's Sync creates
 * it, later changes update it, and ticks raise OnTimer.
 */
#include "vcl/ExtCtrls.h"

#include "vcl/Forms.h"

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  Sync();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(unsigned ms) {
  if (interval_ == ms)
    return;
  interval_ = ms;
  Sync();
}

void TTimer::SetEnabled(bool v) {
  if (enabled_ == v)
    return;
  enabled_ = v;
  Sync();
}

void TTimer::Sync() {
  if (native_ == nullptr) {
    native_ = platform::WidgetSet().CreateTimer(*this);
  } else {
    native_->Sync();
  }
}

void TTimer::NativeTick() {
  if (OnTimer)
    GuardEvent(this, [&] { OnTimer(this); });
}
