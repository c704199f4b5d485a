// Which components went away: the Qt backend holds plain pointers to the program's menus and
// items while a menu is open or published, and must not touch one the program has freed.
#pragma once

#include <functional>
#include <vector>

#include "vcl/Classes.h"

namespace platform::qt {

/// Told when a watched component is freed. With a callback, the callback runs for it; without
/// one, the component is remembered, for Gone().
class FreeWatch final : public TComponent {
 public:
  explicit FreeWatch(std::function<void(const TComponent*)> on_free = {})
      : TComponent(nullptr), on_free_(std::move(on_free)) {}
  void Watch(TComponent* component) { component->FreeNotification(this); }
  bool Gone(const TComponent* component) const;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::function<void(const TComponent*)> on_free_;
  std::vector<const TComponent*> gone_;
};

/// Frees a component the way the component layer does, for owners such as std::unique_ptr.
struct FreeComponent {
  void operator()(TComponent* component) const { component->Free(); }
};

}  // namespace platform::qt
