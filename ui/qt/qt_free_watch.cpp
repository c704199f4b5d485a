/*
 * Remembers or reports freed components: removals pass through Notification, which either runs the
 * callback or fills the list that Gone searches, never both.
 */
#include "ui/qt/qt_free_watch.h"

#include <algorithm>

namespace platform::qt {

bool FreeWatch::Gone(const TComponent* component) const {
  return std::find(gone_.begin(), gone_.end(), component) != gone_.end();
}

void FreeWatch::Notification(TComponent* component, TOperation operation) {
  // The base class handles the notification first, for insertions as well as removals.
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  if (on_free_) {
    on_free_(component);
  } else {
    gone_.push_back(component);
  }
}

}  // namespace platform::qt
