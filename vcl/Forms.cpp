#include "vcl/Forms.h"

#include "formats/image_decode.h"
#include "os/desktop.h"
#include "os/resources.h"

TApplication* Application = nullptr;

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  StoreVisible(false);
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
  struct ModalEnd {
    TForm* f;
    ~ModalEnd() { f->modal_ = false; }
  } end{this};
  Handle();
  Show();
  platform::WidgetSet().RunModal(*this);
  if (Visible())
    Hide();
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
}

TApplication::~TApplication() {
  DestroyComponents();
  icon_.reset();
  if (Application == this)
    Application = nullptr;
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
    main_form_->Show();
  }
  if (!terminated_)
    platform::WidgetSet().RunMessageLoop();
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
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
    return message + ".";
  return message;
}

void TApplication::ShowException(const std::string& message) {
  platform::WidgetSet().ShowErrorBox(title_, ErrorReportText(message));
}

void TApplication::HandleException(TObject*) {
  try {
    throw;
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown error");
  }
}
