/*
 * Holds the state of controls and passes changes on to their native peers. Setters store the value
 * and call Changed, which for windowed controls reaches a peer only once Handle has created one.
 * SetParent keeps the parent's child list and the child's parent pointer in step.
 */
#include "vcl/Controls.h"

#include <algorithm>

#include "vcl/Menus.h"

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

void TControl::SetParent(TWinControl* AParent) {
  if (parent_ == AParent)
    return;
  if (parent_ != nullptr)
    parent_->RemoveChild(this);
  parent_ = AParent;
  if (parent_ != nullptr) {
    parent_->AddChild(this);
    // Copies the parent's font as it is now, replacing one set earlier; a later SetFont on the
    // parent does not reach this control.
    font_ = parent_->Font();
  }
}

// Always passed on, also when unchanged: a window the system has resized behind our back is
// brought back by setting the size it should have.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  StoreBounds(ALeft, ATop, AWidth, AHeight);
  Changed(platform::Prop::Bounds);
}

void TControl::SetVisible(bool v) {
  if (visible_ == v)
    return;
  visible_ = v;
  Changed(platform::Prop::Visible);
}

void TControl::SetEnabled(bool v) {
  if (enabled_ == v)
    return;
  enabled_ = v;
  Changed(platform::Prop::Enabled);
}

void TControl::SetCaption(const std::string& v) {
  if (caption_ == v)
    return;
  caption_ = v;
  Changed(platform::Prop::Caption);
}

void TControl::SetHint(const std::string& v) {
  hint_ = v;
  Changed(platform::Prop::Hint);
}

void TControl::SetShowHint(bool v) {
  show_hint_ = v;
  Changed(platform::Prop::Hint);
}

void TControl::SetFont(const TFont& f) {
  font_ = f;
  Changed(platform::Prop::Font);
}

void TControl::SetColor(TColor c) {
  color_ = c;
  Changed(platform::Prop::Color);
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
  if (popup_menu_ == menu)
    return;
  if (popup_menu_ != nullptr)
    popup_menu_->RemoveFreeNotification(this);
  popup_menu_ = menu;
  if (popup_menu_ != nullptr)
    popup_menu_->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The menu is about to be freed; clearing the pointer keeps NativeContextMenu from calling Popup
  // on it afterwards.
  if (Operation == TOperation::opRemove && AComponent == popup_menu_)
    popup_menu_ = nullptr;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// Walks a copy of the children, since SetParent(nullptr) erases each from children_ during the
// loop.
TWinControl::~TWinControl() {
  // Children whose owner outlives this control must not point at it any longer.
  for (TControl* c : std::vector<TControl*>(children_))
    c->SetParent(nullptr);
  native_.reset();
  if (Parent() != nullptr)
    Parent()->RemoveChild(this);
}

platform::NativeHandle TWinControl::Handle() {
  if (native_ == nullptr) {
    // Works up the chain first: for a button in a panel on a form, the form's peer is made, then
    // the panel's, then the button's.
    if (Parent() != nullptr)
      Parent()->Handle();
    native_ = platform::WidgetSet().CreateControl(*this);
  }
  return native_->Handle();
}

void TWinControl::SetParent(TWinControl* AParent) {
  if (AParent == Parent())
    return;
  // A native child window belongs to its parent's window; a new parent means a new window.
  native_.reset();
  TControl::SetParent(AParent);
}

void TWinControl::SetFocus() {
  // The request is not stored, so without a peer it is lost.
  Changed(platform::Prop::Focus);
}

std::intptr_t TWinControl::Perform(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  // Calls the dispatch directly, so no native window is needed; the caller gets whatever WndProc
  // left in Result, 0 by default.
  WndProc(m);
  return m.Result;
}

void TWinControl::NativeContextMenu(int screen_x, int screen_y) {
  if (PopupMenu() != nullptr)
    PopupMenu()->Popup(screen_x, screen_y);
}

void TWinControl::NativeBoundsChanged(int ALeft, int ATop, int AWidth, int AHeight) {
  StoreBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::WndProc(TMessage&) {}

void TWinControl::Changed(platform::Prop what) {
  if (native_ != nullptr)
    native_->Sync(what);
}

void TWinControl::AddChild(TControl* c) {
  children_.push_back(c);
}

void TWinControl::RemoveChild(TControl* c) {
  children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}
