// The Qt 6 Widgets backend of the component layer: the widget set, its handle registry and the
// helpers that other parts of this backend (peers, desktop, notification area) share.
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
#include "os/widgetset.h"

class QApplication;
class QEventLoop;

namespace platform::qt {

class SessionEnd;

/// The process's QApplication: the existing one, else one made now with the program's name as
/// its only argument (the program reads no arguments). `made` tells whether it was made by
/// this call; the caller that made it may own it. One made for RenderToImage alone is kept
/// for the rest of the process (Qt must not be torn down by static destructors).
QApplication& EnsureApplication(bool* made = nullptr);

/// The arguments that choose Qt's platform for the program: X11 first ("-platform",
/// "xcb;wayland") when an X server is named (DISPLAY) and the user chose no platform
/// (QT_QPA_PLATFORM), because the monitor window's task-bar, stacking and placement wishes
/// work only through X11 (on a Wayland desktop, through XWayland); none otherwise, leaving
/// Qt's own choice. A null value stands for an unset variable.
std::vector<std::string> PlatformArguments(const char* qt_qpa_platform, const char* display);

/// Handles of windows and icons, shared by the widget set and every peer it made, so that a
/// peer or icon that outlives the widget set can still unregister itself safely.
class Registry {
 public:
  struct Window {
    TWinControl* control = nullptr;  ///< null for the application's handle
    QPointer<QWidget> widget;        ///< null for the application's handle
    bool form = false;
  };

  /// A number from 1 upwards that fits in 32 bits and is in use by nothing else.
  NativeHandle NextHandle();
  NativeHandle AddWindow(TWinControl& control, QWidget& widget, bool form);
  void RemoveWindow(NativeHandle handle);
  const Window* FindWindow(NativeHandle handle) const;
  NativeHandle AddIcon(const QIcon& icon);
  void RemoveIcon(NativeHandle handle);
  QIcon FindIcon(NativeHandle handle) const;
  /// Every form that has a native peer, by handle.
  std::vector<std::pair<NativeHandle, QWidget*>> Forms() const;

  NativeHandle ApplicationHandle();
  bool IsApplication(NativeHandle handle) const {
    return app_handle_ != 0 && handle == app_handle_;
  }

  /// The tool-window style: on the application's handle it keeps every form off the task bar
  /// and the pager, on a form's handle that form alone.
  void SetToolWindow(NativeHandle handle, bool on);
  bool SkipsTaskbar(NativeHandle form_handle) const;
  bool ApplicationIsToolWindow() const { return app_tool_window_; }

  /// The frame the window manager last put around a form; null until one has been framed.
  /// Forms share one frame style, so it sizes forms that are about to be shown.
  QMargins FrameMargins() const { return frame_margins_; }
  void SetFrameMargins(const QMargins& m) { frame_margins_ = m; }

 private:
  std::map<NativeHandle, Window> windows_;
  std::map<NativeHandle, QIcon> icons_;
  std::vector<NativeHandle> tool_forms_;
  std::uint32_t next_ = 1;
  NativeHandle app_handle_ = 0;
  bool app_tool_window_ = false;
  QMargins frame_margins_;
};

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
