// Popup menus.
#pragma once

#include <string>
#include <vector>

#include "vcl/Classes.h"

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
  /// UTF-8; "-" makes a separator line; "&" marks the access key.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c) { caption_ = std::move(c); }
  bool IsLine() const { return caption_ == "-"; }
  TNotifyEvent OnClick;
  /// Raises OnClick; the caller (the backend's menu) guards it.
  void Click();

 private:
  std::string caption_;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}
  /// The items, in menu order; the menu does not own them (their owner, usually the form,
  /// does) but forgets an item that is freed.
  const std::vector<TMenuItem*>& Items() const { return items_; }
  void Add(TMenuItem* item);
  /// Shows the menu at a screen point; returns when it has closed (after a chosen item's
  /// click has run).
  void Popup(int X, int Y);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::vector<TMenuItem*> items_;
};
