/*
 * Runs the forms and the application around two lists: the living forms, and the stack of modal
 * ones, whose last entry alone may take input. Entering or leaving the modal stack makes SyncInput
 * refresh the peers. The application owns the forms it creates, runs the message loop through the
 * widget set, and turns close, minimise and session requests into calls on its forms.
 */
#include "vcl/Forms.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "formats/image_decode.h"
#include "os/resources.h"
#include "vcl/desktop.h"

TApplication* Application = nullptr;

namespace {

std::vector<TForm*>& Forms() {
  static std::vector<TForm*> forms;
  return forms;
}

// The forms being shown modally, the innermost last.
std::vector<TForm*>& ModalForms() {
  static std::vector<TForm*> forms;
  return forms;
}

}  // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  // A form starts hidden, whereas TControl starts visible. No peer exists yet, so storing the
  // value is enough.
  StoreVisible(false);
  Forms().push_back(this);
}

TForm::~TForm() {
  // Leaves this list before LeaveModal, whose SyncInput would otherwise reach a form that is half
  // destroyed.
  std::erase(Forms(), this);
  LeaveModal();
  if (Application != nullptr)
    std::erase(Application->hidden_by_minimize_, this);
}

const std::vector<TForm*>& TForm::AllForms() {
  return Forms();
}

bool TForm::TakesInput() const {
  if (!Enabled())
    return false;
  const std::vector<TForm*>& modal = ModalForms();
  // With A and then B shown modally, only B takes input; once B leaves, A does again.
  return modal.empty() || modal.back() == this;
}

void TForm::SyncInput() {
  // A copy: a peer may run code that makes or frees forms.
  const std::vector<TForm*> forms = Forms();
  for (TForm* form : forms) {
    if (form->HandleAllocated())
      form->Changed(platform::Prop::Enabled);
  }
}

void TForm::EnterModal() {
  ModalForms().push_back(this);
  SyncInput();
}

void TForm::LeaveModal() {
  auto& modal = ModalForms();
  // One showing can get here several times, through Hide, ModalEnd and the destructor; only the
  // first call finds the form and refreshes the peers.
  if (std::find(modal.begin(), modal.end(), this) == modal.end())
    return;
  std::erase(modal, this);
  SyncInput();
}

void TForm::SetVisible(bool v) {
  if (!v)
    LeaveModal();
  else if (Application != nullptr && Application->Minimized())
    // Asked for while the application is put away: the user wants the program back.
    Application->Restore();
  // If Restore has just shown this very form, the value is unchanged and this call does nothing.
  TWinControl::SetVisible(v);
}

void TForm::SetFormStyle(TFormStyle v) {
  if (form_style_ == v)
    return;
  form_style_ = v;
  Changed(platform::Prop::FormStyle);
}

void TForm::DoCreate() {
  if (!OnCreate)
    return;
  // The exception stops here, so the form stays in existence and CreateForm returns normally.
  try {
    OnCreate(this);
  } catch (...) {
    if (Application != nullptr)
      Application->HandleException(this);
  }
}

void TForm::BeforeDestruction() {
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      if (Application != nullptr)
        Application->HandleException(this);
    }
  }
  TWinControl::BeforeDestruction();
}

bool TForm::CloseQuery() {
  bool can_close = true;
  if (OnCloseQuery)
    OnCloseQuery(this, can_close);
  return can_close;
}

void TForm::Close() {
  if (!CloseQuery())
    return;
  if (modal_) {
    modal_result_ = mrCancel;
    Hide();
  } else if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    Hide();
  }
}

TModalResult TForm::ShowModal() {
  if (Visible() || modal_) {
    throw Exception("表示されているウィンドウをモーダルにすることはできません");
  }
  modal_ = true;
  modal_result_ = mrNone;
  // Ends the modal state on every way out, including an exception from Handle, Show or RunModal.
  struct ModalEnd {
    TForm* f;
    ~ModalEnd() {
      f->LeaveModal();
      f->modal_ = false;
    }
  } end{this};
  // Goes on the stack before Handle, so a peer made there already finds TakesInput true for an
  // enabled form.
  EnterModal();
  Handle();
  Show();
  platform::WidgetSet().RunModal(*this);
  if (Visible())
    Hide();
  // A form hidden without a result being set counts as cancelled: 0 (mrNone) becomes 2 (mrCancel).
  if (modal_result_ == mrNone)
    modal_result_ = mrCancel;
  return modal_result_;
}

void TForm::BringToFront() {
  Handle();
  platform::WidgetSet().BringToFront(*this);
}

TApplication::TApplication() : TComponent(nullptr) {
  Application = this;
  platform::SetApplicationEvents(this);
}

TApplication::~TApplication() {
  // Must run here, not in the base destructor: dying forms still use hidden_by_minimize_, and
  // errors from OnDestroy are reported through Application.
  DestroyComponents();
  icon_.reset();
  if (Application == this)
    Application = nullptr;
  if (platform::ApplicationEvents() == this)
    platform::SetApplicationEvents(nullptr);
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  platform::WidgetSet().SetApplicationTitle(title);
}

TIcon* TApplication::Icon() {
  if (icon_ == nullptr) {
    icon_ = std::make_unique<TIcon>();
    icon_->LoadFromResourceName("MAINICON", 32);
  }
  return icon_.get();
}

platform::NativeHandle TApplication::Handle() {
  return platform::WidgetSet().ApplicationHandle();
}

void TApplication::Run() {
  if (main_form_ != nullptr && !terminated_) {
    main_form_->Handle();
    if (platform::WidgetSet().StartMinimized()) {
      // Away before any form is shown (Windows gives the start-up show command to the first
      // window shown); the main form comes back with the application.
      Minimize();
      // Minimize collects visible forms only, and the main form has not been shown yet, so it is
      // added by hand for Restore to show.
      hidden_by_minimize_.push_back(main_form_);
    } else {
      main_form_->Show();
    }
  }
  // Terminate may have been called already, for instance from an OnCreate handler; then the loop
  // is not entered.
  if (!terminated_)
    platform::WidgetSet().RunMessageLoop();
}

void TApplication::Minimize() {
  if (minimized_)
    return;
  minimized_ = true;
  // The forms leave the screen with the application; their Visible says so, so that whatever
  // shows one of them again (the tray icon's click) brings the program back.
  for (TForm* form : TForm::AllForms()) {
    if (form->Visible() && form->HandleAllocated()) {
      hidden_by_minimize_.push_back(form);
      form->Hide();
    }
  }
  platform::WidgetSet().MinimizeApplication();
}

void TApplication::Restore() {
  if (!minimized_)
    return;
  // Cleared before any form is shown, because Show calls Restore again while the application
  // counts as minimised.
  minimized_ = false;
  platform::WidgetSet().RestoreApplication();
  // Empties the member first, so a Minimize during the loop collects into a fresh list.
  const std::vector<TForm*> forms = std::exchange(hidden_by_minimize_, {});
  for (TForm* form : forms)
    form->Show();
}

void TApplication::CloseRequested() {
  if (main_form_ != nullptr)
    main_form_->Close();
}

bool TApplication::RestoreRequested() {
  if (!minimized_)
    return false;
  Restore();
  return true;
}

bool TApplication::QueryEndSession() {
  std::vector<TForm*> forms;
  if (main_form_ != nullptr)
    forms.push_back(main_form_);
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* form = dynamic_cast<TForm*>(Components(i));
    if (form != nullptr && form != main_form_)
      forms.push_back(form);
  }
  for (TForm* form : forms) {
    // Starts as a refusal: if CloseQuery raises, GuardEvent reports the error and the value stays
    // false.
    bool can_close = false;
    GuardEvent(form, [&] { can_close = form->CloseQuery(); });
    if (!can_close)
      return false;
  }
  return true;
}

bool TApplication::EndSession() {
  // Once terminated, agrees without asking the forms a second time.
  if (terminated_)
    return true;
  if (!QueryEndSession())
    return false;
  Terminate();
  return true;
}

void TApplication::Terminate() {
  if (terminated_)
    return;
  terminated_ = true;
  platform::WidgetSet().QuitMessageLoop();
}

void TApplication::ProcessMessages() {
  platform::WidgetSet().ProcessMessages();
}

std::string TApplication::ErrorReportText(const std::string& message) {
  // "Disk full" gains a full stop, while "Done." and "Done!" stay as they are, since "!" has a
  // lower code than ".". The cast matters where char is signed: the last byte of a Japanese
  // message is above 127 and would otherwise compare as negative, leaving the full stop out.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
    return message + ".";
  return message;
}

void TApplication::ShowException(const std::string& message) {
  platform::WidgetSet().ShowErrorBox(title_, ErrorReportText(message));
}

void TApplication::HandleException(TObject*) {
  try {
    // Rethrows the exception being handled to find out its type; with none in progress, this would
    // end the process through std::terminate.
    throw;
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown error");
  }
}
