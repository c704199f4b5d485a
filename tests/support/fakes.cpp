/*
 * Implements a user-interface backend without a display on plain containers. Creating a control,
 * timer or icon returns a peer object that enters itself in the backend's tables and takes itself
 * out when destroyed, so lookups and ticks see just the live ones. Peers hold references to the
 * backend and must be destroyed before it. Posted work waits in one queue that runs on the calling
 * thread, while modal forms and popup menus are recorded and handed to optional test hooks.
 */
#include "tests/support/fakes.h"

#include <algorithm>

#include "vcl/ExtCtrls.h"

namespace fakes {

class HeadlessControl : public platform::INativeControl {
 public:
  // Controls and icons draw from one counter that starts at 0x100 and only rises, so a handle is
  // not given out twice.
  HeadlessControl(HeadlessWidgetSet& set, TWinControl& control)
      : set_(set), control_(control), handle_(set.next_handle_++) {
    set_.controls_[handle_] = &control_;
  }
  ~HeadlessControl() override { set_.controls_.erase(handle_); }
  platform::NativeHandle Handle() const override { return handle_; }
  void Sync(platform::Prop what) override { set_.syncs.emplace_back(&control_, what); }

 private:
  HeadlessWidgetSet& set_;
  TWinControl& control_;
  platform::NativeHandle handle_;
};

class HeadlessTimer : public platform::INativeTimer {
 public:
  HeadlessTimer(HeadlessWidgetSet& set, TTimer& timer) : set_(set), timer_(timer) {
    set_.timers_.push_back(&timer_);
  }
  ~HeadlessTimer() override {
    set_.timers_.erase(std::remove(set_.timers_.begin(), set_.timers_.end(), &timer_),
                       set_.timers_.end());
  }
  void Sync() override {}

 private:
  HeadlessWidgetSet& set_;
  TTimer& timer_;
};

class HeadlessIcon : public platform::INativeIcon {
 public:
  HeadlessIcon(HeadlessWidgetSet& set, const platform::ArgbImage& image)
      : set_(set), handle_(set.next_handle_++) {
    set_.icons_[handle_] = image;
  }
  ~HeadlessIcon() override { set_.icons_.erase(handle_); }
  platform::NativeHandle Handle() const override { return handle_; }

 private:
  HeadlessWidgetSet& set_;
  platform::NativeHandle handle_;
};

HeadlessWidgetSet::HeadlessWidgetSet() = default;
HeadlessWidgetSet::~HeadlessWidgetSet() = default;

std::unique_ptr<platform::INativeControl> HeadlessWidgetSet::CreateControl(TWinControl& control) {
  return std::make_unique<HeadlessControl>(*this, control);
}

std::unique_ptr<platform::INativeTimer> HeadlessWidgetSet::CreateTimer(TTimer& timer) {
  return std::make_unique<HeadlessTimer>(*this, timer);
}

std::unique_ptr<platform::INativeIcon> HeadlessWidgetSet::CreateIcon(
    const platform::ArgbImage& image) {
  return std::make_unique<HeadlessIcon>(*this, image);
}

void HeadlessWidgetSet::RunMessageLoop() {
  while (!quit_ && !queue_.empty()) {
    auto work = std::move(queue_.front());
    // Taken off the queue before it runs, because the work may post more or pump the queue itself.
    queue_.pop_front();
    work();
  }
  // Clears the quit request so that the loop can run again; work still queued at the quit stays
  // for that run.
  quit_ = false;
}

void HeadlessWidgetSet::ProcessMessages() {
  while (!queue_.empty()) {
    auto work = std::move(queue_.front());
    queue_.pop_front();
    work();
  }
}

void HeadlessWidgetSet::RunModal(TForm& form) {
  modal_shown.push_back(&form);
  if (on_modal) {
    on_modal(form);
  } else {
    form.Close();
  }
}

void HeadlessWidgetSet::TrackPopupMenu(TPopupMenu& menu, int x, int y) {
  popups.push_back({&menu, x, y});
  if (on_popup)
    on_popup(menu);
}

TWinControl* HeadlessWidgetSet::FindControl(platform::NativeHandle handle) {
  auto it = controls_.find(handle);
  return it == controls_.end() ? nullptr : it->second;
}

void HeadlessWidgetSet::TickTimers() {
  // Walks a copy, since a tick may create a timer and so grow timers_.
  for (TTimer* t : std::vector<TTimer*>(timers_)) {
    if (t->Enabled())
      t->NativeTick();
  }
}

const platform::ArgbImage* HeadlessWidgetSet::IconImage(platform::NativeHandle handle) const {
  auto it = icons_.find(handle);
  return it == icons_.end() ? nullptr : &it->second;
}

// scope is the last member, so the fakes exist before it is built and outlive it.
FakePlatform::FakePlatform()
    : scope(platform::Services{
          .widget_set = &ui, .desktop = &desktop, .shell = &shell, .profile = &profile}) {}

}  // namespace fakes
