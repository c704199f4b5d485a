// Cursor, foreground and window-style services on the Qt backend's windows.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <map>
#include <utility>

#include "ui/qt/qt_widgetset.h"
#include "ui/system.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/desktop.h"

namespace platform::qt {
namespace {

class QtDesktop final : public IDesktop {
 public:
  explicit QtDesktop(QtWidgetSet& widget_set) : set_(widget_set) {}

  bool GetCursorPos(TPoint& point) override {
    if (QGuiApplication::primaryScreen() == nullptr)
      return false;
    const QPoint p = QCursor::pos();
    point = {p.x(), p.y()};
    return true;
  }

  bool SetForegroundWindow(NativeHandle window) override {
    // While the notification area only learns which menu a click would open, nothing moves.
    if (set_.Probing())
      return false;
    QWidget* w = set_.ForegroundWidget(window);
    if (w == nullptr || !w->isVisible())
      return false;
    w->raise();
    w->activateWindow();
    return true;
  }

  // There is no native long value behind a Qt window: the values are kept here, and the one
  // bit that means something (the tool-window style) is handed to the widget set.
  std::int32_t GetWindowLongA(NativeHandle window, int index) override {
    if (!set_.IsWindow(window))
      return 0;
    auto it = longs_.find({window, index});
    return it == longs_.end() ? 0 : it->second;
  }

  std::int32_t SetWindowLongA(NativeHandle window, int index, std::int32_t value) override {
    if (!set_.IsWindow(window))
      return 0;
    std::int32_t& slot = longs_[{window, index}];
    const std::int32_t previous = slot;
    slot = value;
    if (index == kGwlExStyle)
      set_.SetToolWindow(window, (value & kWsExToolWindow) != 0);
    return previous;
  }

 private:
  QtWidgetSet& set_;
  std::map<std::pair<NativeHandle, int>, std::int32_t> longs_;
};

}  // namespace
}  // namespace platform::qt

namespace platform {

std::unique_ptr<IDesktop> CreateSystemDesktop(IWidgetSet& widget_set) {
  qt::QtWidgetSet* set = qt::QtWidgetSet::From(widget_set);
  if (set == nullptr)
    throw Exception("The desktop service needs the Qt widget set");
  return std::make_unique<qt::QtDesktop>(*set);
}

}  // namespace platform
