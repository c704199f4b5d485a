// Fakes of the platform contracts for unit tests: they record every call and serve canned
// answers. One HeadlessWidgetSet stands in for a user-interface backend without a display.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/image_decode.h"
#include "os/profile.h"
#include "os/shell_notify.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/desktop.h"
#include "vcl/services.h"
#include "vcl/widgetset.h"

class TTimer;

namespace fakes {

class HeadlessWidgetSet : public platform::IWidgetSet {
 public:
  struct ErrorBox {
    std::string caption;
    std::string text;
  };
  struct Popup {
    TPopupMenu* menu;
    int x;
    int y;
  };

  HeadlessWidgetSet();
  ~HeadlessWidgetSet() override;

  std::unique_ptr<platform::INativeControl> CreateControl(TWinControl& control) override;
  std::unique_ptr<platform::INativeTimer> CreateTimer(TTimer& timer) override;
  std::unique_ptr<platform::INativeIcon> CreateIcon(const platform::ArgbImage& image) override;
  platform::NativeHandle ApplicationHandle() override { return kApplicationHandle; }
  void SetApplicationTitle(const std::string& title) override { app_title = title; }
  void RunMessageLoop() override;
  void QuitMessageLoop() override { quit_ = true; }
  void ProcessMessages() override;
  void RunModal(TForm& form) override;
  bool StartMinimized() override { return start_minimized; }
  void MinimizeApplication() override { ++minimize_calls; }
  void RestoreApplication() override { ++restore_calls; }
  void BringToFront(TForm& form) override { brought_to_front.push_back(&form); }
  void ShowErrorBox(const std::string& caption, const std::string& text) override {
    error_boxes.push_back({caption, text});
  }
  void TrackPopupMenu(TPopupMenu& menu, int x, int y) override;
  TWinControl* FindControl(platform::NativeHandle handle) override;

  /// Ticks every enabled timer once.
  void TickTimers();
  /// Queues work for the message loop (as a posted message would be).
  void Post(std::function<void()> work) { queue_.push_back(std::move(work)); }
  /// The picture held by an icon this backend made (by handle), or null.
  const platform::ArgbImage* IconImage(platform::NativeHandle handle) const;
  /// Every Sync the peers received: (control, what), in order.
  std::vector<std::pair<TWinControl*, platform::Prop>> syncs;
  std::vector<ErrorBox> error_boxes;
  std::vector<Popup> popups;
  std::vector<TForm*> brought_to_front;
  std::vector<TForm*> modal_shown;
  std::string app_title;
  /// What the user does while a popup menu is open (e.g. choose an item).
  std::function<void(TPopupMenu&)> on_popup;
  /// What happens during a modal showing (default: the user closes the form at once).
  std::function<void(TForm&)> on_modal;
  /// Whether the process asks for a minimised start; how often the application was put away
  /// and brought back.
  bool start_minimized = false;
  int minimize_calls = 0;
  int restore_calls = 0;

  static constexpr platform::NativeHandle kApplicationHandle = 0x10;

 private:
  friend class HeadlessControl;
  friend class HeadlessTimer;
  friend class HeadlessIcon;
  std::map<platform::NativeHandle, TWinControl*> controls_;
  std::vector<TTimer*> timers_;
  std::map<platform::NativeHandle, platform::ArgbImage> icons_;
  std::deque<std::function<void()>> queue_;
  platform::NativeHandle next_handle_ = 0x100;
  bool quit_ = false;
};

class FakeDesktop : public platform::IDesktop {
 public:
  bool GetCursorPos(TPoint& point) override {
    calls.push_back("GetCursorPos");
    if (!cursor_readable)
      return false;
    point = cursor;
    return true;
  }
  bool SetForegroundWindow(platform::NativeHandle window) override {
    calls.push_back("SetForegroundWindow");
    foreground.push_back(window);
    return true;
  }
  std::int32_t GetWindowLongA(platform::NativeHandle window, int index) override {
    calls.push_back("GetWindowLongA");
    return longs[{window, index}];
  }
  std::int32_t SetWindowLongA(platform::NativeHandle window, int index,
                              std::int32_t value) override {
    calls.push_back("SetWindowLongA");
    std::int32_t old = longs[{window, index}];
    longs[{window, index}] = value;
    return old;
  }

  TPoint cursor{0, 0};
  bool cursor_readable = true;
  std::vector<std::string> calls;
  std::vector<platform::NativeHandle> foreground;
  std::map<std::pair<platform::NativeHandle, int>, std::int32_t> longs;
};

class FakeShell : public platform::IShellNotify {
 public:
  struct Call {
    std::uint32_t message;
    platform::NotifyIconBlock block;
  };
  bool Shell_NotifyIconA(std::uint32_t message, const platform::NotifyIconBlock& block) override {
    calls.push_back({message, block});
    if (on_call)
      on_call();
    return answer;
  }
  std::vector<Call> calls;
  bool answer = true;
  std::function<void()> on_call;

  struct InfoCall {
    std::uint32_t message;
    platform::NotifyInfoBlock block;
  };
  bool Shell_NotifyInfoA(std::uint32_t message, const platform::NotifyInfoBlock& block) override {
    info_calls.push_back({message, block});
    return answer;
  }
  std::vector<InfoCall> info_calls;
};

/// Settings kept in memory, so window tests never touch a file.
class MemoryProfile : public platform::IProfile {
 public:
  std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                       const std::string& default_value, std::size_t,
                                       const std::string&) override {
    auto it = values.find({section, key});
    return it == values.end() ? default_value : it->second;
  }
  bool WritePrivateProfileStringA(const std::string& section, const std::string& key,
                                  const std::string& value, const std::string&) override {
    if (!writable)
      return false;
    values[{section, key}] = value;
    return true;
  }
  std::map<std::pair<std::string, std::string>, std::string> values;
  bool writable = true;
};

/// Installs the fakes as the process-wide services for one test and removes them after.
struct FakePlatform {
  FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;
  HeadlessWidgetSet ui;
  FakeDesktop desktop;
  FakeShell shell;
  MemoryProfile profile;
  platform::ServicesScope scope;
};

/// The services in force with one of them replaced, for a scope that swaps just that one.
template <class T>
platform::Services With(T* platform::Services::*member, T* service) {
  platform::Services services = platform::CurrentServices();
  services.*member = service;
  return services;
}

}  // namespace fakes
