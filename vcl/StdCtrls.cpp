#include "vcl/StdCtrls.h"

#include "vcl/Forms.h"

void TButtonControl::Click() {
  if (OnClick)
    GuardEvent(this, [&] { OnClick(this); });
}

void TBitBtn::SetGlyph(const platform::ArgbImage& glyph) {
  glyph_ = glyph;
  Changed(platform::Prop::Caption);
}

void TCheckBox::SetChecked(bool v) {
  if (checked_ == v)
    return;
  checked_ = v;
  Changed(platform::Prop::Checked);
  // Raised for the program's changes too: the handler is where the choice takes effect.
  if (OnClick)
    OnClick(this);
}

void TMemo::SetLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  Changed(platform::Prop::Lines);
}
