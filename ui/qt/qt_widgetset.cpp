#include "ui/qt/qt_widgetset.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QIconEngine>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "formats/image_decode.h"
#include "ui/qt/qt_canvas.h"
#include "ui/qt/qt_free_watch.h"
#include "ui/qt/qt_peers.h"
#include "ui/qt/qt_session.h"
#include "ui/qt/qt_x11.h"
#include "ui/qt/tray_host_watch.h"
#include "ui/system.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace platform::qt {
namespace {

// ---- timers and icons -----------------------------------------------------------------------

class QtTimer final : public INativeTimer {
 public:
  explicit QtTimer(TTimer& timer) : timer_(timer), qtimer_(new QTimer) {
    qtimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(qtimer_, &QTimer::timeout, [this] {
      // The tick may free the TTimer and with it this object; `alive` outlives both.
      const std::shared_ptr<bool> alive = alive_;
      in_tick_ = true;
      timer_.NativeTick();
      if (*alive)
        in_tick_ = false;
    });
    Sync();
  }
  ~QtTimer() override {
    *alive_ = false;
    qtimer_->stop();
    QObject::disconnect(qtimer_, nullptr, nullptr, nullptr);
    // Still inside its own timeout signal: let the event loop delete it.
    if (in_tick_) {
      qtimer_->deleteLater();
    } else {
      delete qtimer_;
    }
  }
  void Sync() override {
    qtimer_->stop();
    if (timer_.Enabled() && timer_.Interval() > 0)
      qtimer_->start(static_cast<int>(std::min<unsigned>(timer_.Interval(), INT_MAX)));
  }

 private:
  TTimer& timer_;
  QTimer* qtimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool in_tick_ = false;
};

// One picture, shrunk while it is painted where the place is smaller and never enlarged (as Qt's
// own engine does). Qt's engine also keeps every shrunk copy in the global pixmap cache, whose
// ageing timer then wakes the program every 30 seconds between the minute ticks; shrinking a
// 16 x 16 picture at paint time costs microseconds once a minute.
class PictureIconEngine final : public QIconEngine {
 public:
  explicit PictureIconEngine(QPixmap picture) : picture_(std::move(picture)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    QRect target(QPoint(), actualSize(rect.size(), mode, state));
    target.moveCenter(rect.center());
    const bool smooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawPixmap(target, picture_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const QSize own = picture_.size();
    if (own.width() <= size.width() && own.height() <= size.height())
      return own;
    return own.scaled(size, Qt::KeepAspectRatio);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QSize wanted = actualSize(size, mode, state);
    if (wanted == picture_.size() || wanted.isEmpty())
      return picture_;
    return picture_.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {picture_.size()}; }
  QString key() const override { return QStringLiteral("varnok-picture"); }
  QIconEngine* clone() const override { return new PictureIconEngine(picture_); }

 private:
  QPixmap picture_;
};

QIcon ToQIcon(const ArgbImage& image) {
  const auto count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxImageSide ||
      image.height > kMaxImageSide || image.pixels.size() != count)
    return {};
  QImage img(image.width, image.height, QImage::Format_ARGB32);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < image.width; ++x)
      row[x] = image.At(x, y);
  }
  return QIcon(new PictureIconEngine(QPixmap::fromImage(img)));
}

class QtIcon final : public INativeIcon {
 public:
  QtIcon(std::shared_ptr<Registry> registry, const QIcon& icon)
      : registry_(std::move(registry)), handle_(registry_->AddIcon(icon)) {}
  ~QtIcon() override { registry_->RemoveIcon(handle_); }
  NativeHandle Handle() const override { return handle_; }

 private:
  std::shared_ptr<Registry> registry_;
  NativeHandle handle_;
};

// ---- modal showing --------------------------------------------------------------------------

// Ends a modal loop when its form is hidden (the component has already cleared Visible).
class ModalWatch final : public QObject {
 public:
  ModalWatch(TForm& form, QEventLoop& loop) : form_(form), loop_(loop) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && !form_.Visible())
      loop_.quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  TForm& form_;
  QEventLoop& loop_;
};

}  // namespace

// ---- QtWidgetSet ----------------------------------------------------------------------------

QtWidgetSet::QtWidgetSet() : registry_(std::make_shared<Registry>()) {
  bool made = false;
  QApplication& app = EnsureApplication(&made);
  if (made)
    owned_app_.reset(&app);
  session_end_ = std::make_unique<SessionEnd>();
}

QtWidgetSet::~QtWidgetSet() {
  session_end_.reset();
  if (owned_app_ != nullptr) {
    // Widgets handed to the event loop for deletion go while Qt is still whole.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    owned_app_.reset();
  }
}

QtWidgetSet* QtWidgetSet::From(IWidgetSet& widget_set) {
  return dynamic_cast<QtWidgetSet*>(&widget_set);
}

std::unique_ptr<INativeControl> QtWidgetSet::CreateControl(TWinControl& control) {
  return CreatePeer(registry_, control);
}

std::unique_ptr<INativeTimer> QtWidgetSet::CreateTimer(TTimer& timer) {
  return std::make_unique<QtTimer>(timer);
}

std::unique_ptr<INativeIcon> QtWidgetSet::CreateIcon(const ArgbImage& image) {
  // The tray makes a new icon at every refresh from the same few pictures. Handing Qt the same
  // QIcon for the same picture keeps its pixmap cache (and the tray's) from growing by one
  // pixmap a minute for as long as the program runs.
  constexpr std::size_t kCachedPictures = 8;
  auto same = [&](const std::pair<ArgbImage, QIcon>& entry) {
    return entry.first.width == image.width && entry.first.height == image.height &&
           entry.first.pixels == image.pixels;
  };
  auto it = std::find_if(icon_cache_.begin(), icon_cache_.end(), same);
  if (it == icon_cache_.end()) {
    QIcon icon = ToQIcon(image);
    if (icon.isNull())
      return std::make_unique<QtIcon>(registry_, icon);
    if (icon_cache_.size() == kCachedPictures)
      icon_cache_.erase(icon_cache_.begin());
    icon_cache_.emplace_back(image, std::move(icon));
    it = std::prev(icon_cache_.end());
  }
  return std::make_unique<QtIcon>(registry_, it->second);
}

void QtWidgetSet::SetApplicationTitle(const std::string& title) {
  title_ = title;
}

void QtWidgetSet::RunMessageLoop() {
  if (!quitting_) {
    QEventLoop loop;
    loops_.emplace_back(&loop);
    loop.exec();
    std::erase(loops_, QPointer<QEventLoop>(&loop));
  } else {
    // Asked to end before it began: what is queued already still gets handled.
    ProcessMessages();
  }
  quitting_ = false;
}

void QtWidgetSet::QuitMessageLoop() {
  quitting_ = true;
  // Posted, so that the messages already queued are handled first. Modal loops end as well:
  // the run is over, no form waits for its close any more.
  for (const QPointer<QEventLoop>& loop : loops_) {
    if (loop == nullptr)
      continue;
    QEventLoop* l = loop.data();
    QMetaObject::invokeMethod(
        l, [l] { l->quit(); }, Qt::QueuedConnection);
  }
}

void QtWidgetSet::ProcessMessages() {
  // A probe runs the handler only to learn its menu: whatever else waits must wait for the
  // loop, or its own popup would be taken for the probed one and its foreground request lost.
  if (probe_ != nullptr)
    return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtWidgetSet::RunModal(TForm& form) {
  QPointer<QWidget> w = FindWidget(form.Handle());
  if (w == nullptr)
    return;
  // The program's other forms take no input meanwhile (TForm::TakesInput, which the component
  // layer applies to every form however it is shown); the tray and the timers go on.
  QPointer<QWidget> was_active = QApplication::activeWindow();
  QEventLoop loop;
  ModalWatch watch(form, loop);
  w->installEventFilter(&watch);
  loops_.emplace_back(&loop);
  BringToFront(form);
  while (!quitting_ && form.Visible() && w != nullptr && w->isVisible())
    loop.exec();
  std::erase(loops_, QPointer<QEventLoop>(&loop));
  if (w != nullptr)
    w->removeEventFilter(&watch);
  // The window that was active before the showing gets the focus back, as an owner would.
  if (was_active != nullptr && was_active != w && was_active->isVisible())
    was_active->activateWindow();
}

void QtWidgetSet::BringToFront(TForm& form) {
  QWidget* w = FindWidget(form.Handle());
  if (w == nullptr)
    return;
  w->raise();
  w->activateWindow();
}

void QtWidgetSet::ShowErrorBox(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, Text(caption), Text(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  PrepareTopLevel(*registry_, box, 0, FrameKind::Sizeable);
  box.exec();
}

// The menus asked for during ProbePopupMenu, each watched from the moment it is asked for.
class QtWidgetSet::Probe {
 public:
  void Note(TPopupMenu& menu) {
    asked_.push_back(&menu);
    watch_->Watch(&menu);
  }
  TPopupMenu* Last() const {
    for (auto it = asked_.rbegin(); it != asked_.rend(); ++it) {
      if (!watch_->Gone(*it))
        return *it;
    }
    return nullptr;
  }

 private:
  std::vector<TPopupMenu*> asked_;
  std::unique_ptr<FreeWatch, FreeComponent> watch_{new FreeWatch};
};

TPopupMenu* QtWidgetSet::ProbePopupMenu(const std::function<void()>& f) {
  Probe probe;
  struct Restore {
    Probe*& slot;
    Probe* outer;
    ~Restore() { slot = outer; }
  } restore{probe_, std::exchange(probe_, &probe)};
  f();
  return probe.Last();
}

void QtWidgetSet::TrackPopupMenu(TPopupMenu& menu, int screen_x, int screen_y) {
  if (probe_ != nullptr) {
    probe_->Note(menu);
    return;
  }
  std::unique_ptr<FreeWatch, FreeComponent> watch(new FreeWatch);
  watch->Watch(&menu);
  QMenu qmenu;
  std::vector<std::pair<QAction*, TMenuItem*>> actions;
  for (TMenuItem* item : menu.Items()) {
    if (item->IsLine()) {
      qmenu.addSeparator();
    } else {
      // "&" marks the access key for Qt as it does for the component.
      actions.emplace_back(qmenu.addAction(Text(item->Caption())), item);
      watch->Watch(item);
    }
  }
  QAction* chosen = qmenu.exec(QPoint(screen_x, screen_y));
  if (chosen == nullptr || watch->Gone(&menu))
    return;
  for (const auto& [action, item] : actions) {
    if (action == chosen && !watch->Gone(item)) {
      TMenuItem* const clicked = item;  // clang-tidy (clang 14) cannot capture a binding
      GuardEvent(clicked, [clicked] { clicked->Click(); });
      return;
    }
  }
}

TWinControl* QtWidgetSet::FindControl(NativeHandle handle) {
  const Registry::Window* w = registry_->FindWindow(handle);
  return w != nullptr ? w->control : nullptr;
}

QWidget* QtWidgetSet::FindWidget(NativeHandle handle) const {
  const Registry::Window* w = registry_->FindWindow(handle);
  return w != nullptr ? w->widget.data() : nullptr;
}

QWidget* QtWidgetSet::ForegroundWidget(NativeHandle handle) const {
  if (registry_->IsApplication(handle)) {
    const IApplicationEvents* application = ApplicationEvents();
    TForm* main = application != nullptr ? application->MainForm() : nullptr;
    if (main == nullptr || !main->HandleAllocated())
      return nullptr;
    handle = main->Handle();
  }
  const Registry::Window* w = registry_->FindWindow(handle);
  return w != nullptr && w->form ? w->widget.data() : nullptr;
}

void QtWidgetSet::SetToolWindow(NativeHandle handle, bool on) {
  registry_->SetToolWindow(handle, on);
  // Forms not on screen get the state when they are next shown; shown ones are asked now.
  for (const auto& [h, w] : registry_->Forms()) {
    if (w->isVisible())
      x11::RequestSkipTaskbar(*w, SkipsTaskbarNow(*registry_, h));
  }
}

bool QtWidgetSet::IsWindow(NativeHandle handle) const {
  return registry_->IsApplication(handle) || registry_->FindWindow(handle) != nullptr;
}

}  // namespace platform::qt

namespace platform {

std::unique_ptr<IWidgetSet> CreateSystemWidgetSet() {
  return std::make_unique<qt::QtWidgetSet>();
}

}  // namespace platform
