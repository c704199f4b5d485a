/*
 * Runs item clicks and keeps a popup menu's list of unowned items for the widget set to show.
 */
#include "vcl/Menus.h"

#include <algorithm>

#include "vcl/widgetset.h"

void TMenuItem::Click() {
  if (OnClick)
    OnClick(this);
}

void TPopupMenu::Add(TMenuItem* item) {
  items_.push_back(item);
  // Has the item report its destruction, so that Notification can drop the pointer before it
  // dangles.
  item->FreeNotification(this);
}

void TPopupMenu::Popup(int X, int Y) {
  platform::WidgetSet().TrackPopupMenu(*this, X, Y);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove)
    items_.erase(std::remove(items_.begin(), items_.end(), AComponent), items_.end());
}
