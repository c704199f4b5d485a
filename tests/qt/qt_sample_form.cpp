// A look at the Qt backend on a real desktop: a window laid out like the monitor window (gauge,
// hide button, always-on-top box, the button outside the client area) and a screen-centred
// text window, both off the task bar. Not a test: run it under Xvfb + openbox, look at a
// screenshot, inspect the windows with xprop. Ends by itself after the seconds given (30).
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/system_services.h"
#include "formats/image_decode.h"
#include "os/resources.h"
#include "vcl/AnalogMeter.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/desktop.h"

// An argument that is not a number becomes 0 through atoi, so the run then ends on an early pass
// of the event loop, before the text window's 500 ms timer fires.
int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  // Declared outside the inner block so that the application and its forms are gone before the
  // services they run on.
  platform::SystemServices services(nullptr);
  {
    TApplication app;
    app.SetTitle("Varnok");
    TForm* main = nullptr;
    // As in the VCL, the first form created becomes the main form, so this call must come before
    // the one for the text window.
    app.CreateForm(main);
    main->SetCaption("Varnok");
    main->SetClientWidth(100);
    main->SetClientHeight(65);
    main->SetLeft(200);
    main->SetTop(150);

    auto* button = new TButton(main);
    button->SetParent(main);
    // The left edge at 344 is far beyond the client width of 100, so the button exists but cannot
    // be seen.
    button->SetBounds(344, 24, 75, 25);
    button->SetCaption("Button1");
    button->SetTabOrder(0);
    auto* meter = new TAnalogMeter(main);
    meter->SetParent(main);
    meter->SetBounds(0, 0, 100, 65);
    meter->SetMax(100);
    meter->SetAngularRange(180);
    meter->SetTickCount(6);
    meter->SetTickDigits(0);
    meter->SetTickColor(clNavy);
    meter->SetLowZone(30);
    meter->SetLowZoneValue(30);
    meter->SetHighZone(70);
    meter->SetHighZoneValue(70);
    meter->SetLowZoneColor(clAqua);
    meter->SetOKZoneColor(clLime);
    meter->SetHighZoneColor(clRed);
    meter->SetTransparentZones(false);
    meter->SetKnobSize(10);
    meter->SetNeedleWidth(2);
    meter->SetValueDigits(0);
    meter->SetValueVertAdj(-20);
    meter->SetShowBackground(false);
    meter->SetShowTicksScale(true);
    meter->SetCaption("");
    // 38 lies between the zone limits 30 and 70, so the reading falls in the lime zone.
    meter->SetValue(38);
    // The meter covers the whole 100 by 65 client area; this button and the check box are created
    // after it so that they lie on top.
    auto* hide = new TBitBtn(main);
    hide->SetParent(main);
    hide->SetBounds(0, 0, 17, 17);
    hide->SetGlyph(*platform::DecodeBmp(platform::ResourceBytes("HIDEGLYPH")));
    // The bitmap is 32 by 16 pixels: two frames of 16, the normal look and then the disabled one.
    hide->SetNumGlyphs(2);
    hide->SetHint("非表示");
    hide->SetShowHint(true);
    hide->OnClick = [main](TObject*) { main->Hide(); };
    auto* on_top = new TCheckBox(main);
    on_top->SetParent(main);
    on_top->SetBounds(84, 0, 15, 17);
    on_top->SetHint("常に前面");
    on_top->SetShowHint(true);
    on_top->OnClick = [main, on_top](TObject*) {
      main->SetFormStyle(on_top->Checked() ? fsStayOnTop : fsNormal);
      std::printf("stay on top %d\n", on_top->Checked() ? 1 : 0);
      // Redirected output is block-buffered; flushing makes each switch visible while the program
      // still runs.
      std::fflush(stdout);
    };
    auto* menu = new TPopupMenu(main);
    auto* help = new TMenuItem(main);
    help->SetCaption("ヘルプ(&H)");
    auto* line = new TMenuItem(main);
    // A caption of a single dash makes the item a separator.
    line->SetCaption("-");
    auto* quit = new TMenuItem(main);
    quit->SetCaption("終了(&X)");
    quit->OnClick = [main](TObject*) { main->Close(); };
    menu->Add(help);
    menu->Add(line);
    menu->Add(quit);
    meter->SetPopupMenu(menu);

    TForm* about = nullptr;
    app.CreateForm(about);
    about->SetCaption("Varnok");
    about->SetClientWidth(566);
    about->SetClientHeight(409);
    about->SetPosition(poScreenCenter);
    TFont font;
    // A negative height measures the characters without internal leading: 15 pixels, about 11
    // points at 96 dpi.
    font.Height = -15;
    about->SetFont(font);
    auto* memo = new TMemo(about);
    memo->SetParent(about);
    memo->SetAlign(alClient);
    memo->SetScrollBars(ssVertical);
    memo->SetLines({"Varnok V2.1", "",
                    "S.M.A.R.T.を利用してハードディスクの温度を測定表示するソフトです。", "",
                    "タスクトレイアイコンの色は0℃～30℃が水色、31℃～70℃が緑色、71℃～100℃",
                    "が赤色です。", "\u3000１分ごとに大きさを訂正するようにした"});
    help->OnClick = [about](TObject*) { about->ShowModal(); };

    const platform::NativeHandle owner = app.Handle();
    auto& d = platform::Desktop();
    // The bit is added to the styles already set, and before Run, so both windows carry it from
    // their first showing.
    d.SetWindowLongA(owner, platform::kGwlExStyle,
                     d.GetWindowLongA(owner, platform::kGwlExStyle) | platform::kWsExToolWindow);

    QTimer::singleShot(500, [about] {
      about->Handle();
      about->Show();
    });
    QTimer::singleShot(seconds * 1000, [&app] { app.Terminate(); });
    app.Run();
    // Read before DestroyForms, while the pointer is still valid; comparing with 200,150 shows
    // whether the window was moved.
    std::printf("main at %d,%d\n", main->Left(), main->Top());
    app.DestroyForms();
  }
  return 0;
}
