// The form peer: a top-level window whose client area is the form's ClientWidth × ClientHeight
// and whose Left/Top are the outer frame's position.
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <functional>

#include "ui/qt/qt_canvas.h"
#include "ui/qt/qt_peers.h"
#include "ui/qt/qt_x11.h"
#include "ui/qt/tray_host_watch.h"
#include "vcl/Forms.h"

namespace platform::qt {
namespace {

Qt::WindowFlags FlagsFor(const TForm& form) {
  Qt::WindowFlags f = Qt::Window;
  if (form.BorderStyle() != bsSizeable) {
    // A fixed frame: caption and close box, and minimise/maximise only for bsSingle.
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint;
    if (form.BorderStyle() == bsSingle)
      f |= Qt::WindowMinimizeButtonHint;
  }
  if (form.FormStyle() == fsStayOnTop)
    f |= Qt::WindowStaysOnTopHint;
  return f;
}

// Wayland keeps the places of windows from their clients: Qt's idea of a window's place there
// is made up (the top left corner), so it must not overwrite the place the program asked for.
bool PlacesKnown() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QMargins FrameOf(const QWidget& w) {
  const QRect inner = w.geometry();
  const QRect outer = w.frameGeometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

class FormWidget final : public QWidget, public Linked {
 public:
  explicit FormWidget(Qt::WindowFlags flags) : QWidget(nullptr, flags) {
    setAutoFillBackground(true);
  }
  TForm* form() const { return dynamic_cast<TForm*>(linked); }
  /// Called whenever the window manager may have told the frame's size.
  std::function<void()> on_geometry;
  /// Called when the window is minimised or restored.
  std::function<void()> on_state;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The component decides: hide, end a modal showing, or end the run.
    e->ignore();
    TForm* f = form();
    // A form disabled by another form's modal showing takes no close request either.
    if (f == nullptr || !isEnabled())
      return;
    GuardEvent(f, [f] { f->NativeCloseRequest(); });
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    if (on_geometry)
      on_geometry();
    if (PlacesKnown())
      Report();
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && on_state)
      on_state();
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    if (on_geometry)
      on_geometry();
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (on_geometry)
      on_geometry();
    TForm* f = form();
    if (f != nullptr && f->BorderStyle() == bsSizeable)
      Report();
  }

 private:
  // Only what the user or the window manager did is news: the component's own requests
  // arrive here while the window is still hidden.
  void Report() {
    TForm* f = form();
    if (f == nullptr || !isVisible())
      return;
    const bool sizeable = f->BorderStyle() == bsSizeable;
    const int w = sizeable ? width() : f->ClientWidth();
    const int h = sizeable ? height() : f->ClientHeight();
    const QPoint at = PlacesKnown() ? pos() : QPoint(f->Left(), f->Top());
    GuardEvent(f, [&] { f->NativeBoundsChanged(at.x(), at.y(), w, h); });
  }
};

class FormPeer final : public QtPeer {
 public:
  FormPeer(const std::shared_ptr<Registry>& registry, TForm& form)
      : FormPeer(registry, form, new FormWidget(FlagsFor(form))) {}

 protected:
  bool SyncOwn(Prop what) override {
    switch (what) {
      case Prop::Bounds:
        ApplyBounds();
        return true;
      case Prop::Visible:
        if (form_.Visible()) {
          Show();
        } else if (HidingStrands(form_)) {
          Minimise();
        } else {
          widget_->hide();
        }
        return true;
      case Prop::Caption:
        widget_->setWindowTitle(Text(form_.Caption()));
        return true;
      case Prop::FormStyle:
        ApplyStacking();
        return true;
      case Prop::Enabled:
        // Not just Enabled: no input while another form is shown modally, however this one is
        // shown meanwhile.
        widget_->setEnabled(form_.TakesInput());
        return true;
      case Prop::Focus:
        widget_->raise();
        widget_->activateWindow();
        return true;
      default:
        return false;
    }
  }

 private:
  FormPeer(const std::shared_ptr<Registry>& registry, TForm& form, FormWidget* widget)
      : QtPeer(registry, form, widget, true), form_(form), widget_(widget) {
    widget_->linked = &form;
    widget_->on_geometry = [this] { Framed(); };
    widget_->on_state = [this] { StateChanged(); };
    Track(QObject::connect(&TrayHostWatch::Get(), &TrayHostWatch::Changed, widget_,
                           [this] { TrayHostsChanged(); }));
  }

  // Without a tray host a hidden main form could not be brought back: it is minimised
  // instead, keeping its task-bar button, and counts as hidden.
  void Minimise() {
    PrepareTopLevel(*registry(), *widget_, Handle(),
                    form_.BorderStyle() == bsSizeable ? FrameKind::Sizeable : FrameKind::Fixed);
    widget_->showMinimized();
  }

  // Restored from the task bar while it counts as hidden: the form is shown again.
  void StateChanged() {
    if (!form_.Visible() && widget_->isVisible() && !widget_->isMinimized())
      GuardEvent(&form_, [this] { form_.SetVisible(true); });
  }

  void TrayHostsChanged() {
    const bool reachable = TrayHostWatch::Get().IconReachable();
    if (reachable == tray_reachable_)
      return;
    tray_reachable_ = reachable;
    if (form_.Visible()) {
      if (widget_->isVisible())
        x11::RequestSkipTaskbar(*widget_, SkipsTaskbarNow(*registry(), Handle()));
      return;
    }
    if (reachable) {
      // Minimised for want of a host: hidden now, as it would have been with one.
      if (widget_->isVisible())
        widget_->hide();
    } else if (shown_once_ && !widget_->isVisible() && HidingStrands(form_)) {
      Minimise();  // the host went while the form was hidden
    }
  }

  // The first framing tells the frame's size: remember it for the forms shown later, and
  // centre again a form that was centred before any frame size was known.
  void Framed() {
    if (!widget_->isVisible())
      return;
    const QMargins m = FrameOf(*widget_);
    if (m.isNull())
      return;
    registry()->SetFrameMargins(m);
    if (centred_blind_) {
      centred_blind_ = false;
      CentreOnScreen();
    }
  }

  bool CentringPending() const { return form_.Position() == poScreenCenter && !form_.Positioned(); }

  void ApplyBounds() {
    const int w = std::max(0, form_.ClientWidth());
    const int h = std::max(0, form_.ClientHeight());
    if (form_.BorderStyle() == bsSizeable) {
      widget_->resize(w, h);
    } else {
      widget_->setFixedSize(w, h);
    }
    if (!CentringPending())
      widget_->move(form_.Left(), form_.Top());
  }

  // Switching the stacking must keep the native window (the notification area knows the
  // program's windows by it): QWindow::setFlag changes the hint on the live window, where
  // QWidget::setWindowFlags would destroy and recreate it. The widget's own copy of the flags
  // is kept in step without touching the window.
  void ApplyStacking() {
    const bool on = form_.FormStyle() == fsStayOnTop;
    Qt::WindowFlags f = widget_->windowFlags();
    f.setFlag(Qt::WindowStaysOnTopHint, on);
    widget_->overrideWindowFlags(f);
    if (QWindow* window = widget_->windowHandle()) {
      window->setFlag(Qt::WindowStaysOnTopHint, on);
      // Qt has just written its own frame hints again.
      if (form_.BorderStyle() != bsSizeable)
        x11::DropResizeFunction(*widget_);
    }
  }

  void Show() {
    CreateChildPeers(form_);
    if (CentringPending()) {
      centre_screen_ = CentringScreen();
      centred_blind_ = FrameMargins().isNull();
      CentreOnScreen();
      form_.MarkPositioned();
    }
    PrepareTopLevel(*registry(), *widget_, Handle(),
                    form_.BorderStyle() == bsSizeable ? FrameKind::Sizeable : FrameKind::Fixed);
    if (widget_->isMinimized())
      widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
    widget_->show();
    if (!shown_once_) {
      shown_once_ = true;
      ArrangeTabOrder();
    }
    widget_->raise();
    widget_->activateWindow();
  }

  // Native windows of the controls exist before the form is first seen; the component layer
  // makes them only on demand.
  static void CreateChildPeers(TWinControl& parent) {
    for (TControl* child : std::vector<TControl*>(parent.ChildControls())) {
      if (auto* wc = dynamic_cast<TWinControl*>(child)) {
        wc->Handle();
        CreateChildPeers(*wc);
      }
    }
  }

  // The tab chain follows TabOrder; the first control in it that takes the focus by tab gets
  // it when the window is first activated (a button there answers Enter and Space at once).
  void ArrangeTabOrder() {
    struct Stop {
      int order;
      TWinControl* control;
      QWidget* widget;
    };
    std::vector<Stop> stops;
    for (TControl* child : form_.ChildControls()) {
      auto* wc = dynamic_cast<TWinControl*>(child);
      if (wc == nullptr)
        continue;
      const Registry::Window* w = registry()->FindWindow(wc->Handle());
      if (w == nullptr || w->widget == nullptr)
        continue;
      stops.push_back({wc->TabOrder() < 0 ? INT_MAX : wc->TabOrder(), wc, w->widget.data()});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.order < b.order; });
    for (std::size_t i = 1; i < stops.size(); ++i)
      QWidget::setTabOrder(stops[i - 1].widget, stops[i].widget);
    for (const Stop& s : stops) {
      if ((s.widget->focusPolicy() & Qt::TabFocus) != 0 && s.control->Visible() &&
          s.control->Enabled()) {
        s.widget->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  }

  // Centred on the screen of the program's active window (else the primary screen), never
  // left of or above that screen's corner.
  static QScreen* CentringScreen() {
    QWidget* active = QApplication::activeWindow();
    return active != nullptr ? active->screen() : QGuiApplication::primaryScreen();
  }

  void CentreOnScreen() {
    QScreen* screen = centre_screen_ != nullptr ? centre_screen_.data() : CentringScreen();
    if (screen == nullptr)
      return;
    const QMargins frame = FrameMargins();
    const int fw = form_.ClientWidth() + frame.left() + frame.right();
    const int fh = form_.ClientHeight() + frame.top() + frame.bottom();
    const QRect area = screen->geometry();
    const int left = area.x() + std::max(0, (area.width() - fw) / 2);
    const int top = area.y() + std::max(0, (area.height() - fh) / 2);
    widget_->move(left, top);
    form_.NativeBoundsChanged(left, top, form_.ClientWidth(), form_.ClientHeight());
  }

  // The frame is not known before the window manager has framed the window once: its own
  // frame, another framed form's, or the last one seen stand in.
  QMargins FrameMargins() const {
    if (widget_->isVisible() && !FrameOf(*widget_).isNull())
      return FrameOf(*widget_);
    for (const auto& [handle, w] : registry()->Forms()) {
      if (w != widget_ && w->isVisible() && !FrameOf(*w).isNull())
        return FrameOf(*w);
    }
    return registry()->FrameMargins();
  }

  TForm& form_;
  FormWidget* widget_;
  bool shown_once_ = false;
  bool centred_blind_ = false;
  bool tray_reachable_ = TrayHostWatch::Get().IconReachable();
  QPointer<QScreen> centre_screen_;
};

}  // namespace

std::unique_ptr<QtPeer> CreateFormPeer(const std::shared_ptr<Registry>& registry,
                                       TWinControl& control) {
  auto* form = dynamic_cast<TForm*>(&control);
  if (form == nullptr)
    return nullptr;
  return std::make_unique<FormPeer>(registry, *form);
}

}  // namespace platform::qt
