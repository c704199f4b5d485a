// How the notification area learns the tray menu on a StatusNotifierItem host: the right-release
// handler runs with its popup only noted, and nothing else may run meanwhile. An event handled
// inside the probe would have its own popup taken for the tray's menu and its foreground request
// dropped, and both would be lost.
#include <QTimer>

#include "tests/qt/qt_test_support.h"
#include "vcl/Menus.h"
#include "vcl/desktop.h"
#include "vcl/services.h"

namespace {

using qt_test::QtBackend;

TEST_F(QtBackend, ProbingTheTrayMenuPumpsNothingAndLosesNoRequest) {
  TForm* form = NewForm();
  form->Show();
  auto* menu = new TPopupMenu(form);
  // Waiting before the probe starts: a request of its own, to be carried out as usual.
  bool ran = false;
  bool ran_while_probing = false;
  bool brought_forward = false;
  QTimer::singleShot(0, [&] {
    ran = true;
    ran_while_probing = qt_->Probing();
    brought_forward = platform::Desktop().SetForegroundWindow(form->Handle());
  });
  TPopupMenu* learnt = qt_->ProbePopupMenu([&] {
    // What the tray's right-release handler does: foreground, popup, pump.
    EXPECT_FALSE(platform::Desktop().SetForegroundWindow(form->Handle()));
    menu->Popup(5, 5);
    Application->ProcessMessages();
  });
  EXPECT_EQ(learnt, menu);
  EXPECT_FALSE(ran) << "an event was handled inside the probe";
  for (int i = 0; i < 20 && !ran; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(ran_while_probing);
  EXPECT_TRUE(brought_forward) << "the request after the probe was refused";
}

}  // namespace
