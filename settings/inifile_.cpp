#include "inifile_.h"

#include <memory>
#include <string>

#include "IniFiles.h"
#include "SysUtils.h"
#include "Unit1.h"

bool StayOnTop = false;

namespace {

// Beside the executable, same base name: the only place the settings are ever looked for.
std::unique_ptr<TIniFile> OpenSettings() {
  return std::make_unique<TIniFile>(ChangeFileExt(ParamStr(0), ".ini"));
}

}  // namespace

void LoadSettings() {
  const auto ini = OpenSettings();
  // Applied as stored, even off every screen: negative places are real on several monitors.
  Form1->SetTop(ini->ReadInteger("mainform", "top", 0));
  Form1->SetLeft(ini->ReadInteger("mainform", "left", 0));
  StayOnTop = ini->ReadBool("formmein", "stay", false);
  // A change of the box runs the window's own handler, which sets the same style and flag;
  // setting them here as well covers a box that already showed the stored state.
  if (StayOnTop) {
    Form1->CheckBox1->SetChecked(true);
    Form1->SetFormStyle(fsStayOnTop);
  } else {
    Form1->CheckBox1->SetChecked(false);
    Form1->SetFormStyle(fsNormal);
  }
}

void SaveSettings() {
  const auto ini = OpenSettings();
  // Each write raises on failure, so a failed key leaves the ones after it unwritten.
  ini->WriteInteger("mainform", "top", Form1->Top());
  ini->WriteInteger("mainform", "left", Form1->Left());
  ini->WriteBool("formmein", "stay", StayOnTop);
}
