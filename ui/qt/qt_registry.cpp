/*
 * Hands out handles from one number range for windows, icons and the application, and resolves
 * them again. The peers add and remove their own entries, while lookups treat an unknown handle as
 * a normal case, giving null or an empty icon.
 */
#include "ui/qt/qt_registry.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace platform::qt {

NativeHandle Registry::NextHandle() {
  for (;;) {
    const NativeHandle h = next_;
    // Wraps from UINT32_MAX to 1, so 0 stays free to mean "none". After a wrap old numbers may
    // still be in use: if 1 and 2 are taken, 3 is returned.
    next_ = next_ == UINT32_MAX ? 1 : next_ + 1;
    if (windows_.count(h) == 0 && icons_.count(h) == 0 && h != app_handle_)
      return h;
  }
}

NativeHandle Registry::AddWindow(TWinControl& control, QWidget& widget, bool form) {
  const NativeHandle h = NextHandle();
  windows_[h] = Window{&control, QPointer<QWidget>(&widget), form};
  return h;
}

void Registry::RemoveWindow(NativeHandle handle) {
  windows_.erase(handle);
  // Handles can be reused after a wrap, and a new window must not inherit the tool style.
  std::erase(tool_forms_, handle);
}

const Registry::Window* Registry::FindWindow(NativeHandle handle) const {
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : &it->second;
}

NativeHandle Registry::AddIcon(const QIcon& icon) {
  const NativeHandle h = NextHandle();
  icons_[h] = icon;
  return h;
}

void Registry::RemoveIcon(NativeHandle handle) {
  icons_.erase(handle);
}

QIcon Registry::FindIcon(NativeHandle handle) const {
  auto it = icons_.find(handle);
  return it == icons_.end() ? QIcon() : it->second;
}

std::vector<std::pair<NativeHandle, QWidget*>> Registry::Forms() const {
  std::vector<std::pair<NativeHandle, QWidget*>> out;
  for (const auto& [h, w] : windows_) {
    // A widget may have died before its entry was removed, so such forms are skipped.
    if (w.form && w.widget != nullptr)
      out.emplace_back(h, w.widget.data());
  }
  return out;
}

NativeHandle Registry::ApplicationHandle() {
  if (app_handle_ == 0)
    app_handle_ = NextHandle();
  return app_handle_;
}

void Registry::SetToolWindow(NativeHandle handle, bool on) {
  if (IsApplication(handle)) {
    app_tool_window_ = on;
    return;
  }
  // Erasing first keeps each handle in the list at most once, even when the style is switched on
  // twice.
  std::erase(tool_forms_, handle);
  if (on)
    tool_forms_.push_back(handle);
}

bool Registry::SkipsTaskbar(NativeHandle form_handle) const {
  return app_tool_window_ ||
         std::find(tool_forms_.begin(), tool_forms_.end(), form_handle) != tool_forms_.end();
}

}  // namespace platform::qt
