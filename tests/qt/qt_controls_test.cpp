// Control peers on the Qt backend: what they show and how the user's actions come back.
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "tests/qt/qt_test_support.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace {

using qt_test::QtBackend;

class Filled : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Read afresh at each Paint. Assigning it shows nothing by itself; an Invalidate has to follow.
  TColor fill = clRed;
  int paints = 0;

 protected:
  void Paint(TCanvas& canvas) override {
    ++paints;
    canvas.Brush.Color = fill;
    // The rectangle is in the control's own coordinates, so it starts at 0, 0 wherever the control
    // sits in its parent.
    canvas.FillRect({0, 0, Width(), Height()});
  }
};

// The button starts at x = 344 in a form 100 wide, so it can never be seen, yet as the first tab
// stop it must get the focus and the keys. A peer that skipped controls outside the client area
// would give the focus to one of the others.
TEST_F(QtBackend, FirstTabStopTakesTheFocusAndAnswersEnterAndSpace) {
  TForm* form = NewForm(100, 65);
  // Laid out as the monitor window is: the button first in tab order, outside the client area,
  // a painted control over the whole area and a check box above it.
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(344, 24, 75, 25);
  button->SetCaption("Button1");
  button->SetTabOrder(0);
  auto* painted = new Filled(form);
  painted->SetParent(form);
  painted->SetBounds(0, 0, 100, 65);
  painted->SetTabOrder(1);
  auto* check = new TCheckBox(form);
  check->SetParent(form);
  check->SetBounds(84, 0, 15, 17);
  check->SetTabOrder(2);
  int clicks = 0;
  button->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, button);
    ++clicks;
  };
  form->Show();
  QWidget* w = WidgetOf(*form);
  auto* qbutton = WidgetOf<QPushButton>(*button);
  ASSERT_NE(qbutton, nullptr);
  EXPECT_EQ(qbutton->text(), "Button1");
  EXPECT_EQ(qbutton->geometry(), QRect(344, 24, 75, 25));
  // Qt reports no focus widget while none of its windows is active, so the next check means
  // something only after this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  EXPECT_EQ(QApplication::focusWidget(), qbutton);

  // Keys go to the window, as the user's would; the focus decides who gets them.
  int expected = 0;
  // Qt has separate codes for the main Return key and the keypad's Enter, so both are tried.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    QTest::keyClick(w->windowHandle(), key);
    // The expected count rises with each key: 1, 2, 3, and 4 for the mouse click below. A key that
    // clicks twice or not at all fails at its own turn.
    EXPECT_EQ(clicks, ++expected) << "key " << key;
  }
  // Space would have ticked the box if the focus had been there.
  EXPECT_FALSE(check->Checked());
  // Sent straight to the widget, so it does not matter that the button lies outside the form's
  // area.
  QTest::mouseClick(qbutton, Qt::LeftButton);
  EXPECT_EQ(clicks, ++expected);
}

TEST_F(QtBackend, CheckBoxShowsTheComponentsStateAndClicksOnceEitherWay) {
  TForm* form = NewForm();
  auto* check = new TCheckBox(form);
  check->SetParent(form);
  check->SetBounds(84, 0, 15, 17);
  check->SetHint("常に前面");
  check->SetShowHint(true);
  std::vector<bool> seen;  // Checked as each OnClick saw it
  // Storing the state, not just a count, shows that Checked already has its new value when the
  // handler runs.
  check->OnClick = [&](TObject*) { seen.push_back(check->Checked()); };
  form->Show();
  auto* box = WidgetOf<QCheckBox>(*check);
  ASSERT_NE(box, nullptr);
  // No caption was set, so the box must stay bare.
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_EQ(box->toolTip(), QString::fromUtf8("常に前面"));

  check->SetChecked(true);  // the program's change: one click event, the box follows
  EXPECT_EQ(seen, std::vector<bool>{true});
  EXPECT_TRUE(box->isChecked());
  check->SetChecked(true);  // no change, no event
  EXPECT_EQ(seen.size(), 1u);

  // QCheckBox takes a click only inside the area its style makes clickable, so the point is given:
  // (7, 8) in this 15 × 17 box.
  QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());  // the user's click
  // One new entry only. The box has changed already when the component hears of it, and bringing
  // the two into line must not raise a second event.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(check->Checked());
  EXPECT_FALSE(box->isChecked());

  box->setFocus();
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(box->isChecked());
}

TEST_F(QtBackend, AnExceptionFromAUsersClickIsReportedAndTheBoxKeepsTheState) {
  TForm* form = NewForm();
  auto* check = new TCheckBox(form);
  check->SetParent(form);
  check->SetBounds(0, 0, 15, 17);
  check->OnClick = [](TObject*) { throw Exception("boom"); };
  form->Show();
  auto* box = WidgetOf<QCheckBox>(*check);
  // Must exist before the click: the error box opens inside mouseClick, which returns only once
  // the box has been closed.
  qt_test::BoxCloser closer;
  QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
  ASSERT_EQ(closer.boxes.size(), 1u);
  EXPECT_EQ(closer.boxes[0].title, "Varnok");
  // The report adds the full stop; the exception's own text has none.
  EXPECT_EQ(closer.boxes[0].text, "boom.");
  // The new state is in place before OnClick runs, so the throw does not take it back, and
  // component and box still agree.
  EXPECT_TRUE(check->Checked());
  EXPECT_TRUE(box->isChecked());
}

// Pixels are stored row by row, 32 to a row, and the disabled frame begins 16 columns after the
// normal one. The mark's first pixel (6, 6) is at 6 * 32 + 6 = 198 in the normal frame and at 214
// in the disabled one.
platform::ArgbImage GlyphStrip() {
  // Two 16 × 16 frames on olive; a red mark in the normal frame, a grey one in the disabled.
  constexpr std::uint32_t olive = 0xFF808000, red = 0xFFFF0000, grey = 0xFF808080;
  // The vector needs parentheses here: braces would make a list of two values instead of 512 olive
  // pixels.
  platform::ArgbImage img{32, 16, std::vector<std::uint32_t>(std::size_t{32} * 16, olive)};
  for (std::size_t y = 6; y < 10; ++y) {
    for (std::size_t x = 6; x < 10; ++x) {
      img.pixels[y * 32 + x] = red;
      img.pixels[y * 32 + 16 + x] = grey;
    }
  }
  return img;
}

TEST_F(QtBackend, BitBtnShowsGlyphFramesWithTheCornerColourTransparent) {
  TForm* form = NewForm();
  auto* btn = new TBitBtn(form);
  btn->SetParent(form);
  // One pixel larger than a frame each way. Centring moves the glyph by one pixel at most, so
  // button pixel (8, 8) is still inside the mark, which covers 6 to 9.
  btn->SetBounds(0, 0, 17, 17);
  btn->SetNumGlyphs(2);
  btn->SetGlyph(GlyphStrip());
  btn->SetHint("非表示");
  btn->SetShowHint(true);
  int clicks = 0;
  btn->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  QWidget* w = WidgetOf(*btn);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->toolTip(), QString::fromUtf8("非表示"));

  // Taken from the widget's palette, so the checks hold under whatever colours the style brings.
  const QColor face = w->palette().color(QPalette::Button);
  QImage normal = w->grab().toImage();
  EXPECT_EQ(normal.pixelColor(8, 8), QColor(0xFF, 0, 0));
  EXPECT_EQ(normal.pixelColor(2, 2), face);  // olive is see-through
  EXPECT_EQ(normal.pixelColor(14, 3), face);

  btn->SetEnabled(false);
  QImage disabled = w->grab().toImage();
  EXPECT_EQ(disabled.pixelColor(8, 8), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(disabled.pixelColor(2, 2), face);

  btn->SetEnabled(true);
  QTest::mouseClick(w, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  btn->SetShowHint(false);
  EXPECT_TRUE(w->toolTip().isEmpty());
}

TEST_F(QtBackend, MemoRoundTripsLinesBothWays) {
  using Lines = std::vector<std::string>;
  // The awkward cases are no lines at all, an empty line in the middle ("a\n\nb") and an empty
  // last line, which shows only as a trailing line break.
  const Lines cases[] = {
      {},
      {"Varnok V2.1"},
      {"a", "", "b"},
      {"\u3000１分ごとに大きさを訂正するようにした"},
      {"ends with an empty line", ""},
  };
  TForm* form = NewForm(566, 409);
  auto* memo = new TMemo(form);
  memo->SetParent(form);
  memo->SetAlign(alClient);
  memo->SetScrollBars(ssVertical);
  form->Show();
  auto* edit = WidgetOf<QPlainTextEdit>(*memo);
  ASSERT_NE(edit, nullptr);
  for (const Lines& lines : cases) {
    // front() on an empty vector is undefined, hence the check.
    SCOPED_TRACE(lines.empty() ? std::string("(none)") : lines.front());
    // All cases share one memo, so from the second on this also replaces text the user has typed.
    memo->SetLines(lines);
    QString joined;
    for (std::size_t i = 0; i < lines.size(); ++i)
      joined += (i > 0 ? "\n" : "") + QString::fromStdString(lines[i]);
    EXPECT_EQ(edit->toPlainText(), joined);
    // An editor without text looks the same for {} and {""}. The component must keep the list it
    // was given and not read it back from the editor.
    EXPECT_EQ(memo->Lines(), lines);  // showing them changes nothing

    // The user types at the end; the component's lines follow.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, "x");
    // Typing needs a line to type on, so {} becomes {"x"}. In the last case the x lands on the
    // empty last line.
    Lines typed = lines.empty() ? Lines{""} : lines;
    typed.back() += "x";
    EXPECT_EQ(memo->Lines(), typed);
  }
}

TEST_F(QtBackend, MemoFillsItsParentWrapsAndScrollsVertically) {
  TForm* form = NewForm(566, 409);
  auto* memo = new TMemo(form);
  memo->SetParent(form);
  memo->SetAlign(alClient);
  memo->SetScrollBars(ssVertical);
  memo->SetWordWrap(true);
  memo->SetLines({"line"});
  form->Show();
  auto* edit = WidgetOf<QPlainTextEdit>(*memo);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->geometry(), QRect(0, 0, 566, 409));
  EXPECT_EQ(memo->Width(), 566);
  EXPECT_EQ(memo->Height(), 409);
  EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
  // The only control takes the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(*form)));
  EXPECT_EQ(QApplication::focusWidget(), edit);

  form->SetClientWidth(300);
  // The new size may reach the editor only through the event loop, so it is waited for. The height
  // must stay 409.
  EXPECT_TRUE(QTest::qWaitFor([&] { return edit->geometry() == QRect(0, 0, 300, 409); }));
  EXPECT_EQ(memo->Width(), 300);
}

TEST_F(QtBackend, PaintedControlDrawsThroughTheCanvasAndAsksForItsMenu) {
  TForm* form = NewForm();
  auto* painted = new Filled(form);
  painted->SetParent(form);
  painted->SetBounds(0, 0, 100, 65);
  auto* menu = new TPopupMenu(form);
  painted->SetPopupMenu(menu);
  form->Show();
  QWidget* w = WidgetOf(*painted);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->grab().toImage().pixelColor(50, 30), QColor(0xFF, 0, 0));
  painted->fill = clLime;
  // Taken after the first grab, because grab paints too. The wait below comes before the second
  // grab, so only Invalidate can have raised the count.
  const int before = painted->paints;
  painted->Invalidate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return painted->paints > before; }));
  EXPECT_EQ(w->grab().toImage().pixelColor(50, 30), QColor(0, 0xFF, 0));

  // A right click asks for the context menu at the pointer's screen position.
  auto* item = new TMenuItem(form);
  item->SetCaption("ヘルプ(&H)");
  // Added after the menu was attached to the control; the showing must still include it.
  menu->Add(item);
  QPoint shown_at;
  // Set up before the event is sent, since sendEvent does not return until the menu has closed.
  // The Escape key closes it without choosing anything.
  qt_test::WhenReady escape([] { return QApplication::activePopupWidget() != nullptr; },
                            [&] {
                              QWidget* popup = QApplication::activePopupWidget();
                              shown_at = popup->pos();
                              QTest::keyClick(popup, Qt::Key_Escape);
                            });
  // The local and the screen point differ on purpose: a menu opened at (10, 10) would show that
  // the wrong one was used.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(110, 120));
  QApplication::sendEvent(w, &event);
  EXPECT_EQ(shown_at, QPoint(110, 120));
}

}  // namespace
