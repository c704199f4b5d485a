// The Qt 6 Widgets backend of the component layer: the widget set (timers, icons, the modal and
// message loops, the error box, the popup menu) over the handle registry (qt_registry.h) and the
// application object (qt_application.h).
#pragma once

#include <QIcon>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/image_decode.h"
#include "ui/qt/qt_application.h"
#include "ui/qt/qt_registry.h"
#include "vcl/widgetset.h"

class QApplication;
class QEventLoop;

namespace platform::qt {

class SessionEnd;

class QtWidgetSet final : public IWidgetSet {
 public:
  QtWidgetSet();
  ~QtWidgetSet() override;

  /// The Qt widget set behind a widget set reference, or null when it is another backend.
  static QtWidgetSet* From(IWidgetSet& widget_set);

  std::unique_ptr<INativeControl> CreateControl(TWinControl& control) override;
  std::unique_ptr<INativeTimer> CreateTimer(TTimer& timer) override;
  std::unique_ptr<INativeIcon> CreateIcon(const ArgbImage& image) override;
  NativeHandle ApplicationHandle() override { return registry_->ApplicationHandle(); }
  void SetApplicationTitle(const std::string& title) override;
  void RunMessageLoop() override;
  void QuitMessageLoop() override;
  void ProcessMessages() override;
  void RunModal(TForm& form) override;
  /// Linux has no start-up show command: the program always starts as it is.
  bool StartMinimized() override { return false; }
  /// Nothing stands for a minimised program here; its forms are hidden and shown again.
  void MinimizeApplication() override {}
  void RestoreApplication() override {}
  void BringToFront(TForm& form) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void TrackPopupMenu(TPopupMenu& menu, int screen_x, int screen_y) override;
  TWinControl* FindControl(NativeHandle handle) override;

  /// The widget showing the control with this handle (forms, controls, hidden message
  /// windows), or null; the application's handle has no widget.
  QWidget* FindWidget(NativeHandle handle) const;
  /// The icon made by CreateIcon with this handle; a null QIcon when there is none.
  QIcon FindIcon(NativeHandle handle) const { return registry_->FindIcon(handle); }
  /// The window SetForegroundWindow acts on: the form itself, or for the application's
  /// handle the main form; null when there is none.
  QWidget* ForegroundWidget(NativeHandle handle) const;

  /// Runs `f` so that a popup menu it asks to show is only noted, no window is brought
  /// forward and no other event is handled (ProcessMessages returns at once): how the
  /// notification area learns the menu the program shows for a click.
  /// Answers the last menu asked for (if it still exists), or null.
  TPopupMenu* ProbePopupMenu(const std::function<void()>& f);
  /// Whether such a run is under way.
  bool Probing() const { return probe_ != nullptr; }

  /// Stores the tool-window bit of a window's extended style and applies it to the forms.
  void SetToolWindow(NativeHandle handle, bool on);
  /// Whether the handle names a window of this backend (a control or the application).
  bool IsWindow(NativeHandle handle) const;
  const std::string& ApplicationTitle() const { return title_; }

  const std::shared_ptr<Registry>& registry() const { return registry_; }

 private:
  std::unique_ptr<QApplication> owned_app_;  // destroyed with the widget set, inside main()
  std::unique_ptr<SessionEnd> session_end_;  // goes before the application it listens to
  std::shared_ptr<Registry> registry_;
  std::string title_;
  std::vector<QPointer<QEventLoop>> loops_;
  // The pictures icons were last made from, oldest first, and their icons (see CreateIcon).
  std::vector<std::pair<ArgbImage, QIcon>> icon_cache_;
  bool quitting_ = false;
  class Probe;
  Probe* probe_ = nullptr;  // the menus asked for while ProbePopupMenu runs
};

}  // namespace platform::qt
