// The tray icon component and its callback window against recording fakes of the shell, the
// desktop and the user-interface backend.
#include "tray/TaskTrayMini.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Forms.h"

namespace {

using platform::NotifyIconBlock;
using Log = std::vector<std::string>;

// The backend and the desktop, each also writing into one shared log so that the order of
// cursor reading, foreground, events, menus and pumping can be checked as one sequence.
class RecordingUi : public fakes::HeadlessWidgetSet {
 public:
  explicit RecordingUi(Log& log) : log_(log) {}
  void ProcessMessages() override {
    // Logged before the base call, so this line stands ahead of whatever the queued work writes.
    log_.push_back("pump");
    HeadlessWidgetSet::ProcessMessages();
  }
  void TrackPopupMenu(TPopupMenu& menu, int x, int y) override {
    log_.push_back("menu " + menu.Name() + " @" + std::to_string(x) + "," + std::to_string(y));
    HeadlessWidgetSet::TrackPopupMenu(menu, x, y);
  }

 private:
  Log& log_;
};

// Logs the foreground window by its control's name instead of its handle number, which is why it
// needs the RecordingUi to look the handle up. A handle without a live control is logged as "?".
class RecordingDesktop : public fakes::FakeDesktop {
 public:
  RecordingDesktop(Log& log, RecordingUi& ui) : log_(log), ui_(ui) {}
  bool GetCursorPos(TPoint& point) override {
    log_.push_back("cursor");
    return FakeDesktop::GetCursorPos(point);
  }
  bool SetForegroundWindow(platform::NativeHandle window) override {
    TWinControl* control = ui_.FindControl(window);
    log_.push_back("foreground " + (control != nullptr ? control->Name() : std::string("?")));
    return FakeDesktop::SetForegroundWindow(window);
  }

 private:
  Log& log_;
  RecordingUi& ui_;
};

// Gives a test a started tray unit and an application on top of the fakes. The order matters both
// ways: the services must be in force before the unit and the application use them, and the
// application must be gone before the unit ends and the services are withdrawn.
class TrayTest : public testing::Test {
 protected:
  void SetUp() override {
    scope.emplace(platform::Services{.widget_set = &ui, .desktop = &desktop, .shell = &shell});
    TaskTrayMiniInitialize();
    app = std::make_unique<TApplication>();
  }
  void TearDown() override {
    app.reset();  // frees the forms and with them the components and the callback window
    // Freed components still blank their pairs in TrayIconList, so the list has to outlast the
    // application.
    TaskTrayMiniFinalize();
    scope.reset();
  }

  TForm* NewForm(const std::string& name) {
    auto* form = new TForm(app.get());
    form->SetName(name);
    return form;
  }
  TTaskTrayMini* NewTray(TComponent* owner, const std::string& name) {
    auto* tray = new TTaskTrayMini(owner);
    tray->SetName(name);
    return tray;
  }
  std::unique_ptr<TIcon> NewIcon() {
    auto icon = std::make_unique<TIcon>();
    // One opaque green pixel; the tests compare handles, not pictures.
    platform::ArgbImage image{1, 1, {0xFF00FF00u}};
    icon->Assign(image);
    return icon;
  }
  // Delivers a notification as the shell does, with the icon's id as the first parameter and the
  // mouse message as the second. Perform calls the window directly, so the dispatch has finished,
  // or its exception has surfaced, by the time this returns.
  std::intptr_t Notify(std::uintptr_t id, std::intptr_t mouse_message) {
    return CallbackWindow->Perform(TrayCallbackMessage, id, mouse_message);
  }

  // Declared ahead of ui and desktop, which keep references to it.
  Log log;
  RecordingUi ui{log};
  RecordingDesktop desktop{log, ui};
  fakes::FakeShell shell;
  std::optional<platform::ServicesScope> scope;
  std::unique_ptr<TApplication> app;
};

// ---------------------------------------------------------------------------------------------
// The notification block

// The block's first 24 bytes as the fakes number things: the icon is made first (handle
// 0x100), then SetIcon makes the form's window (0x101) and the callback window (0x102).
constexpr std::uint8_t kHead[24] = {
    0x58, 0x00, 0x00, 0x00,  // cbSize 88
    0x02, 0x01, 0x00, 0x00,  // hWnd: the callback window
    0x01, 0x00, 0x00, 0x00,  // uID 1
    0x07, 0x00, 0x00, 0x00,  // uFlags: message, icon, tip
    0x65, 0x04, 0x00, 0x00,  // uCallbackMessage 1125
    0x00, 0x01, 0x00, 0x00,  // hIcon
};

// Joins the 24 head bytes and the tip field that starts at byte 24, and leaves the rest of the 88
// bytes zero. Comparing a whole block with the result therefore also catches bytes left over
// behind the tip. tip_field may have at most 64 bytes.
NotifyIconBlock Golden(const std::uint8_t (&head)[24], const std::string& tip_field) {
  NotifyIconBlock block{};
  std::copy(std::begin(head), std::end(head), block.begin());
  std::copy(tip_field.begin(), tip_field.end(), block.begin() + 24);
  return block;
}

struct BlockCase {
  const char* name;
  // Passed to SetIcon: 0 adds the icon, 1 modifies it, 2 deletes it.
  std::uint8_t mode;
  std::string tip;
  std::uint32_t shell_message;
  std::string tip_field;  // the bytes expected in szTip up to and with the zero byte
};

// gtest finds this through argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << c.name;
}

class TraySetIconBlock : public TrayTest, public testing::WithParamInterface<BlockCase> {};

TEST_P(TraySetIconBlock, FillsTheWholeBlockInEveryMode) {
  const BlockCase& c = GetParam();
  auto icon = NewIcon();
  TForm* form = NewForm("form");
  TTaskTrayMini* tray = NewTray(form, "tray");
  // kHead has this handle built in, so a change in the order of creation stops the test here and
  // not in a hard-to-read block mismatch.
  ASSERT_EQ(icon->Handle(), 0x100u);

  tray->SetIcon(c.mode, icon.get(), c.tip);

  ASSERT_EQ(CallbackWindow->Handle(), 0x102u);
  ASSERT_EQ(shell.calls.size(), 1u);
  EXPECT_EQ(shell.calls[0].message, c.shell_message);
  // The mode shows in the message alone: even a delete carries all three flags, the icon and the
  // tip.
  EXPECT_EQ(shell.calls[0].block, Golden(kHead, c.tip_field));
  EXPECT_EQ(tray->IconData(), Golden(kHead, c.tip_field));
}

// The longest tip that fits, since 63 bytes and the zero byte fill the field's 64. With 'b'
// appended the tip is 64 bytes long, and the field must hold these 63 and a zero.
const std::string k63(63, 'a');
// The expected fields are built with an explicit length, because a std::string made from a bare
// literal would stop before the zero byte. "Varnok" has 6 characters, so its field is 7 bytes.
INSTANTIATE_TEST_SUITE_P(
    Modes, TraySetIconBlock,
    testing::Values(
        BlockCase{"AddVarnok", 0, "Varnok", platform::kNimAdd, std::string("Varnok\0", 7)},
        BlockCase{"ModifyDegrees", 1, "38\x81\x8E", platform::kNimModify,
                  std::string("\x33\x38\x81\x8E\x00", 5)},
        BlockCase{"DeleteVarnok", 2, "Varnok", platform::kNimDelete, std::string("Varnok\0", 7)},
        // The tip's own rules (63 bytes whole, a double-byte character split by the cut, an
        // empty tip) are tested with the block's layout in tests/formats.
        BlockCase{"TipOf64BytesLosesItsLastByte", 1, k63 + 'b', platform::kNimModify, k63 + '\0'}),
    [](const testing::TestParamInfo<BlockCase>& param_info) {
      // Becomes the last part of the test's name, as in
      // Modes/TraySetIconBlock.FillsTheWholeBlockInEveryMode/AddVarnok, so names must be unique
      // and hold only letters, digits and underscores.
      return std::string(param_info.param.name);
    });

TEST_F(TrayTest, OtherModesRefillTheBlockButMakeNoCall) {
  auto icon = NewIcon();
  TTaskTrayMini* tray = NewTray(NewForm("form"), "tray");
  // 3 is the first value past the known modes and 255 the largest the byte can hold.
  for (std::uint8_t mode : {3, 255}) {
    tray->SetIcon(mode, icon.get(), "38\x81\x8E");
    // The cast makes a failure print the mode as a number; a std::uint8_t would be printed as a
    // character.
    EXPECT_EQ(tray->IconData(), Golden(kHead, std::string("38\x81\x8E\0", 5))) << int(mode);
  }
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(TrayTest, AShortTipAfterALongOneLeavesNothingOfTheLongOneBehind) {
  auto icon = NewIcon();
  TTaskTrayMini* tray = NewTray(NewForm("form"), "tray");
  // Puts 'a' into bytes 24 to 86. The short tip then covers bytes 24 to 28 with its zero, so a
  // block that was not cleared would still show 'a' from byte 29 on.
  tray->SetIcon(0, icon.get(), k63);
  tray->SetIcon(1, icon.get(), "38\x81\x8E");
  EXPECT_EQ(shell.calls.back().block, Golden(kHead, std::string("38\x81\x8E\0", 5)));
}

TEST_F(TrayTest, TheIconIsTakenAtTheCallAndAMissingOneSendsNoHandle) {
  TTaskTrayMini* tray = NewTray(NewForm("form"), "tray");
  auto icon = NewIcon();
  // Read now, because the icon and its handle are gone by the time the blocks are checked.
  const std::uintptr_t handle = icon->Handle();
  tray->SetIcon(0, icon.get(), "Varnok");
  icon.reset();  // the caller may free its icon at once
  tray->SetIcon(1, nullptr, "Varnok");
  ASSERT_EQ(shell.calls.size(), 2u);
  EXPECT_EQ(shell.calls[0].block[20], static_cast<std::uint8_t>(handle));
  EXPECT_EQ(shell.calls[1].block[20], 0);
  // hIcon starts at byte 20 with its low byte first. The first icon's handle 0x100 has 0 in byte
  // 20 and 1 in byte 21, so a handle left from the first call would show here.
  EXPECT_EQ(shell.calls[1].block[21], 0);
}

TEST_F(TrayTest, AFailedCallChangesNothingAndTheNextCallProceeds) {
  auto icon = NewIcon();
  TTaskTrayMini* tray = NewTray(NewForm("form"), "tray");
  // The fake records a call before it answers, so the refused one is counted too.
  shell.answer = false;
  tray->SetIcon(0, icon.get(), "Varnok");
  shell.answer = true;
  tray->SetIcon(0, icon.get(), "Varnok");
  ASSERT_EQ(shell.calls.size(), 2u);
  // Equal blocks show that the refusal neither altered the stored data nor used up an identifier.
  EXPECT_EQ(shell.calls[0].block, shell.calls[1].block);
}

TEST_F(TrayTest, TheHandleSentStaysTheSameAcrossTheAlwaysOnTopSwitch) {
  auto icon = NewIcon();
  TForm* form = NewForm("form");
  TTaskTrayMini* tray = NewTray(form, "tray");
  tray->SetIcon(0, icon.get(), "Varnok");
  form->SetFormStyle(fsStayOnTop);
  tray->SetIcon(1, icon.get(), "38\x81\x8E");
  form->SetFormStyle(fsNormal);
  tray->SetIcon(2, icon.get(), "Varnok");
  ASSERT_EQ(shell.calls.size(), 3u);
  // Bytes 4 to 7 are hWnd, expected as 02 01 00 00 for handle 0x102. The backend does not reuse
  // handles, so a callback window remade by a style switch would appear here under another number,
  // and the shell would take the later calls to mean a different icon.
  for (const auto& call : shell.calls) {
    EXPECT_TRUE(std::equal(call.block.begin() + 4, call.block.begin() + 8, kHead + 4));
  }
}

// ---------------------------------------------------------------------------------------------
// Construction, identifiers, the callback window, unit start and end

TEST_F(TrayTest, ANewComponentHasItsDefaults) {
  TForm* form = NewForm("form");
  TTaskTrayMini* tray = NewTray(form, "tray");
  EXPECT_TRUE(tray->EnableMouseUp());
  EXPECT_TRUE(tray->EnableMouseDown());
  EXPECT_TRUE(tray->EnableMMouseUp());
  EXPECT_TRUE(tray->EnableMMouseDown());
  EXPECT_FALSE(tray->OnMouseUp || tray->OnMouseDown || tray->OnMMouseUp || tray->OnMMouseDown);
  EXPECT_EQ(tray->PopupMenuR(), nullptr);
  EXPECT_EQ(tray->Owner(), form);
  // Before the first SetIcon only size, id and callback message are set.
  NotifyIconBlock expected{};
  // The fields are little-endian: 0x58 is the size 88, byte 8 is the id 1, and bytes 16 and 17
  // give 0x65 + 0x04 * 256 = 101 + 1024 = 1125. The window, flags and icon stay zero until SetIcon
  // fills them.
  expected[0] = 0x58;
  expected[8] = 0x01;
  expected[16] = 0x65;
  expected[17] = 0x04;
  EXPECT_EQ(tray->IconData(), expected);
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(TrayTest, TheFirstComponentMakesTheCallbackWindowAndLaterOnesShareIt) {
  TForm* first = NewForm("first");
  TForm* second = NewForm("second");
  TTaskTrayMini* a = NewTray(first, "a");
  TMyCallback* window = CallbackWindow;
  ASSERT_NE(window, nullptr);
  // The first component's form both owns and parents the window, so the window's life ends with
  // that form even while components on other forms remain.
  EXPECT_EQ(window->Owner(), first);
  EXPECT_EQ(window->Parent(), first);
  EXPECT_EQ(window->Kind(), platform::ControlKind::Hidden);
  EXPECT_EQ(window->Left(), 0);
  EXPECT_EQ(window->Top(), 0);
  EXPECT_EQ(window->Width(), 0);
  EXPECT_EQ(window->Height(), 0);
  EXPECT_EQ(window->CurrentTray, nullptr);
  // Its native window is made on demand, not at construction.
  EXPECT_FALSE(window->HandleAllocated());
  EXPECT_FALSE(first->HandleAllocated());

  TTaskTrayMini* b = NewTray(second, "b");
  EXPECT_EQ(CallbackWindow, window);
  // The numbering runs across forms, because the shared window has nothing but the id to tell the
  // icons apart.
  EXPECT_EQ(a->IconID(), 1);
  EXPECT_EQ(b->IconID(), 2);
  EXPECT_EQ(second->ComponentCount(), 1);  // b only: no second window

  auto icon = NewIcon();
  b->SetIcon(0, icon.get(), "b");
  // Looks the block's handle up again to show that b, which sits on the second form, has its
  // notifications sent to the window on the first.
  EXPECT_EQ(ui.FindControl(GetNotifyField(shell.calls[0].block, platform::NotifyField::kHWnd)),
            window);
  EXPECT_TRUE(first->HandleAllocated());  // the parent's window comes first
}

TEST_F(TrayTest, IdentifiersKeepRisingPastADestroyedComponent) {
  TForm* form = NewForm("form");
  NewTray(form, "one");
  NewTray(form, "two");
  TTaskTrayMini* three = NewTray(form, "three");
  EXPECT_EQ(three->IconID(), 3);
  // Frees the newest component on purpose. If its pair were removed, the last text would be "2"
  // and the next component would get 3 again, so a late notification for the old icon could reach
  // the new component.
  three->Free();
  TTaskTrayMini* four = NewTray(form, "four");
  EXPECT_EQ(four->IconID(), 4);
  ASSERT_EQ(TrayIconList->size(), 4u);
  // The pair stays in its place with its text, and only the pointer is blanked.
  EXPECT_EQ((*TrayIconList)[2].first, "3");
  EXPECT_EQ((*TrayIconList)[2].second, nullptr);
  EXPECT_EQ((*TrayIconList)[3], (std::pair<std::string, TTaskTrayMini*>{"4", four}));
}

TEST_F(TrayTest, TheNextIdentifierIsReadFromTheLastPairsText) {
  TForm* form = NewForm("form");
  // Text and list length disagree here on purpose: the text gives 41 + 1 = 42, while counting the
  // pairs would give 2.
  TrayIconList->emplace_back("41", nullptr);
  EXPECT_EQ(NewTray(form, "tray")->IconID(), 42);
}

TEST_F(TrayTest, AComponentNeedsAWindowAsTheOwnerOfTheFirstCallbackWindow) {
  // A plain component has no window of its own and so cannot parent the callback window.
  TComponent* holder = new TComponent(app.get());
  EXPECT_THROW(new TTaskTrayMini(holder), Exception);
  EXPECT_EQ(CallbackWindow, nullptr);
  // The failed constructor must leave nothing behind, neither a window, nor a pair that would
  // shift later identifiers, nor a child in the owner's list.
  EXPECT_TRUE(TrayIconList->empty());
  EXPECT_EQ(holder->ComponentCount(), 0);
}

// Does without the TrayTest fixture, whose SetUp and TearDown would already make the calls under
// test.
TEST(TrayUnit, StartRegistersTheWindowClassAndEndRemovesIt) {
  fakes::FakePlatform fakes;
  TaskTrayMiniInitialize();
  EXPECT_EQ(CallbackWindow, nullptr);
  ASSERT_NE(TrayIconList, nullptr);
  EXPECT_TRUE(TrayIconList->empty());
  TComponentFactory factory = FindClass("TMyCallback");
  ASSERT_TRUE(factory);
  {
    // The inner block destroys the application, and with it the form and the window, before the
    // unit ends.
    TApplication app;
    auto* form = new TForm(&app);
    // Takes the route by which a window is made from its class name, without any tray component
    // involved.
    TComponent* made = factory(form);
    auto* window = dynamic_cast<TMyCallback*>(made);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Owner(), form);
    // A window read from a stored description is not the process's callback window.
    EXPECT_EQ(CallbackWindow, nullptr);
  }
  TaskTrayMiniFinalize();
  EXPECT_EQ(TrayIconList, nullptr);
  EXPECT_FALSE(FindClass("TMyCallback"));
}

// Uses no fixture either, because TrayTest starts the unit in SetUp. The form belongs to app, so
// it is freed although the component's constructor throws.
TEST(TrayUnit, AComponentCannotBeMadeBeforeTheUnitHasStarted) {
  fakes::FakePlatform fakes;
  TApplication app;
  EXPECT_THROW(new TTaskTrayMini(new TForm(&app)), Exception);
}

// ---------------------------------------------------------------------------------------------
// Notifications: one table for the whole dispatch

enum Handler : unsigned {
  kDown = 1,
  kUp = 2,
  kMDown = 4,
  kMUp = 8,
  // The menu has no Enable flag, so Equip ignores this bit in disabled; a row turns the menu off
  // by leaving the bit out of handlers.
  kMenu = 16,
  // The sum of the bits above: 1 + 2 + 4 + 8 + 16 = 31.
  kAll = 31,
};

// One message for the callback window, together with what the desktop reports as the cursor while
// it is handled.
struct Notification {
  std::uintptr_t id;
  std::intptr_t mouse_message;
  std::optional<TPoint> cursor;  // nullopt: the cursor cannot be read
};

struct DispatchCase {
  const char* name;
  unsigned handlers;  // assigned on tray "one" (id 1); tray "two" (id 2) always has all
  unsigned disabled;  // Enable flags set false on "one", same bits as the handlers
  std::vector<Notification> notifications;
  // The complete log in order, so an extra step fails a row just as a missing one does.
  Log expected;
};

void PrintTo(const DispatchCase& c, std::ostream* os) {
  *os << c.name;
}

class TrayDispatch : public TrayTest, public testing::WithParamInterface<DispatchCase> {
 protected:
  // Assigns the handlers whose bits are set and clears the Enable flags whose bits are set in
  // disabled. The two are independent, so a row can test a handler that is assigned but switched
  // off.
  void Equip(TTaskTrayMini* tray, unsigned handlers, unsigned disabled, TPopupMenu* menu) {
    // Makes a handler that remembers its own label. It writes label, sender, button, shift bits
    // and position, as in "down one b0 s8 @70,-5". In the VCL's numbering the left button is 0 and
    // the middle one 2, while s8 is bit 3 (ssLeft) and s32 is bit 5 (ssMiddle).
    const auto record = [this](const char* what) {
      return [this, what](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        auto* component = dynamic_cast<TComponent*>(sender);
        log.push_back(std::string(what) + " " + (component ? component->Name() : "?") + " b" +
                      std::to_string(button) + " s" + std::to_string(shift.Bits()) + " @" +
                      std::to_string(x) + "," + std::to_string(y));
      };
    };
    if (handlers & kDown)
      tray->OnMouseDown = record("down");
    if (handlers & kUp)
      tray->OnMouseUp = record("up");
    if (handlers & kMDown)
      tray->OnMMouseDown = record("mdown");
    if (handlers & kMUp)
      tray->OnMMouseUp = record("mup");
    if (handlers & kMenu)
      tray->SetPopupMenuR(menu);
    tray->SetEnableMouseDown(!(disabled & kDown));
    tray->SetEnableMouseUp(!(disabled & kUp));
    tray->SetEnableMMouseDown(!(disabled & kMDown));
    tray->SetEnableMMouseUp(!(disabled & kMUp));
  }
};

TEST_P(TrayDispatch, ActsExactlyAsTheTableSays) {
  const DispatchCase& c = GetParam();
  TForm* form_one = NewForm("formOne");
  TForm* form_two = NewForm("formTwo");
  auto* menu = new TPopupMenu(form_one);
  menu->SetName("menu");
  // The rows address trays by number, so "one" must be made before "two" to get id 1. It also
  // makes formOne the owner of the callback window, which must not affect the foreground form
  // chosen for "two".
  Equip(NewTray(form_one, "one"), c.handlers, c.disabled, menu);
  Equip(NewTray(form_two, "two"), kAll, 0, menu);

  // A known id makes its tray the current one, and an unknown id keeps whichever tray that was.
  // With {2, 512} and then {99, 514}, the mouse move selects "two" and raises nothing; 99 is not
  // found, so the release goes to "two" and brings formTwo forward.
  for (const Notification& n : c.notifications) {
    desktop.cursor_readable = n.cursor.has_value();
    // With an unreadable cursor the old value stays in the fake, but GetCursorPos returns false
    // without copying it.
    if (n.cursor)
      desktop.cursor = *n.cursor;
    // The result is 0 whether or not the notification led to anything.
    EXPECT_EQ(Notify(n.id, n.mouse_message), 0);
  }
  EXPECT_EQ(log, c.expected);
}

const TPoint kAt{70, -5};  // screen coordinates may be negative on a multi-monitor desktop
// For a current component the cursor is read before the message is judged, so even an ignored
// message leaves this entry. With no current component the log stays empty.
const Log kCursorOnly{"cursor"};

// The messages are the Windows mouse messages: 512 is a move, then press, release and double click
// follow as 513 to 515 for the left button, 516 to 518 for the right and 519 to 521 for the
// middle. A row that acts shows the same frame: cursor, owner form to the foreground, event or
// menu, pump. The foreground comes first because Windows closes a tray menu on a click elsewhere
// only if its owner is the foreground window.
INSTANTIATE_TEST_SUITE_P(
    Table, TrayDispatch,
    testing::Values(
        // The rows whose condition holds.
        DispatchCase{"LeftPress",
                     kAll,
                     0,
                     {{1, 513, kAt}},
                     {"cursor", "foreground formOne", "down one b0 s8 @70,-5", "pump"}},
        DispatchCase{"LeftRelease",
                     kAll,
                     0,
                     {{1, 514, kAt}},
                     {"cursor", "foreground formOne", "up one b0 s8 @70,-5", "pump"}},
        DispatchCase{"RightReleaseOpensTheMenu",
                     kAll,
                     0,
                     {{1, 517, kAt}},
                     {"cursor", "foreground formOne", "menu menu @70,-5", "pump"}},
        DispatchCase{"MiddlePress",
                     kAll,
                     0,
                     {{1, 519, kAt}},
                     {"cursor", "foreground formOne", "mdown one b2 s32 @70,-5", "pump"}},
        DispatchCase{"MiddleRelease",
                     kAll,
                     0,
                     {{1, 520, kAt}},
                     {"cursor", "foreground formOne", "mup one b2 s32 @70,-5", "pump"}},
        // Unassigned handlers, an empty menu, cleared Enable flags: nothing but the cursor.
        DispatchCase{"LeftPressUnassigned", kAll & ~kDown, 0, {{1, 513, kAt}}, kCursorOnly},
        DispatchCase{"LeftPressDisabled", kAll, kDown, {{1, 513, kAt}}, kCursorOnly},
        DispatchCase{"LeftReleaseUnassigned", kAll & ~kUp, 0, {{1, 514, kAt}}, kCursorOnly},
        DispatchCase{"LeftReleaseDisabled", kAll, kUp, {{1, 514, kAt}}, kCursorOnly},
        DispatchCase{"RightReleaseWithoutMenu", kAll & ~kMenu, 0, {{1, 517, kAt}}, kCursorOnly},
        DispatchCase{"MiddlePressUnassigned", kAll & ~kMDown, 0, {{1, 519, kAt}}, kCursorOnly},
        DispatchCase{"MiddlePressDisabled", kAll, kMDown, {{1, 519, kAt}}, kCursorOnly},
        DispatchCase{"MiddleReleaseUnassigned", kAll & ~kMUp, 0, {{1, 520, kAt}}, kCursorOnly},
        DispatchCase{"MiddleReleaseDisabled", kAll, kMUp, {{1, 520, kAt}}, kCursorOnly},
        // Every other mouse message, whatever is assigned.
        DispatchCase{"MouseMove", kAll, 0, {{1, 512, kAt}}, kCursorOnly},
        DispatchCase{"LeftDoubleClick", kAll, 0, {{1, 515, kAt}}, kCursorOnly},
        DispatchCase{"RightPress", kAll, 0, {{1, 516, kAt}}, kCursorOnly},
        DispatchCase{"RightDoubleClick", kAll, 0, {{1, 518, kAt}}, kCursorOnly},
        DispatchCase{"MiddleDoubleClick", kAll, 0, {{1, 521, kAt}}, kCursorOnly},
        DispatchCase{"NotAMouseMessage",
                     kAll,
                     0,
                     {{1, 0, kAt}, {1, 1125, kAt}, {1, -514, kAt}},
                     {"cursor", "cursor", "cursor"}},
        // Whole clicks as the shell reports them.
        DispatchCase{"LeftClickWithOnlyOnMouseUp",
                     kUp | kMenu,
                     0,
                     {{1, 513, kAt}, {1, 514, kAt}, {1, 515, kAt}, {1, 514, kAt}},
                     {"cursor", "cursor", "foreground formOne", "up one b0 s8 @70,-5", "pump",
                      "cursor", "cursor", "foreground formOne", "up one b0 s8 @70,-5", "pump"}},
        DispatchCase{"RightClick",
                     kAll,
                     0,
                     {{1, 516, kAt}, {1, 517, kAt}},
                     {"cursor", "cursor", "foreground formOne", "menu menu @70,-5", "pump"}},
        DispatchCase{"MiddleClick",
                     kAll,
                     0,
                     {{1, 519, kAt}, {1, 520, kAt}},
                     {"cursor", "foreground formOne", "mdown one b2 s32 @70,-5", "pump", "cursor",
                      "foreground formOne", "mup one b2 s32 @70,-5", "pump"}},
        // Identifiers.
        DispatchCase{"SecondComponentAndItsOwner",
                     0,
                     0,
                     {{2, 514, kAt}},
                     {"cursor", "foreground formTwo", "up two b0 s8 @70,-5", "pump"}},
        DispatchCase{"UnknownIdBeforeAnyKnownIsIgnored",
                     kAll,
                     0,
                     {{99, 514, kAt}, {0, 514, kAt}, {static_cast<std::uintptr_t>(-1), 514, kAt}},
                     {}},
        DispatchCase{"UnknownIdAfterAKnownOneGoesToTheLastFound",
                     0,
                     0,
                     {{2, 512, kAt}, {99, 514, kAt}},
                     {"cursor", "cursor", "foreground formTwo", "up two b0 s8 @70,-5", "pump"}},
        DispatchCase{"EachKnownIdSwitchesTheCurrentComponent",
                     kUp,
                     0,
                     {{2, 512, kAt}, {1, 514, kAt}, {7, 514, kAt}},
                     {"cursor", "cursor", "foreground formOne", "up one b0 s8 @70,-5", "pump",
                      "cursor", "foreground formOne", "up one b0 s8 @70,-5", "pump"}},
        // The cursor at handling time; when unreadable, where it was last seen (0,0 at first).
        DispatchCase{"CursorReadAtEachNotification",
                     kUp,
                     0,
                     {{1, 514, TPoint{1, 2}}, {1, 514, TPoint{300, 400}}},
                     {"cursor", "foreground formOne", "up one b0 s8 @1,2", "pump", "cursor",
                      "foreground formOne", "up one b0 s8 @300,400", "pump"}},
        DispatchCase{"UnreadableCursorKeepsTheLastPosition",
                     kUp | kMenu,
                     0,
                     {{1, 514, std::nullopt}, {1, 514, TPoint{9, 8}}, {1, 517, std::nullopt}},
                     {"cursor", "foreground formOne", "up one b0 s8 @0,0", "pump", "cursor",
                      "foreground formOne", "up one b0 s8 @9,8", "pump", "cursor",
                      "foreground formOne", "menu menu @9,8", "pump"}}),
    [](const testing::TestParamInfo<DispatchCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(TrayTest, OtherMessagesGoToTheBaseHandling) {
  TTaskTrayMini* tray = NewTray(NewForm("form"), "tray");
  tray->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
  // The neighbours of the callback message carry a valid id and a left release, so if either were
  // taken for a notification the handler would write "up".
  EXPECT_EQ(CallbackWindow->Perform(TrayCallbackMessage - 1, 1, 514), 0);
  EXPECT_EQ(CallbackWindow->Perform(TrayCallbackMessage + 1, 1, 514), 0);
  EXPECT_TRUE(log.empty());
  // Still null, so the id was not even looked up.
  EXPECT_EQ(CallbackWindow->CurrentTray, nullptr);
}

TEST_F(TrayTest, AnExceptionFromAHandlerLeavesTheHandlerBeforeThePump) {
  TTaskTrayMini* tray = NewTray(NewForm("form"), "tray");
  tray->OnMouseUp = [](TObject*, TMouseButton, TShiftState, int, int) { throw Exception("boom"); };
  EXPECT_THROW(Notify(1, 514), Exception);
  // The steps before the handler have run; the exception skips the pump and reaches the caller of
  // Perform.
  EXPECT_EQ(log, (Log{"cursor", "foreground form"}));
}

TEST_F(TrayTest, ADestroyedComponentsIdentifierIsNeverDispatchedAgain) {
  TForm* form = NewForm("form");
  TTaskTrayMini* one = NewTray(form, "one");
  TTaskTrayMini* two = NewTray(form, "two");
  for (TTaskTrayMini* tray : {one, two}) {
    tray->OnMouseUp = [this](TObject* sender, TMouseButton, TShiftState, int, int) {
      log.push_back("up " + dynamic_cast<TComponent*>(sender)->Name());
    };
  }
  // A mouse move selects "two" as the current component without raising its handler.
  Notify(2, 512);
  ASSERT_EQ(CallbackWindow->CurrentTray, two);
  two->Free();
  // Freeing the component also clears the window's pointer to it, which unknown ids would
  // otherwise follow into freed memory.
  EXPECT_EQ(CallbackWindow->CurrentTray, nullptr);

  log.clear();
  // The pair for id 2 is still in the list, but its pointer is null and must count as not found.
  Notify(2, 514);   // its own id
  Notify(99, 514);  // an unknown id, which would have gone to the last component found
  EXPECT_TRUE(log.empty());

  // The surviving component still gets its events, so the silence above is not that of a dead
  // window.
  Notify(1, 514);
  EXPECT_EQ(log, (Log{"cursor", "foreground form", "up one", "pump"}));
}

// ---------------------------------------------------------------------------------------------
// The popup menu reference

TEST_F(TrayTest, PopupMenuRForgetsAMenuThatIsFreed) {
  TForm* form = NewForm("form");
  TTaskTrayMini* tray = NewTray(form, "tray");
  auto* menu = new TPopupMenu(form);
  tray->SetPopupMenuR(menu);
  tray->SetPopupMenuR(menu);  // the same menu again changes nothing
  EXPECT_EQ(tray->PopupMenuR(), menu);
  // The component hears of the menu's end and drops its pointer, so the right release below finds
  // no menu to open.
  menu->Free();
  EXPECT_EQ(tray->PopupMenuR(), nullptr);
  Notify(1, 517);
  EXPECT_EQ(log, kCursorOnly);
}

TEST_F(TrayTest, PopupMenuRIsOnlyClearedByTheMenuItHolds) {
  TForm* form = NewForm("form");
  TTaskTrayMini* tray = NewTray(form, "tray");
  auto* old_menu = new TPopupMenu(form);
  auto* new_menu = new TPopupMenu(form);
  new_menu->SetName("new");
  tray->SetPopupMenuR(old_menu);
  tray->SetPopupMenuR(new_menu);
  // The component no longer holds this menu, so its end must not clear the reference to the new
  // one.
  old_menu->Free();
  EXPECT_EQ(tray->PopupMenuR(), new_menu);
  Notify(1, 517);
  // The position is the fake desktop's default cursor, 0,0.
  EXPECT_EQ(log, (Log{"cursor", "foreground form", "menu new @0,0", "pump"}));

  tray->SetPopupMenuR(nullptr);
  EXPECT_EQ(tray->PopupMenuR(), nullptr);
  new_menu->Free();  // no longer held: nothing to forget, nothing to break
  EXPECT_EQ(tray->PopupMenuR(), nullptr);
}

TEST_F(TrayTest, AMenuThatOutlivesTheComponentDoesNotReachBackIntoIt) {
  TForm* form = NewForm("form");
  auto* menu = new TPopupMenu(form);
  TTaskTrayMini* tray = NewTray(form, "tray");
  tray->SetPopupMenuR(menu);
  tray->Free();
  menu->Free();  // would touch the freed component if the link had survived
  // There is no value to compare: the test passes by getting through both calls without touching
  // freed memory.
  SUCCEED();
}

// ---------------------------------------------------------------------------------------------
// Life after the callback window's owner

TEST_F(TrayTest, NothingUsesTheCallbackWindowAfterItsOwnerIsGone) {
  auto icon = NewIcon();
  TForm* first = NewForm("first");
  TForm* second = NewForm("second");
  // Made first, so "first" owns the callback window that "two" uses as well.
  NewTray(first, "one");
  TTaskTrayMini* two = NewTray(second, "two");
  two->SetIcon(0, icon.get(), "two");
  // A copy, because later calls grow shell.calls and may move its elements.
  const NotifyIconBlock added = shell.calls.back().block;

  // Takes the form, tray "one" and the callback window together.
  first->Free();
  EXPECT_EQ(CallbackWindow, nullptr);

  // Changing the icon would name a window that no longer exists; deleting it still works,
  // with the handle it was added with.
  two->SetIcon(1, icon.get(), "two");
  EXPECT_EQ(shell.calls.size(), 1u);
  two->SetIcon(2, icon.get(), "two");
  ASSERT_EQ(shell.calls.size(), 2u);
  EXPECT_EQ(shell.calls[1].message, platform::kNimDelete);
  // The whole block matches the one that added the icon. The shell knows an icon by its window
  // handle and id, so the old handle must be sent even though its window is gone.
  EXPECT_EQ(shell.calls[1].block, added);

  // A component made now gets the next id but no second callback window.
  TTaskTrayMini* three = NewTray(second, "three");
  // The pair of the destroyed "one" still counts, so the numbering goes on from 2.
  EXPECT_EQ(three->IconID(), 3);
  EXPECT_EQ(CallbackWindow, nullptr);
  // These are "two" and "three"; a new callback window would have made it 3.
  EXPECT_EQ(second->ComponentCount(), 2);
  three->SetIcon(0, icon.get(), "three");
  // An add is dropped like the change above, since there is no window to receive the icon's
  // notifications.
  EXPECT_EQ(shell.calls.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Balloons

TEST_F(TrayTest, ShowBalloonSendsTheLargerBlockForTheIcon) {
  auto icon = NewIcon();
  TForm* form = NewForm("form");
  TTaskTrayMini* tray = NewTray(form, "tray");
  // Fixes the handles: the icon gets 0x100, the form 0x101 and the callback window 0x102, which
  // the head below expects.
  tray->SetIcon(0, icon.get(), "38\x81\x8E");
  const std::string title = "\x8D\x82\x89\xB7";  // 高温
  EXPECT_TRUE(tray->ShowBalloon(title, "72\x81\x8E"));
  ASSERT_EQ(shell.info_calls.size(), 1u);
  EXPECT_EQ(shell.info_calls[0].message, platform::kNimModify);
  platform::NotifyInfoBlock golden{};
  // The size reads 0xE8 + 0x01 * 256 = 232 + 256 = 488. With the info flag alone, the icon and tip
  // fields stay zero.
  const std::uint8_t head[] = {
      0xE8, 0x01, 0x00, 0x00,  // cbSize 488
      0x02, 0x01, 0x00, 0x00,  // hWnd: the callback window, as for the icon
      0x01, 0x00, 0x00, 0x00,  // uID 1
      0x10, 0x00, 0x00, 0x00,  // uFlags: NIF_INFO only
      0x65, 0x04, 0x00, 0x00,  // uCallbackMessage 1125
  };
  std::copy(std::begin(head), std::end(head), golden.begin());
  const std::uint8_t text[] = {'7', '2', 0x81, 0x8E};
  // The balloon text starts at 160, after the 24 head bytes, a 128-byte tip and two 4-byte state
  // fields. Its 256 bytes lead to the timeout at 416, where 0x10 + 0x27 * 256 = 16 + 9984 = 10000.
  std::copy(std::begin(text), std::end(text), golden.begin() + 160);
  golden[416] = 0x10;  // uTimeout 10000
  golden[417] = 0x27;
  // The title takes the 64 bytes from 420 to 483, so the balloon's flags follow at 484 and end the
  // block at 488.
  std::copy(title.begin(), title.end(), golden.begin() + 420);
  golden[484] = 0x02;  // NIIF_WARNING
  EXPECT_EQ(shell.info_calls[0].block, golden);
  EXPECT_EQ(shell.calls.size(), 1u) << "the icon's own block is not sent again";
}

TEST_F(TrayTest, ABalloonClickRaisesOnBalloonClickAfterTheForeground) {
  TForm* form = NewForm("form");
  TTaskTrayMini* tray = NewTray(form, "tray");
  tray->OnBalloonClick = [&](TObject* sender) {
    log.push_back(sender == tray ? "balloon click" : "balloon click from elsewhere");
  };
  auto icon = NewIcon();
  tray->SetIcon(0, icon.get(), "");
  log.clear();
  // A balloon click comes through the same callback message, with this code where a mouse message
  // would stand, so it shares the cursor and foreground steps.
  Notify(1, platform::kNinBalloonUserClick);
  EXPECT_EQ(log, (Log{"cursor", "foreground form", "balloon click", "pump"}));

  log.clear();
  // Emptying the handler must bring back the treatment of an ignored message.
  tray->OnBalloonClick = nullptr;
  Notify(1, platform::kNinBalloonUserClick);
  EXPECT_EQ(log, (Log{"cursor"})) << "unassigned: no foreground, no pump";
}

TEST_F(TrayTest, NoBalloonWithoutTheCallbackWindow) {
  TForm* form = NewForm("form");
  TTaskTrayMini* tray = NewTray(form, "tray");
  // Removes just the window while its form and the component live on; deleting it also resets
  // CallbackWindow.
  delete CallbackWindow;
  // The fake shell would answer true, so this false comes from the component itself, before any
  // call is made.
  EXPECT_FALSE(tray->ShowBalloon("a", "b"));
  EXPECT_TRUE(shell.info_calls.empty());
}

}  // namespace
