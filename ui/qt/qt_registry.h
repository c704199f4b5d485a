// The Qt backend's handle registry: which window or icon each native handle names. The widget
// set and every peer and icon it made share it, so that one that outlives the widget set can
// still unregister itself safely.
#pragma once

#include <QIcon>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "vcl/widgetset.h"

namespace platform::qt {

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

}  // namespace platform::qt
