#include "monitor/Unit1.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include "about/Vajon_.h"
#include "formats/image_decode.h"
#include "monitor/temperature.h"
#include "monitor/window_settings.h"
#include "os/resources.h"
#include "settings/inifile_.h"
#include "smart/USmart.h"
#include "smart/drive_temperature.h"

TForm1* Form1 = nullptr;

namespace {

platform::ArgbImage PictureResource(const char* name, bool icon, int size = 16) {
  auto bytes = platform::ResourceBytes(name);
  auto image = icon ? platform::DecodeIco(bytes, size) : platform::DecodeBmp(bytes);
  if (!image)
    throw Exception(std::string("Resource ") + name + " is damaged");
  return *image;
}

}  // namespace

// The window's layout: what a stored form description would create, in the same order, so
// that stacking (later above earlier) and the tab order come out as designed.
TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Varnok");
  SetBorderStyle(bsDialog);
  SetColor(clBtnFace);
  TFont font;  // "ＭＳ Ｐゴシック", 12 px, Shift-JIS
  SetFont(font);
  SetClientWidth(100);
  SetClientHeight(65);

  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(344, 24, 75, 25);
  Button1->SetCaption("Button1");
  Button1->SetTabOrder(0);
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };

  AnalogMeter1 = new TAnalogMeter(this);
  AnalogMeter1->SetName("AnalogMeter1");
  AnalogMeter1->SetParent(this);
  AnalogMeter1->SetBounds(0, 0, 100, 65);
  AnalogMeter1->SetMax(100);
  AnalogMeter1->SetAngularRange(180);
  AnalogMeter1->SetTickCount(6);
  AnalogMeter1->SetTickDigits(0);
  AnalogMeter1->SetTickColor(clNavy);
  AnalogMeter1->SetLowZone(kCoolBelow);
  AnalogMeter1->SetLowZoneValue(kCoolBelow);
  AnalogMeter1->SetHighZone(kHotFrom);
  AnalogMeter1->SetHighZoneValue(kHotFrom);
  AnalogMeter1->SetLowZoneColor(clAqua);
  AnalogMeter1->SetOKZoneColor(clLime);
  AnalogMeter1->SetHighZoneColor(clRed);
  AnalogMeter1->SetTransparentZones(false);
  AnalogMeter1->SetKnobSize(10);
  AnalogMeter1->SetNeedleWidth(2);
  AnalogMeter1->SetValueDigits(0);
  AnalogMeter1->SetValueVertAdj(-20);
  AnalogMeter1->SetShowBackground(false);
  AnalogMeter1->SetColor(clBtnFace);
  AnalogMeter1->SetTabOrder(1);

  BitBtn1 = new TBitBtn(this);
  BitBtn1->SetName("BitBtn1");
  BitBtn1->SetParent(this);
  BitBtn1->SetBounds(0, 0, 17, 17);
  BitBtn1->SetGlyph(PictureResource("HIDEGLYPH", false));
  BitBtn1->SetNumGlyphs(2);
  BitBtn1->SetHint("非表示");
  BitBtn1->SetShowHint(true);
  BitBtn1->SetTabOrder(2);
  BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };

  CheckBox1 = new TCheckBox(this);
  CheckBox1->SetName("CheckBox1");
  CheckBox1->SetParent(this);
  CheckBox1->SetBounds(84, 0, 15, 17);
  CheckBox1->SetHint("常に前面");
  CheckBox1->SetShowHint(true);
  CheckBox1->SetTabOrder(3);
  CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };

  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetInterval(60000);
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  popHelp = new TMenuItem(this);
  popHelp->SetName("popHelp");
  popHelp->SetCaption("ヘルプ(&H)");
  popHelp->OnClick = [this](TObject* s) { popHelpClick(s); };
  N1 = new TMenuItem(this);
  N1->SetName("N1");
  N1->SetCaption("-");
  popSyuryo = new TMenuItem(this);
  popSyuryo->SetName("popSyuryo");
  popSyuryo->SetCaption("終了(&X)");
  popSyuryo->OnClick = [this](TObject* s) { popSyuryoClick(s); };
  PopupMenu1->Add(popHelp);
  PopupMenu1->Add(N1);
  PopupMenu1->Add(popSyuryo);
  AnalogMeter1->SetPopupMenu(PopupMenu1);

  ImageList1 = new TImageList(this);
  ImageList1->SetName("ImageList1");
  ImageList1->SetSize(16, 16);
  for (const TrayPicture& picture : kTrayPictures)
    ImageList1->Add(PictureResource(picture.resource, true));

  TaskTrayMini1 = new TTaskTrayMini(this);
  TaskTrayMini1->SetName("TaskTrayMini1");
  TaskTrayMini1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    TaskTrayMini1MouseUp(s, b, sh, x, y);
  };
  TaskTrayMini1->SetPopupMenuR(PopupMenu1);
  TaskTrayMini1->SetEnableMouseUp(true);
  TaskTrayMini1->SetEnableMouseDown(true);
  TaskTrayMini1->SetEnableMMouseUp(true);
  TaskTrayMini1->SetEnableMMouseDown(true);
  // A click on a warning shows the window with the reading it is about.
  TaskTrayMini1->OnBalloonClick = [this](TObject*) { SetVisible(true); };

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnCloseQuery = [this](TObject* s, bool& can_close) { FormCloseQuery(s, can_close); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

void TForm1::FormCreate(TObject*) {
  SetClientWidth(100);
  SetClientHeight(65);
  LoadSettings();
  Alerts1.SetSwitches(ReadAlertSettings());
  AnalogMeter1->SetShowTicksScale(true);
  AnalogMeter1->SetCaption("");
  TaskTrayMini1->SetIcon(0, Application->Icon(), "Varnok");
  ondokenti(this);
}

void TForm1::ondokenti(TObject*) {
  TZibSmartArray list;  // this run's own list, released on every path
  platform::AnswerReport report;
  ReadSmartAttributes(0, list, report);
  Alerts1.Judge(RefreshHealth(list, report));
  const ReadingStep step =
      NextReading(reading_, OutcomeOf(list, report), LocalClockNow(), Application->Title());
  reading_ = step.state;
  if (!step.display.current) {
    ShowWithoutCurrentReading(step.display);
    return;
  }
  std::optional<float> shown;
  // 194, else 190 (many SATA SSDs give only the airflow temperature, with the same first raw
  // byte); every element with that identifier is shown in turn, so the last one stays.
  const std::uint8_t temperature_id = TemperatureAttributeId(list);
  for (const TSmartAttribute& attribute : list) {
    if (attribute.Id != temperature_id)
      continue;
    // The gauge limits what it is given; class and tip follow what it kept, not the raw byte.
    AnalogMeter1->SetValue(static_cast<float>(attribute.RawData[0]));
    auto icon = std::make_unique<TIcon>();
    const float t = AnalogMeter1->Value();
    ImageList1->GetIcon(TrayImageIndex(ClassifyTemperature(t)), icon.get());
    TaskTrayMini1->SetIcon(1, icon.get(), TemperatureTip(t) + Alerts1.TipNote());
    shown = t;
  }
  for (const TAlert& alert : Alerts1.Take(shown))
    TaskTrayMini1->ShowBalloon(alert.Title, alert.Text);
}

void TForm1::ShowWithoutCurrentReading(const ReadingDisplay& display) {
  if (display.gauge)
    AnalogMeter1->SetValue(*display.gauge);
  // The picture it would show, grey: a coloured disc always means a temperature read just now.
  auto icon = std::make_unique<TIcon>();
  icon->Assign(GreyedPicture(display.picture ? ImageList1->Image(TrayImageIndex(*display.picture))
                                             : PictureResource("MAINICON", true, 32)));
  TaskTrayMini1->SetIcon(1, icon.get(), display.tip);
}

void TForm1::Timer1Timer(TObject*) {
  SetClientWidth(100);
  SetClientHeight(65);
  try {
    ondokenti(this);
  } catch (...) {
    // The minute refresh never bothers the user; the next tick tries again.
  }
}

void TForm1::Button1Click(TObject*) {
  ondokenti(this);
}

void TForm1::BitBtn1Click(TObject*) {
  SetVisible(false);
}

void TForm1::CheckBox1Click(TObject*) {
  if (CheckBox1->Checked()) {
    SetFormStyle(fsStayOnTop);
    StayOnTop = true;
  } else {
    SetFormStyle(fsNormal);
    StayOnTop = false;
  }
}

void TForm1::popHelpClick(TObject*) {
  // The tray menu stays usable while the about window is up; asking again brings it forward.
  if (Formvajon->Visible()) {
    Formvajon->BringToFront();
    return;
  }
  Formvajon->ShowModal();
}

void TForm1::popSyuryoClick(TObject*) {
  Close();
}

void TForm1::TaskTrayMini1MouseUp(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button == mbLeft)
    SetVisible(!Visible());
}

void TForm1::FormCloseQuery(TObject*, bool& CanClose) {
  SaveSettings();
  CanClose = true;
}

void TForm1::FormDestroy(TObject*) {
  TaskTrayMini1->SetIcon(2, Application->Icon(), "Varnok");
}
