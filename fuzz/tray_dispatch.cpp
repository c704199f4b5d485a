// The tray component's callback window under random sequences of notifications and other
// messages, with components, menus, owner forms and callback windows made and freed in between,
// also from inside the event handlers and the open menu. Each notification must reach exactly
// the component and the handler a small model of the dispatch rules names, with the cursor it
// names, and never a freed one; every shell call must carry the component's block.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "tests/support/fakes.h"
#include "tray/TaskTrayMini.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace {

// Separate bits, so that one unsigned can hold a set of kinds: all four make 15, the mask Equip
// applies to its random bytes. 0 stays free to mark a menu event.
enum Kind : unsigned { kDown = 1, kUp = 2, kMDown = 4, kMUp = 8 };

// What a handler or the open menu does before it returns.
enum class Action : std::uint8_t {
  kNothing,
  kFreeSender,
  kFreeOtherTray,
  kFreeOwnerForm,
  kFreeCallbackWindow,
  kFreeMenu,
  kThrow,
  kPostFreeTray,
  kCount
};

// Notify predicts one of these and the handlers record others. The defaulted comparison looks at
// addresses and numbers, so an event still compares after its component was freed.
struct Event {
  TTaskTrayMini* tray;
  unsigned kind;  // a Kind, or 0 for the menu
  TPopupMenu* menu;
  int x;
  int y;
  friend bool operator==(const Event&, const Event&) = default;
};

// The model's record of a live component. The pointers own nothing: the component goes with its
// owner form or through FreeTray, and Forget must then drop the record. All four kinds start
// enabled, which is what the model expects of a component Equip has not touched.
struct Tray {
  TTaskTrayMini* tray;
  TForm* owner;
  unsigned handlers = 0;  // Kind bits with a handler assigned
  unsigned enabled = kDown | kUp | kMDown | kMUp;
  TPopupMenu* menu = nullptr;
};

// The model's record of a live callback window. The handle is copied when the window is made, so
// Notify can look it up without touching the window.
struct Window {
  TMyCallback* window;
  TForm* owner;
  platform::NativeHandle handle;
  TTaskTrayMini* current = nullptr;  // the model's CurrentTray
  TPoint last_cursor{0, 0};
};

// Runs the real unit and the model side by side. Objects are freed through the Free methods below,
// because a direct Free would leave dead pointers in the lists that later steps pick from.
class Session {
 public:
  explicit Session(FuzzedDataProvider& input) : input_(input) {
    TaskTrayMiniInitialize();
    app_ = std::make_unique<TApplication>();
    for (int i = 0; i < 3; ++i)
      forms_.push_back(new TForm(app_.get()));
    fakes_.ui.on_popup = [this](TPopupMenu& menu) { OnMenu(menu); };
  }
  // The application goes first, with the forms it owns and their components, while the unit is
  // still initialized unless a step has already ended it. The flag keeps the unit from being
  // finalized twice.
  ~Session() {
    app_.reset();
    if (!finalized_)
      TaskTrayMiniFinalize();
  }
  // A copy would finalize the unit a second time, and the popup hook would still point at the
  // first session.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Run() {
    for (int step = 0; step < 80 && input_.remaining_bytes() > 0; ++step) {
      try {
        Step();
      } catch (const Exception&) {
        // Thrown by a handler (kThrow) and passed on by the dispatch, or by a component made
        // after the unit's end; both are checked where they happen.
      }
    }
  }

 private:
  void Step() {
    // The doubled and tripled cases are weights: of 13 values, two make a component and three send
    // a notification.
    switch (input_.ConsumeIntegralInRange(0, 12)) {
      case 0:
      case 1:
        NewTray();
        break;
      case 2:
        if (Tray* t = PickTray())
          FreeTray(t->tray);
        break;
      case 3:
        if (!forms_.empty())
          FreeForm(forms_[input_.ConsumeIntegralInRange<std::size_t>(0, forms_.size() - 1)]);
        break;
      case 4:
        Equip();
        break;
      case 5:
        NewMenuFor();
        break;
      case 6:
        if (!menus_.empty())
          FreeMenu(menus_[input_.ConsumeIntegralInRange<std::size_t>(0, menus_.size() - 1)]);
        break;
      case 7:
      case 8:
      case 9:
        Notify();
        break;
      case 10:
        SetIcon();
        break;
      case 11:
        NewStoredWindow();
        break;
      case 12:
        // Ending the unit cannot be undone within a session, so it is kept rare: one chance in 8
        // on top of one in 13, about one step in 104.
        if (input_.ConsumeIntegralInRange(0, 7) == 0)
          Finalize();
        break;
    }
  }

  // The pointer leads into the vector and is good only until a component is added or forgotten. It
  // is null when there are none.
  Tray* PickTray() {
    if (trays_.empty())
      return nullptr;
    return &trays_[input_.ConsumeIntegralInRange<std::size_t>(0, trays_.size() - 1)];
  }
  Tray* Find(TTaskTrayMini* tray) {
    for (Tray& t : trays_) {
      if (t.tray == tray)
        return &t;
    }
    return nullptr;
  }
  TForm* PickForm() {
    if (forms_.empty())
      return nullptr;
    return forms_[input_.ConsumeIntegralInRange<std::size_t>(0, forms_.size() - 1)];
  }

  void NewTray() {
    TForm* owner = PickForm();
    if (owner == nullptr)
      return;
    // Taken before the constructor runs, since the constructor itself may make the window.
    const bool had_window = CallbackWindow != nullptr;
    if (finalized_) {
      bool threw = false;
      try {
        new TTaskTrayMini(owner);
      } catch (const Exception&) {
        threw = true;
      }
      FUZZ_CHECK(threw);
      return;
    }
    auto* tray = new TTaskTrayMini(owner);
    // Ids count up from 1 in each session and are not reused after a component is freed, so an old
    // id cannot reach a newer component.
    FUZZ_CHECK(tray->IconID() == ++last_id_);
    trays_.push_back({tray, owner});
    if (!had_window && CallbackWindow != nullptr) {
      // Only the process's first component makes the window; it is never made again.
      FUZZ_CHECK(!window_made_);
      window_made_ = true;
      AddWindow(CallbackWindow, owner);
    }
    FUZZ_CHECK(window_made_);
  }

  // The handle goes into two lists: the window's record is erased when it is freed, but handles_
  // keeps the value so that Notify can also send to dead windows.
  void AddWindow(TMyCallback* window, TForm* owner) {
    windows_.push_back({window, owner, window->Handle()});
    handles_.push_back(window->Handle());
  }

  void NewStoredWindow() {
    TForm* owner = PickForm();
    const TComponentFactory factory = FindClass("TMyCallback");
    // Checked before the test for a form, so the class must be registered before the unit's end
    // and gone after it even when no window can be made.
    FUZZ_CHECK(static_cast<bool>(factory) == !finalized_);
    if (owner == nullptr || !factory)
      return;
    auto* window = dynamic_cast<TMyCallback*>(factory(owner));
    FUZZ_CHECK(window != nullptr);
    window->SetParent(owner);
    AddWindow(window, owner);
  }

  // Forgets what a freed component leaves behind, as the unit must.
  void Forget(TComponent* gone) {
    // The object is already freed here, so its address is only compared. References to it are
    // cleared before the records are erased, which lets Notify use the result of Find on a current
    // component without a null test.
    for (Window& w : windows_) {
      if (w.current == gone)
        w.current = nullptr;
    }
    for (Tray& t : trays_) {
      if (t.menu == gone)
        t.menu = nullptr;
    }
    std::erase_if(trays_, [gone](const Tray& t) { return t.tray == gone || t.owner == gone; });
    std::erase_if(windows_,
                  [gone](const Window& w) { return w.window == gone || w.owner == gone; });
    // actions_ keeps its entry for a freed menu; a new menu at the same address overwrites it in
    // NewMenuFor.
    std::erase(menus_, gone);
    std::erase(forms_, gone);
  }

  void FreeTray(TTaskTrayMini* tray) {
    tray->Free();
    Forget(tray);
  }
  void FreeForm(TForm* form) {
    // What goes with the form, gathered while it can still be asked.
    std::vector<TComponent*> gone;
    // Forget cannot run inside these loops, as it erases from the vectors being walked.
    for (const Tray& t : trays_) {
      if (t.owner == form)
        gone.push_back(t.tray);
    }
    for (TPopupMenu* menu : menus_) {
      if (menu->Owner() == form)
        gone.push_back(menu);
    }
    for (const Window& w : windows_) {
      if (w.owner == form)
        gone.push_back(w.window);
    }
    form->Free();
    for (TComponent* component : gone)
      Forget(component);
    Forget(form);
  }
  void FreeMenu(TPopupMenu* menu) {
    menu->Free();
    Forget(menu);
  }
  void FreeWindow(TMyCallback* window) {
    window->Free();
    Forget(window);
  }

  void NewMenuFor() {
    if (TForm* owner = PickForm()) {
      menus_.push_back(new TPopupMenu(owner));
      actions_[menus_.back()] = static_cast<Action>(
          input_.ConsumeIntegralInRange<int>(0, static_cast<int>(Action::kCount) - 1));
    }
  }

  void Equip() {
    Tray* t = PickTray();
    if (t == nullptr)
      return;
    TTaskTrayMini* tray = t->tray;
    // For example, a byte of 0x35 gives 5, which is kDown and kMDown. The enabled bits are drawn
    // separately, so a handler can be assigned but disabled, or enabled but missing.
    t->handlers = input_.ConsumeIntegral<std::uint8_t>() & 15u;
    t->enabled = input_.ConsumeIntegral<std::uint8_t>() & 15u;
    tray->SetEnableMouseDown(t->enabled & kDown);
    tray->SetEnableMouseUp(t->enabled & kUp);
    tray->SetEnableMMouseDown(t->enabled & kMDown);
    tray->SetEnableMMouseUp(t->enabled & kMUp);
    const auto handler = [this](unsigned kind, Action action) -> TMouseEvent {
      return [this, kind, action](TObject* sender, TMouseButton, TShiftState, int x, int y) {
        auto* from = dynamic_cast<TTaskTrayMini*>(sender);
        // Recorded before the action, which may throw or free the component.
        events_.push_back({from, kind, nullptr, x, y});
        Act(action, from);  // may free this handler's own component: nothing follows it
      };
    };
    const auto pick_action = [this] {
      return static_cast<Action>(
          input_.ConsumeIntegralInRange<int>(0, static_cast<int>(Action::kCount) - 1));
    };
    // Assigning null matters too: it removes a handler left by an earlier Equip.
    tray->OnMouseDown = (t->handlers & kDown) ? handler(kDown, pick_action()) : nullptr;
    tray->OnMouseUp = (t->handlers & kUp) ? handler(kUp, pick_action()) : nullptr;
    tray->OnMMouseDown = (t->handlers & kMDown) ? handler(kMDown, pick_action()) : nullptr;
    tray->OnMMouseUp = (t->handlers & kMUp) ? handler(kMUp, pick_action()) : nullptr;
    if (input_.ConsumeBool()) {
      TPopupMenu* menu = nullptr;
      if (!menus_.empty() && input_.ConsumeBool())
        menu = menus_[input_.ConsumeIntegralInRange<std::size_t>(0, menus_.size() - 1)];
      // The menu may belong to another form than the component's, so it can be freed first. Null
      // is also passed, to take a menu away.
      tray->SetPopupMenuR(menu);
      t->menu = menu;
    }
  }

  // The hook is handed only the menu, so the position comes from what Notify stored before sending
  // the message.
  void OnMenu(TPopupMenu& menu) {
    events_.push_back({nullptr, 0, &menu, popup_x_, popup_y_});
    Act(actions_[&menu], nullptr);
  }

  void Act(Action action, TTaskTrayMini* sender) {
    // Null for the menu, which has no sender, and for a component already forgotten; the two
    // actions that need a sender then do nothing.
    Tray* own = sender != nullptr ? Find(sender) : nullptr;
    switch (action) {
      case Action::kNothing:
      case Action::kCount:
        break;
      case Action::kFreeSender:
        if (own != nullptr)
          FreeTray(sender);
        break;
      case Action::kFreeOtherTray:
        for (const Tray& t : trays_) {
          if (t.tray != sender) {
            // Freeing erases from the vector being walked, so the loop must stop at once.
            FreeTray(t.tray);
            break;
          }
        }
        break;
      case Action::kFreeOwnerForm:
        if (own != nullptr)
          FreeForm(own->owner);
        break;
      case Action::kFreeCallbackWindow:
        if (!windows_.empty())
          FreeWindow(windows_.front().window);
        break;
      case Action::kFreeMenu:
        if (!menus_.empty())
          FreeMenu(menus_.front());
        break;
      case Action::kThrow:
        throw Exception("from a handler");
      case Action::kPostFreeTray:
        // Runs in the pump that follows the event.
        fakes_.ui.Post([this] {
          // The component is chosen when the posted call runs, not when it is posted, and by then
          // there may be none left.
          if (!trays_.empty())
            FreeTray(trays_.back().tray);
        });
        break;
    }
  }

  void Notify() {
    // Delivered by handle, as a backend does: a freed window's handle finds nothing.
    if (handles_.empty())
      return;
    const platform::NativeHandle handle =
        handles_[input_.ConsumeIntegralInRange<std::size_t>(0, handles_.size() - 1)];
    // Both ends miss on purpose: with three components made, 0 and 4 belong to none of them. Ids
    // of freed components lie in between.
    std::uintptr_t id = input_.ConsumeIntegralInRange<std::uintptr_t>(0, last_id_ + 1);
    if (input_.ConsumeIntegralInRange(0, 15) == 0)
      id = input_.ConsumeIntegral<std::uintptr_t>();
    // The range takes in the five messages the model handles, 513, 514, 517, 519 and 520, with
    // neighbours that must do nothing.
    std::intptr_t mouse = input_.ConsumeIntegralInRange<std::intptr_t>(510, 522);
    if (input_.ConsumeIntegralInRange(0, 15) == 0)
      mouse = input_.ConsumeIntegral<std::intptr_t>();
    std::uint32_t message = TrayCallbackMessage;
    if (input_.ConsumeIntegralInRange(0, 15) == 0)
      message = input_.ConsumeIntegral<std::uint32_t>();
    fakes_.desktop.cursor_readable = input_.ConsumeBool();
    fakes_.desktop.cursor = {input_.ConsumeIntegral<std::int16_t>(),
                             input_.ConsumeIntegral<std::int16_t>()};

    TWinControl* control = fakes_.ui.FindControl(handle);
    auto window = std::find_if(windows_.begin(), windows_.end(),
                               [handle](const Window& w) { return w.handle == handle; });
    FUZZ_CHECK((control != nullptr) == (window != windows_.end()));
    if (control == nullptr)
      return;
    FUZZ_CHECK(control == window->window);

    // The model: a live component of that id becomes the current one; the current one gets
    // the event its message names when it has that handler and has not disabled it.
    std::optional<Event> expected;
    if (message == TrayCallbackMessage) {
      if (!finalized_) {
        for (const Tray& t : trays_) {
          // Only the low 32 bits count: on a 64-bit system an id of 0x100000002 selects component
          // 2.
          if (static_cast<std::int32_t>(t.tray->IconID()) ==
              static_cast<std::int32_t>(static_cast<std::uint32_t>(id))) {
            window->current = t.tray;
          }
        }
      }
      // An unknown id leaves the earlier component current, so it still gets the event. The same
      // holds after the unit's end, when no new one is looked up.
      if (window->current != nullptr) {
        // When the cursor cannot be read, the window's last known position is used, at first 0, 0.
        if (fakes_.desktop.cursor_readable)
          window->last_cursor = fakes_.desktop.cursor;
        const Tray& t = *Find(window->current);
        const TPoint at = window->last_cursor;
        const auto event = [&](unsigned kind) {
          // Both bits are needed: with handlers 3 and enabled 2, message 513 gives nothing and 514
          // gives kUp.
          if ((t.handlers & kind) && (t.enabled & kind))
            expected = Event{t.tray, kind, nullptr, at.X, at.Y};
        };
        switch (static_cast<std::uint32_t>(mouse)) {
          case 513:
            event(kDown);
            break;
          case 514:
            event(kUp);
            break;
          case 517:
            // The menu has no enable bit; being assigned is enough.
            if (t.menu != nullptr)
              expected = Event{nullptr, 0, t.menu, at.X, at.Y};
            break;
          case 519:
            event(kMDown);
            break;
          case 520:
            event(kMUp);
            break;
          default:
            break;
        }
        popup_x_ = at.X;
        popup_y_ = at.Y;
      }
    }

    events_.clear();
    // A handler may free this window and so erase its record, which makes the iterator unusable
    // after the call. The pointer is copied first.
    TMyCallback* const target = window->window;
    try {
      target->Perform(message, id, mouse);
    } catch (const Exception&) {
    }
    FUZZ_CHECK(events_.size() == (expected ? 1u : 0u));
    if (expected)
      FUZZ_CHECK(events_.front() == *expected);
    events_.clear();
    // The unit's idea of the current component, where the window still exists.
    for (const Window& w : windows_)
      FUZZ_CHECK(w.window->CurrentTray == w.current);
  }

  void SetIcon() {
    Tray* t = PickTray();
    if (t == nullptr)
      return;
    const std::uint8_t mode = input_.ConsumeIntegralInRange<std::uint8_t>(0, 3);
    const std::string tip = input_.ConsumeRandomLengthString(80);
    std::unique_ptr<TIcon> icon;
    if (input_.ConsumeBool()) {
      icon = std::make_unique<TIcon>();
      icon->Assign(platform::ArgbImage{1, 1, {0xFF00FF00u}});
    }
    const std::size_t calls = fakes_.shell.calls.size();
    t->tray->SetIcon(mode, icon.get(), tip);
    // Modes 0 and 1 need a callback window to report to, mode 2 is sent without one, and mode 3
    // sends nothing. The block is checked in all four cases.
    const bool sent = mode <= 1 ? CallbackWindow != nullptr : mode == 2;
    FUZZ_CHECK(fakes_.shell.calls.size() == calls + (sent ? 1 : 0));
    const platform::NotifyIconBlock& block = t->tray->IconData();
    FUZZ_CHECK(block[0] == 88 && block[8] == static_cast<std::uint8_t>(t->tray->IconID()));
    // The tip: at most 63 bytes up to the first zero, then zeros to the end of the field.
    const std::size_t length =
        std::min<std::size_t>(tip.find('\0'), std::min<std::size_t>(tip.size(), 63));
    for (std::size_t i = 0; i < length; ++i)
      FUZZ_CHECK(block[24 + i] == static_cast<std::uint8_t>(tip[i]));
    FUZZ_CHECK(std::all_of(block.begin() + 24 + static_cast<std::ptrdiff_t>(length), block.end(),
                           [](std::uint8_t b) { return b == 0; }));
    if (CallbackWindow != nullptr) {
      // The low byte comes first: a handle of 0x1234 must give 0x34 at 4 and 0x12 at 5.
      const auto window = static_cast<std::uint32_t>(CallbackWindow->Handle());
      FUZZ_CHECK(block[4] == static_cast<std::uint8_t>(window) &&
                 block[5] == static_cast<std::uint8_t>(window >> 8));
    }
    if (sent)
      FUZZ_CHECK(fakes_.shell.calls.back().block == block);
  }

  void Finalize() {
    if (finalized_)
      return;
    TaskTrayMiniFinalize();
    finalized_ = true;
  }

  FuzzedDataProvider& input_;
  // Declared before app_, so the fake platform is there before the application and outlives it.
  fakes::FakePlatform fakes_;
  std::unique_ptr<TApplication> app_;
  std::vector<TForm*> forms_;
  std::vector<Tray> trays_;
  std::vector<TPopupMenu*> menus_;
  std::map<TPopupMenu*, Action> actions_;
  std::vector<Window> windows_;
  std::vector<platform::NativeHandle> handles_;  // every callback window's, freed ones too
  std::vector<Event> events_;
  int popup_x_ = 0;
  int popup_y_ = 0;
  int last_id_ = 0;
  bool window_made_ = false;
  bool finalized_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // The session's destructor tears everything down on return, so the next input starts with a
  // newly initialized unit.
  Session session(input);
  session.Run();
  return 0;
}
