#include "app/startup.h"

#include "about/Vajon_.h"
#include "monitor/Unit1.h"
#include "vcl/Forms.h"
#include "vcl/desktop.h"

int RunProgram() {
  TApplication app;
  Application->Initialize();
  Application->SetTitle("Varnok");
  Application->CreateForm(Form1);
  Application->CreateForm(Formvajon);
  // Every form is owned by the application window; as a tool window it keeps the whole
  // program off the task bar and out of the task switcher.
  const platform::NativeHandle owner = Application->Handle();
  platform::Desktop().SetWindowLongA(
      owner, platform::kGwlExStyle,
      platform::Desktop().GetWindowLongA(owner, platform::kGwlExStyle) | platform::kWsExToolWindow);
  Application->Run();
  Application->DestroyForms();
  Formvajon = nullptr;
  Form1 = nullptr;
  return 0;
}
