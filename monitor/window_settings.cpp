#include "monitor/window_settings.h"

#include "monitor/Unit1.h"
#include "settings/inifile_.h"

void LoadSettings() {
  const TWindowSettings stored = ReadWindowSettings();
  // Applied as stored, even off every screen: negative places are real on several monitors.
  Form1->SetTop(stored.Top);
  Form1->SetLeft(stored.Left);
  StayOnTop = stored.Stay;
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
  WriteWindowSettings({.Top = Form1->Top(), .Left = Form1->Left(), .Stay = StayOnTop});
}
