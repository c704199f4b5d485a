// Controls: positions, visibility, native windows on demand, messages, mouse types.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/widgetset.h"

class TPopupMenu;
class TWinControl;

enum TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

/// A set of shift flags; the bit numbers are the platform's (ssShift bit 0 ... ssDouble bit 6).
class TShiftState {
 public:
  enum Flag : std::uint8_t {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
  };
  constexpr TShiftState() = default;
  constexpr TShiftState(Flag f) : bits_(f) {}  // NOLINT: a flag is a one-element set
  constexpr std::uint8_t Bits() const { return bits_; }
  constexpr bool Contains(Flag f) const { return (bits_ & f) != 0; }
  friend constexpr bool operator==(TShiftState, TShiftState) = default;

 private:
  std::uint8_t bits_ = 0;
};
inline constexpr TShiftState::Flag ssShift = TShiftState::ssShift;
inline constexpr TShiftState::Flag ssAlt = TShiftState::ssAlt;
inline constexpr TShiftState::Flag ssCtrl = TShiftState::ssCtrl;
inline constexpr TShiftState::Flag ssLeft = TShiftState::ssLeft;
inline constexpr TShiftState::Flag ssRight = TShiftState::ssRight;
inline constexpr TShiftState::Flag ssMiddle = TShiftState::ssMiddle;
inline constexpr TShiftState::Flag ssDouble = TShiftState::ssDouble;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

/// A window message as the control's dispatch sees it.
struct TMessage {
  std::uint32_t Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

inline constexpr std::uint32_t WM_USER_BASE = 0x0400;  // WM_USER

/// Sizes and positions are pixels at 96 dpi; backends scale sizes for other resolutions.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* AParent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);

  /// UTF-8.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& v);
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool v);

  const TFont& Font() const { return font_; }
  void SetFont(const TFont& f);
  TColor Color() const { return color_; }
  void SetColor(TColor c);

  TPopupMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(TPopupMenu* menu);

 protected:
  /// Tells the native peer (if any) that a piece of state changed.
  virtual void Changed(platform::Prop what) = 0;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Backends report a user's move without echoing it back to themselves.
  void StoreBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
  }
  void StoreVisible(bool v) { visible_ = v; }

 private:
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  std::string hint_;
  bool show_hint_ = false;
  TFont font_;
  TColor color_ = clBtnFace;
  TPopupMenu* popup_menu_ = nullptr;
};

/// A control with a native window of its own, created on demand (Handle()) and kept for the
/// control's life: nothing in the layer ever recreates it.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  /// The native window's handle; creates the window (and its parents' first) when needed.
  platform::NativeHandle Handle();
  bool HandleAllocated() const { return native_ != nullptr; }
  void SetParent(TWinControl* AParent) override;
  virtual platform::ControlKind Kind() const { return platform::ControlKind::Hidden; }

  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int v) { tab_order_ = v; }
  void SetFocus();
  /// The direct child controls, in the order they were parented.
  const std::vector<TControl*>& ChildControls() const { return children_; }

  /// Sends a message to this control's dispatch, as if the native window received it.
  std::intptr_t Perform(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam);

  // ---- Entry points for backends (called on the UI thread with the user's actions) ----
  /// A message reached the native window that the backend does not handle itself.
  void NativeMessage(TMessage& message) { WndProc(message); }
  /// The user clicked the control (buttons, check boxes).
  virtual void NativeClick() {}
  /// A right click or the menu key asked for the control's context menu at a screen point.
  void NativeContextMenu(int screen_x, int screen_y);
  /// The user moved or resized the window (forms: outer Left/Top, client size).
  virtual void NativeBoundsChanged(int ALeft, int ATop, int AWidth, int AHeight);
  /// The native window went away without the control asking (for instance the parent's
  /// window was destroyed): forget the peer.
  void NativeDestroyed() { native_.reset(); }

 protected:
  /// The control's message dispatch: default handling does nothing (Result stays 0).
  virtual void WndProc(TMessage& message);
  void Changed(platform::Prop what) override;
  platform::INativeControl* Native() const { return native_.get(); }
  void DestroyHandle() { native_.reset(); }

 private:
  friend class TControl;
  void AddChild(TControl* c);
  void RemoveChild(TControl* c);
  std::unique_ptr<platform::INativeControl> native_;
  std::vector<TControl*> children_;
  int tab_order_ = -1;
};

/// A windowed control that draws itself through TCanvas; the backend calls NativePaint.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
  platform::ControlKind Kind() const override { return platform::ControlKind::Painted; }
  /// Draw the whole control; the canvas is the control's client area.
  void NativePaint(TCanvas& canvas) { Paint(canvas); }
  /// Asks for a repaint now.
  void Invalidate() { Changed(platform::Prop::Repaint); }

 protected:
  virtual void Paint(TCanvas& canvas) = 0;
};
