// Native peers of the Qt backend: one QWidget per windowed control, made on demand by the
// widget set, owning its widget and registered under a process-unique handle.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/qt/qt_registry.h"
#include "vcl/Controls.h"

namespace platform::qt {

/// What every peer shares: the handle, the widget's life and the state common to all
/// controls. Kind-specific peers handle the rest in SyncOwn.
class QtPeer : public INativeControl {
 public:
  ~QtPeer() override;
  NativeHandle Handle() const override { return handle_; }
  void Sync(Prop what) override;
  /// Shows the whole state once, right after the peer is made.
  void SyncAll();

 protected:
  /// Takes ownership of the widget and registers it.
  QtPeer(std::shared_ptr<Registry> registry, TWinControl& control, QWidget* widget, bool form);
  /// Returns true when it handled `what` itself.
  virtual bool SyncOwn(Prop what) = 0;
  QWidget* widget() const { return widget_; }
  TWinControl& control() const { return control_; }
  const std::shared_ptr<Registry>& registry() const { return registry_; }
  /// The QWidget of the control's parent, or null when it has none (yet).
  QWidget* ParentWidget() const;
  /// Keeps a connection into program code so that it is cut when the peer goes.
  void Track(const QMetaObject::Connection& connection) { connections_.push_back(connection); }

 private:
  void WidgetDestroyed();
  std::shared_ptr<Registry> registry_;
  TWinControl& control_;
  QPointer<QWidget> widget_;
  NativeHandle handle_;
  std::vector<QMetaObject::Connection> connections_;
};

/// Widgets that override event handlers reach their control through this link; the peer
/// clears it before it lets the widget go, so a late event finds nothing to call.
class Linked {
 public:
  virtual ~Linked() = default;
  TWinControl* linked = nullptr;
};

/// The peer for a control of any kind.
std::unique_ptr<INativeControl> CreatePeer(const std::shared_ptr<Registry>& registry,
                                           TWinControl& control);
std::unique_ptr<QtPeer> CreateFormPeer(const std::shared_ptr<Registry>& registry,
                                       TWinControl& control);

enum class FrameKind { Fixed, Sizeable };

/// Gives a top-level window of the program the window-manager state it must have before it
/// is mapped: off the task bar and pager while the tool-window style asks so and a tray host
/// shows the program's icon (SkipsTaskbarNow), and for a fixed
/// frame no resize or maximise function.
void PrepareTopLevel(const Registry& registry, QWidget& window, NativeHandle handle,
                     FrameKind frame);

/// Palette colours of a control: background from Color, text from Font.Color.
void ApplyColors(QWidget& widget, const TControl& control);

}  // namespace platform::qt
