// Buttons, check boxes, multi-line edits.
#pragma once

#include <string>
#include <vector>

#include "formats/image_decode.h"
#include "vcl/Controls.h"

class TButtonControl : public TWinControl {
 public:
  using TWinControl::TWinControl;
  TNotifyEvent OnClick;
  /// Raises OnClick (guarded: an escaping exception goes to the default error report).
  virtual void Click();
  void NativeClick() override { Click(); }
};

class TButton : public TButtonControl {
 public:
  using TButtonControl::TButtonControl;
  platform::ControlKind Kind() const override { return platform::ControlKind::Button; }
};

/// A button that shows a picture: a strip of NumGlyphs square frames (normal, disabled);
/// the colour of the bottom-left pixel is drawn transparent.
class TBitBtn : public TButtonControl {
 public:
  using TButtonControl::TButtonControl;
  platform::ControlKind Kind() const override { return platform::ControlKind::BitBtn; }
  const platform::ArgbImage& Glyph() const { return glyph_; }
  void SetGlyph(const platform::ArgbImage& glyph);
  int NumGlyphs() const { return num_glyphs_; }
  void SetNumGlyphs(int n) { num_glyphs_ = n; }

 private:
  platform::ArgbImage glyph_;
  int num_glyphs_ = 1;
};

class TCheckBox : public TButtonControl {
 public:
  using TButtonControl::TButtonControl;
  platform::ControlKind Kind() const override { return platform::ControlKind::CheckBox; }
  bool Checked() const { return checked_; }
  /// A change of state raises OnClick, whether the user or the program made it.
  void SetChecked(bool v);
  /// A user's click flips the state.
  void NativeClick() override { SetChecked(!checked_); }

 private:
  bool checked_ = false;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TAlign { alNone, alClient };

class TMemo : public TWinControl {
 public:
  /// An edit control's face is the window colour, not the button face of other controls.
  explicit TMemo(TComponent* AOwner) : TWinControl(AOwner) { SetColor(clWindow); }
  platform::ControlKind Kind() const override { return platform::ControlKind::Memo; }
  /// The text's lines, UTF-8, without line ends.
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines);
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle s) { scroll_bars_ = s; }
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool v) { word_wrap_ = v; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool v) { read_only_ = v; }
  TAlign Align() const { return align_; }
  void SetAlign(TAlign a) { align_ = a; }

  /// The user edited the text (the backend keeps the edit itself; this keeps Lines in step).
  void NativeLinesChanged(std::vector<std::string> lines) { lines_ = std::move(lines); }

 private:
  std::vector<std::string> lines_;
  TScrollStyle scroll_bars_ = ssNone;
  bool word_wrap_ = true;
  bool read_only_ = false;
  TAlign align_ = alNone;
};
