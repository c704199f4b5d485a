// The monitor window: the gauge, the hide button, the always-on-top box, the minute timer,
// the popup menu, the tray images and the tray icon.
#pragma once

#include "monitor/alerts.h"
#include "monitor/reading_state.h"
#include "tray/TaskTrayMini.h"
#include "vcl/AnalogMeter.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TButton* Button1;
  TAnalogMeter* AnalogMeter1;
  TBitBtn* BitBtn1;
  TCheckBox* CheckBox1;
  TTimer* Timer1;
  TPopupMenu* PopupMenu1;
  TMenuItem* popHelp;
  TMenuItem* N1;
  TMenuItem* popSyuryo;
  TImageList* ImageList1;
  TTaskTrayMini* TaskTrayMini1;
  /// The hot and failing warnings, fed by every refresh.
  TAlerts Alerts1;

  void FormCreate(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void Button1Click(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
  void CheckBox1Click(TObject* Sender);
  void popHelpClick(TObject* Sender);
  void popSyuryoClick(TObject* Sender);
  void TaskTrayMini1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormDestroy(TObject* Sender);

  /// One temperature refresh: drive 0's attribute 194 to the gauge and the tray.
  void ondokenti(TObject* Sender);

 private:
  /// A refresh without a current reading: the tip says why, the tray shows no colour for it.
  void ShowWithoutCurrentReading(const ReadingDisplay& display);

  ReadingState reading_;  // what the latest refresh left on show
};

extern TForm1* Form1;
