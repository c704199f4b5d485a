// The contract between the component layer and a user-interface backend (Win32, Qt, or the
// headless one used by unit tests). Components keep their own state; a backend peer shows it
// and reports the user's actions back through the components' Native* entry points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TWinControl;
class TForm;
class TTimer;
class TPopupMenu;

namespace platform {

struct ArgbImage;

/// HWND on Windows; elsewhere a process-unique number that fits in 32 bits (the tray block
/// carries it in a 32-bit field).
using NativeHandle = std::uintptr_t;

enum class ControlKind {
  Form,      ///< top-level window (TForm)
  Button,    ///< push button with a caption (TButton)
  BitBtn,    ///< push button with a two-frame glyph (TBitBtn)
  CheckBox,  ///< check box (TCheckBox)
  Memo,      ///< multi-line edit (TMemo)
  Painted,   ///< control that paints itself through TCanvas (TCustomControl)
  Hidden,    ///< invisible zero-size child that only receives messages (callback windows)
};

/// What changed on a control; the peer reads the new value from the control.
enum class Prop {
  Bounds,  ///< Left/Top/Width/Height (forms: Left/Top and ClientWidth/ClientHeight)
  Visible,
  Enabled,
  Caption,
  Hint,  ///< Hint or ShowHint
  Font,
  Color,
  Checked,    ///< TCheckBox
  Lines,      ///< TMemo text
  FormStyle,  ///< TForm stacking (normal / always on top) — never recreate the window for it
  Repaint,    ///< Painted controls: draw again now
  Focus,      ///< give the keyboard focus to this control
};

class INativeControl {
 public:
  virtual ~INativeControl() = default;
  /// The native window's handle; stays the same for the whole life of the peer.
  virtual NativeHandle Handle() const = 0;
  /// Shows the control's new state for `what`.
  virtual void Sync(Prop what) = 0;
};

class INativeIcon {
 public:
  virtual ~INativeIcon() = default;
  /// HICON on Windows; elsewhere a process-unique id that IconImage() of the backend resolves.
  virtual NativeHandle Handle() const = 0;
};

class INativeTimer {
 public:
  virtual ~INativeTimer() = default;
  /// Re-reads Interval and Enabled from the timer and restarts it accordingly.
  virtual void Sync() = 0;
};

class IWidgetSet {
 public:
  virtual ~IWidgetSet() = default;

  /// A native window for the control with its current state. The parent's native window
  /// exists already (the component layer creates parents first).
  virtual std::unique_ptr<INativeControl> CreateControl(TWinControl& control) = 0;
  /// A running-or-stopped timer that calls TTimer::NativeTick on the UI thread.
  virtual std::unique_ptr<INativeTimer> CreateTimer(TTimer& timer) = 0;
  /// A native icon holding a copy of the picture (alpha 0 = transparent).
  virtual std::unique_ptr<INativeIcon> CreateIcon(const ArgbImage& image) = 0;

  /// The application's hidden owner window, created on first use.
  virtual NativeHandle ApplicationHandle() = 0;
  virtual void SetApplicationTitle(const std::string& title) = 0;

  /// Fetches and dispatches messages until QuitMessageLoop() is called.
  virtual void RunMessageLoop() = 0;
  /// Makes RunMessageLoop return once the messages already queued are handled.
  virtual void QuitMessageLoop() = 0;
  /// Handles every message waiting in the queue, then returns.
  virtual void ProcessMessages() = 0;
  /// Runs a nested loop while the form is shown modally, until it is hidden (TForm::Close or
  /// the close box); returns after that. The component layer has already taken the input from
  /// the other forms (TForm::TakesInput), and gives it back when the form is hidden.
  virtual void RunModal(TForm& form) = 0;
  /// Whether the process was asked to start with its window minimised (a shortcut set to
  /// "Minimized": Windows' start-up show command). Always false where there is no such request.
  virtual bool StartMinimized() = 0;
  /// The application is put away / brought back as a whole; the component layer has hidden
  /// its forms first / shows them again afterwards. Windows shows the application's own window
  /// minimised meanwhile, so that the user can bring the program back from it.
  virtual void MinimizeApplication() = 0;
  virtual void RestoreApplication() = 0;
  /// Brings the form to the front and gives it the focus.
  virtual void BringToFront(TForm& form) = 0;

  /// An error box: error icon, one OK button; returns when it is dismissed.
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
  /// Shows the menu at the screen point and returns when it has closed; when the user chose
  /// an item, that item's Click() has been called before the return.
  virtual void TrackPopupMenu(TPopupMenu& menu, int screen_x, int screen_y) = 0;

  /// The control whose native window has this handle, or null.
  virtual TWinControl* FindControl(NativeHandle handle) = 0;
};

/// The application as a whole, as the backends see it: what they report to it (the end of the
/// session, a request to close or restore, an exception that escaped a handler) and the one thing
/// they ask of it. The component layer's application object installs itself for as long as it
/// lives (SetApplicationEvents); backends reach the application only through this.
class IApplicationEvents {
 public:
  virtual ~IApplicationEvents() = default;
  /// The end of the session is near: every form's close query runs; false when one refused.
  virtual bool QueryEndSession() = 0;
  /// The session or a stop request ends the run the way the exit entry does (the close queries,
  /// then the end of the run); false when a form refused and the program goes on.
  virtual bool EndSession() = 0;
  /// The session has ended (the close queries ran before): the run ends now.
  virtual void SessionEnded() = 0;
  /// The system asks the application's window to close: the main form closes as by its close box.
  virtual void CloseRequested() = 0;
  /// The user brings the program back from its minimised window; false when it is not minimised.
  virtual bool RestoreRequested() = 0;
  /// Called inside a catch block: the exception being handled escaped an event handler and gets
  /// the application's error report.
  virtual void ReportException() = 0;
  /// The form that stands for the application (brought forward for it), or null.
  virtual TForm* MainForm() const = 0;
};

/// The application the backends report to, or null while none runs.
IApplicationEvents* ApplicationEvents();
/// Installs `events` (null: none) as the application the backends report to.
void SetApplicationEvents(IApplicationEvents* events);

/// The process-wide backend (see vcl/services.h); installed before any window.
IWidgetSet& WidgetSet();

}  // namespace platform
