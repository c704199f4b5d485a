// Forms and the application object.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Controls.h"

enum TFormStyle { fsNormal, fsStayOnTop };
enum TBorderStyle { bsDialog, bsSingle, bsSizeable };
enum TPosition { poDesigned, poScreenCenter };
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrCancel = 2;

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

/// A top-level window owned by the application's hidden owner window. Left/Top are the
/// outer frame's screen position; the size is given as the client area.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);

  platform::ControlKind Kind() const override { return platform::ControlKind::Form; }

  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientWidth(int v) { SetWidth(v); }
  void SetClientHeight(int v) { SetHeight(v); }

  TFormStyle FormStyle() const { return form_style_; }
  /// Switches the stacking only; the native window stays the same window.
  void SetFormStyle(TFormStyle v);
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle v) { border_style_ = v; }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition v) { position_ = v; }
  /// Whether the backend has placed a poScreenCenter form once already.
  bool Positioned() const { return positioned_; }
  void MarkPositioned() { positioned_ = true; }

  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult v) { modal_result_ = v; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TCloseQueryEvent OnCloseQuery;

  /// Asks OnCloseQuery; when allowed, a modal form ends its showing (mrCancel), the main form
  /// ends the application, any other form hides.
  void Close();
  bool CloseQuery();
  /// Shows the form modally and returns its modal result. A form that is already showing
  /// cannot be shown modally again: that raises an Exception.
  TModalResult ShowModal();
  bool Modal() const { return modal_; }
  /// Whether the form takes the user's input: it is Enabled, and no other form is being shown
  /// modally (the innermost modal form alone takes input, as a modal window's owners would
  /// not). Backends show this, not Enabled, for forms; it holds whatever way the form is
  /// shown, and for forms whose native window is made during the modal showing.
  bool TakesInput() const;
  /// Every form that exists, in the order of creation.
  static const std::vector<TForm*>& AllForms();
  /// Hiding a modal form gives the other forms their input back first, so that the activation
  /// stays in the program when its native window goes.
  void SetVisible(bool v) override;
  void BringToFront();

  /// Called by the application right after the form object exists: runs OnCreate, and shows
  /// an exception that escapes it in the default error report.
  void DoCreate();

  // Backend entry points.
  /// The close box, the system menu's close entry or Alt+F4.
  void NativeCloseRequest() { Close(); }

 protected:
  void BeforeDestruction() override;

 private:
  TFormStyle form_style_ = fsNormal;
  TBorderStyle border_style_ = bsDialog;
  TPosition position_ = poDesigned;
  bool positioned_ = false;
  TModalResult modal_result_ = mrNone;
  bool modal_ = false;

  void EnterModal();
  void LeaveModal();
  /// Tells each form's peer to show TakesInput anew.
  static void SyncInput();

 public:
  ~TForm() override;
};

class TIcon;

class TApplication : public TComponent, public platform::IApplicationEvents {
 public:
  TApplication();
  ~TApplication() override;

  /// Nothing to do before the first form; kept for the start-up's shape.
  void Initialize() {}
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  /// The program icon, loaded from the "MAINICON" resource on first use.
  TIcon* Icon();
  /// The hidden owner window of every form (created on first use).
  platform::NativeHandle Handle();
  TForm* MainForm() const override { return main_form_; }

  /// Creates a form owned by the application. Reference is set before the form's OnCreate
  /// runs; the first form created becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    T* form = new T(this);
    Reference = form;
    if (main_form_ == nullptr)
      main_form_ = form;
    form->DoCreate();
  }

  /// Shows the main form and runs the message loop until Terminate. A process started with a
  /// minimised window asked for (a shortcut set to "Minimized") starts minimised instead: the
  /// main form counts as shown, the application as minimised.
  void Run();
  /// Minimises the application (every form goes with the application window) / restores it.
  void Minimize();
  void Restore();

  /// The end of the user's session is near (log-off, shut-down, the session or service
  /// manager's stop): asks every form's close query, the main form's first, as the system asks
  /// every window. False as soon as one refuses or raises (the error then shown by the default
  /// error report).
  bool QueryEndSession() override;
  /// QueryEndSession, and when every form agrees, the end of the run (Terminate): the same
  /// close as the exit entry's. False when a form refused: the program goes on.
  bool EndSession() override;
  void Terminate();
  bool Terminated() const { return terminated_; }
  void ProcessMessages();

  /// Whether Minimize has put the application away (until Restore).
  bool Minimized() const { return minimized_; }

  /// The default error report for the exception being handled (call inside a catch block):
  /// an error box captioned with the title. The program goes on.
  void HandleException(TObject* Sender);

  // What the user-interface backend reports (platform::IApplicationEvents).
  void SessionEnded() override { Terminate(); }
  void CloseRequested() override;
  bool RestoreRequested() override;
  void ReportException() override { HandleException(nullptr); }
  void ShowException(const std::string& message);
  /// The report's text: the message, with "." appended when its last character's code is
  /// above that of ".".
  static std::string ErrorReportText(const std::string& message);

  /// Frees the forms (and everything else the application owns), the last created first.
  void DestroyForms() { DestroyComponents(); }

 private:
  std::string title_;
  std::unique_ptr<TIcon> icon_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
  bool minimized_ = false;
  /// The forms Minimize hid, shown again by Restore.
  std::vector<TForm*> hidden_by_minimize_;
  friend class TForm;
};

/// The process's application object; the composition root creates it first thing.
extern TApplication* Application;

/// Runs f; an exception that escapes it goes to Application->HandleException. Backends wrap
/// every call into the program's event handlers with this.
template <class F>
void GuardEvent(TObject* sender, F&& f) {
  try {
    f();
  } catch (...) {
    if (Application != nullptr)
      Application->HandleException(sender);
  }
}
