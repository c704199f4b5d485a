/*
 * Builds the Qt widget behind a control and keeps the two in step in both directions. CreatePeer
 * picks a peer by control kind, finds the parent's widget in the registry and runs SyncAll once
 * the peer is complete. Later changes arrive through Sync, which offers the property to SyncOwn
 * first and applies the common handling when that returns false. User actions travel the other
 * way, from Qt signals and event overrides through GuardEvent into the control's Native calls.
 * Either side may go first: a dying peer cuts its connections and releases the widget, while a
 * dying widget makes the control drop its peer.
 */
#include "ui/qt/qt_peers.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "ui/qt/qt_canvas.h"
#include "ui/qt/qt_x11.h"
#include "ui/qt/tray_host_watch.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace platform::qt {
namespace {

// ---- Button ---------------------------------------------------------------------------------

class ButtonPeer final : public QtPeer {
 public:
  // The public constructor creates the widget and delegates, so that the private one can hand it
  // to QtPeer and also keep it under its exact type. The other peers with a typed widget do the
  // same.
  ButtonPeer(const std::shared_ptr<Registry>& registry, TWinControl& control, QWidget* parent)
      : ButtonPeer(registry, control, new QPushButton(parent)) {}

 protected:
  bool SyncOwn(Prop what) override {
    if (what != Prop::Caption)
      return false;
    button_->setText(Text(control().Caption()));
    return true;
  }

 private:
  ButtonPeer(const std::shared_ptr<Registry>& registry, TWinControl& control, QPushButton* button)
      : QtPeer(registry, control, button, false), button_(button) {
    // Enter clicks a focused button as Space does (a plain QWidget parent would not make it
    // an auto-default button by itself).
    button_->setAutoDefault(true);
    // The lambda holds a bare reference to the control, so the connection must be tracked:
    // QtPeer's destructor cuts it before the widget, which lives a little longer, can emit another
    // click.
    Track(QObject::connect(button_, &QPushButton::clicked, [&control] {
      GuardEvent(&control, [&control] { control.NativeClick(); });
    }));
  }
  // Not owned here: QtPeer releases it. SyncOwn may use it unchecked because Sync returns early
  // once the widget is gone.
  QPushButton* button_;
};

// ---- BitBtn: a flat push button showing a glyph frame ---------------------------------------

class GlyphButton final : public QPushButton {
 public:
  explicit GlyphButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(true);
    // Makes Qt repaint when the pointer enters or leaves; without it the raised edge, which
    // depends on underMouse(), would not follow the pointer.
    setAttribute(Qt::WA_Hover);
  }
  void SetGlyphs(QPixmap normal, QPixmap disabled) {
    normal_ = std::move(normal);
    disabled_ = std::move(disabled);
    update();
  }

 protected:
  // Replaces the style's drawing completely, so background, edge, glyph and caption all have to be
  // painted here.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    const QPalette& pal = palette();
    p.fillRect(r, pal.color(QPalette::Button));
    const bool down = isDown();
    // Flat until touched: a raised edge under the pointer, a sunken one while pressed.
    if (down || (underMouse() && isEnabled())) {
      // Light comes from the top left: a raised button has light top and left edges and dark
      // bottom and right ones, and pressing swaps the two colours.
      const QColor tl = down ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
      const QColor br = down ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
      p.setPen(tl);
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(br);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
    }
    const QPixmap& glyph = isEnabled() ? normal_ : disabled_;
    const int shift = down ? 1 : 0;
    const QString caption = text();
    // Glyph and caption are centred as one block, with a gap only when both are there. In a button
    // 100 wide, a 16 pixel glyph and 40 pixels of text make a total of 60, so the glyph starts at
    // 20 and the text at 40; pressing moves both by one pixel right and down.
    const int gap = (!glyph.isNull() && !caption.isEmpty()) ? 4 : 0;
    const int text_w = caption.isEmpty() ? 0 : fontMetrics().horizontalAdvance(caption);
    const int total = glyph.width() + gap + text_w;
    int x = (r.width() - total) / 2 + shift;
    if (!glyph.isNull()) {
      p.drawPixmap(x, (r.height() - glyph.height()) / 2 + shift, glyph);
      x += glyph.width() + gap;
    }
    if (!caption.isEmpty()) {
      p.setPen(
          pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
      p.drawText(QRect(x, shift, text_w, r.height()), Qt::AlignVCenter | Qt::TextShowMnemonic,
                 caption);
    }
  }

 private:
  QPixmap normal_;
  QPixmap disabled_;
};

// Frame `index` of a glyph strip with every pixel of the strip's bottom-left colour made
// transparent; a null pixmap when the strip is malformed.
QPixmap GlyphFrame(const ArgbImage& strip, int frames, int index) {
  // The pixel count must match the dimensions exactly, or the At() calls below could read outside
  // the strip. The multiplication is done in size_t so that it does not overflow an int.
  const auto count = static_cast<std::size_t>(strip.width) * static_cast<std::size_t>(strip.height);
  if (strip.width <= 0 || strip.height <= 0 || strip.pixels.size() != count || frames <= 0)
    return {};
  // Frames lie side by side. A strip 32 wide with 2 frames gives a frame width of 16, and frame 1
  // reads columns 16 to 31. With a width of 33 the odd last column is ignored, and with more
  // frames than columns the width becomes 0 and the result is a null pixmap.
  const int fw = strip.width / frames;
  if (fw <= 0 || index >= frames)
    return {};
  // The key is taken from the whole strip, not from the requested frame, so all frames share one
  // transparent colour. Alpha is masked off here and in the comparison below: only the colour
  // decides.
  const std::uint32_t key = strip.At(0, strip.height - 1) & 0x00FFFFFFu;
  QImage img(fw, strip.height, QImage::Format_ARGB32);
  if (img.isNull())
    return {};
  for (int y = 0; y < strip.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < fw; ++x) {
      const std::uint32_t px = strip.At(index * fw + x, y);
      // A matching pixel becomes fully transparent; any other keeps its own alpha, so a strip
      // whose pixels carry alpha 0 would stay invisible.
      row[x] = (px & 0x00FFFFFFu) == key ? 0u : px;
    }
  }
  return QPixmap::fromImage(img);
}

// Shows caption and glyph together, since both are refreshed by the caption property; a changed
// glyph reaches the screen through a Caption sync.
class BitBtnPeer final : public QtPeer {
 public:
  BitBtnPeer(const std::shared_ptr<Registry>& registry, TBitBtn& control, QWidget* parent)
      : BitBtnPeer(registry, control, new GlyphButton(parent)) {}

 protected:
  bool SyncOwn(Prop what) override {
    if (what != Prop::Caption)
      return false;
    // The glyph travels with the caption: both are what the button shows.
    button_->setText(Text(btn_.Caption()));
    // GlyphFrame rejects a frame count below 1, so a count of 0 is treated as one frame covering
    // the whole strip.
    const int frames = std::max(1, btn_.NumGlyphs());
    QPixmap normal = GlyphFrame(btn_.Glyph(), frames, 0);
    QPixmap disabled = frames >= 2 ? GlyphFrame(btn_.Glyph(), frames, 1) : QPixmap();
    // A strip with a single frame has no disabled picture, so the style derives one from the
    // normal frame. With no usable glyph both pixmaps stay null and only the caption is drawn.
    if (disabled.isNull() && !normal.isNull()) {
      QStyleOption opt;
      opt.initFrom(button_);
      disabled = button_->style()->generatedIconPixmap(QIcon::Disabled, normal, &opt);
    }
    button_->SetGlyphs(std::move(normal), std::move(disabled));
    return true;
  }

 private:
  BitBtnPeer(const std::shared_ptr<Registry>& registry, TBitBtn& control, GlyphButton* button)
      : QtPeer(registry, control, button, false), btn_(control), button_(button) {
    Track(QObject::connect(button_, &QPushButton::clicked, [&control] {
      GuardEvent(&control, [&control] { control.NativeClick(); });
    }));
  }
  TBitBtn& btn_;
  GlyphButton* button_;
};

// ---- CheckBox -------------------------------------------------------------------------------

// The component owns the state: a click asks it to flip, and the box then shows what it holds.
class CheckWidget final : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // Left empty so that Qt does not flip the box on a click; the mark changes only through
  // ShowChecked.
  void nextCheckState() override {}
};

// Keeps the box a mirror of the component: a Checked sync and the end of a click both lead to
// ShowChecked, which reads the state afresh.
class CheckBoxPeer final : public QtPeer {
 public:
  CheckBoxPeer(const std::shared_ptr<Registry>& registry, TCheckBox& control, QWidget* parent)
      : CheckBoxPeer(registry, control, new CheckWidget(parent)) {}

 protected:
  bool SyncOwn(Prop what) override {
    switch (what) {
      case Prop::Caption:
        box_->setText(Text(check_.Caption()));
        return true;
      case Prop::Checked:
        ShowChecked();
        return true;
      default:
        return false;
    }
  }

 private:
  CheckBoxPeer(const std::shared_ptr<Registry>& registry, TCheckBox& control, CheckWidget* box)
      : QtPeer(registry, control, box, false), check_(control), box_(box) {
    Track(QObject::connect(box_, &QCheckBox::clicked, [this] {
      QPointer<QCheckBox> alive(box_);
      GuardEvent(&check_, [this] { check_.NativeClick(); });
      // The handler may have changed the state back or freed the box.
      if (alive)
        ShowChecked();
    }));
  }
  void ShowChecked() {
    // Setting the mark from the component is not a user action, so the box emits no toggle signals
    // for it.
    const QSignalBlocker block(box_);
    box_->setChecked(check_.Checked());
  }
  TCheckBox& check_;
  CheckWidget* box_;
};

// ---- Memo -----------------------------------------------------------------------------------

std::vector<std::string> SplitLines(const QString& text) {
  // Empty text means no lines at all, whereas split() would return one empty string. Otherwise a
  // trailing break counts: "a\n" gives two lines, "a" and an empty one.
  std::vector<std::string> lines;
  if (text.isEmpty())
    return lines;
  for (const QString& line : text.split(QChar(u'\n')))
    lines.push_back(line.toStdString());
  return lines;
}

// Puts breaks between lines and none after the last, so that the two lines "a" and "b" become
// "a\nb" and SplitLines can take them apart again.
QString JoinLines(const std::vector<std::string>& lines) {
  QStringList parts;
  parts.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines)
    parts << Text(line);
  return parts.join(QChar(u'\n'));
}

// Keeps an alClient memo the size of its parent's client area.
class FillParent final : public QObject {
 public:
  // The callback refers to the peer that made the filter, so the filter must not outlive that
  // peer.
  FillParent(QObject* owner, std::function<void()> fit) : QObject(owner), fit_(std::move(fit)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize)
      fit_();
    // The event is only observed: the base implementation returns false, so the parent still
    // handles its own resize.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> fit_;
};

// Carries text both ways between control and editor, and resizes the editor with its parent while
// the control is aligned alClient. The updating_ flag separates text set by the program from text
// typed by the user.
class MemoPeer final : public QtPeer {
 public:
  MemoPeer(const std::shared_ptr<Registry>& registry, TMemo& control, QWidget* parent)
      : MemoPeer(registry, control, new QPlainTextEdit(parent)) {}
  // The filter was made without a QObject owner, so it is deleted here. Its destruction also
  // removes it from the parent widget, which would otherwise call into a dead peer on the next
  // resize. Deleting null is harmless when there was no parent.
  ~MemoPeer() override { delete filter_; }

 protected:
  bool SyncOwn(Prop what) override {
    switch (what) {
      case Prop::Lines: {
        // Wrapping, scroll bars and read-only state have no case of their own in this switch, so
        // they are refreshed along with the lines.
        ApplyOptions();
        // setPlainText emits textChanged before it returns. The flag keeps that signal from
        // sending the program's own text back to it as an edit.
        updating_ = true;
        edit_->setPlainText(JoinLines(memo_.Lines()));
        updating_ = false;
        return true;
      }
      case Prop::Bounds:
        // Without alClient the common code in Sync places the widget from the control's own
        // numbers; with it those numbers are ignored and the parent's area decides.
        if (memo_.Align() != alClient)
          return false;
        Fit();
        return true;
      default:
        return false;
    }
  }

 private:
  MemoPeer(const std::shared_ptr<Registry>& registry, TMemo& control, QPlainTextEdit* edit)
      : QtPeer(registry, control, edit, false), memo_(control), edit_(edit) {
    ApplyOptions();
    Track(QObject::connect(edit_, &QPlainTextEdit::textChanged, [this] {
      if (updating_)
        return;
      // The complete text is split and handed over at each change, not just the part that was
      // edited.
      GuardEvent(&memo_, [this] { memo_.NativeLinesChanged(SplitLines(edit_->toPlainText())); });
    }));
    if (QWidget* parent = edit_->parentWidget()) {
      // The filter stays installed whatever the alignment is now and tests it at each resize, so a
      // control that becomes alClient later is followed too.
      filter_ = new FillParent(nullptr, [this] {
        if (memo_.Align() == alClient)
          Fit();
      });
      parent->installEventFilter(filter_);
    }
  }
  void ApplyOptions() {
    const bool wrap = memo_.WordWrap();
    edit_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    edit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const TScrollStyle s = memo_.ScrollBars();
    const bool vertical = s == ssVertical || s == ssBoth;
    // Wrapped lines never need sideways scrolling, so wrapping overrules the horizontal bar:
    // ssBoth with WordWrap shows just the vertical one.
    const bool horizontal = !wrap && (s == ssHorizontal || s == ssBoth);
    edit_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
    edit_->setReadOnly(memo_.ReadOnly());
  }
  // Fills the parent's contents area, then reports the new rectangle to the control, whose stored
  // bounds would otherwise still hold the old position and size.
  void Fit() {
    QWidget* parent = edit_->parentWidget();
    if (parent == nullptr)
      return;
    const QRect area = parent->contentsRect();
    edit_->setGeometry(area);
    GuardEvent(&memo_,
               [&] { memo_.NativeBoundsChanged(area.x(), area.y(), area.width(), area.height()); });
  }
  TMemo& memo_;
  QPlainTextEdit* edit_;
  FillParent* filter_ = nullptr;
  bool updating_ = false;
};

// ---- Painted --------------------------------------------------------------------------------

class PaintedWidget final : public QWidget, public Linked {
 public:
  explicit PaintedWidget(QWidget* parent) : QWidget(parent) {
    // Promises Qt that each paint covers the whole widget, so Qt does not erase the background
    // first. The branch without a control therefore has to fill the rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Gives null both when the peer has cleared the link and when the control is not a
    // TCustomControl; either way a plain background is drawn.
    auto* control = dynamic_cast<TCustomControl*>(linked);
    if (control == nullptr) {
      p.fillRect(rect(), palette().color(QPalette::Window));
      return;
    }
    // Exceptions must not travel through Qt's event dispatch, so one thrown while painting is
    // caught here and kept for later.
    try {
      PaintControl(p, *control, width(), height());
    } catch (...) {
      ReportLater(std::current_exception());
    }
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    // Accepted even without a control, so that the event does not go on to the parent widget and
    // open a menu there.
    e->accept();
    TWinControl* control = linked;
    if (control == nullptr)
      return;
    // Screen coordinates, not widget ones, are what the control receives.
    const QPoint at = e->globalPos();
    GuardEvent(control, [&] { control->NativeContextMenu(at.x(), at.y()); });
  }

 private:
  // An error box inside a paint event would paint again beneath it; the report waits for the
  // event loop, once per failing paint run.
  void ReportLater(const std::exception_ptr& error) {
    // While one report is queued further errors are dropped, so a burst of failing repaints yields
    // a single report carrying the first error.
    if (report_pending_)
      return;
    report_pending_ = true;
    QPointer<PaintedWidget> self(this);
    // The timer has no receiver, so it fires even when the widget has been deleted meanwhile. The
    // error is still reported then, and the guarded pointer only protects the flag.
    QTimer::singleShot(0, [self, error] {
      if (self)
        self->report_pending_ = false;
      try {
        // ReportException takes no argument; rethrowing makes the stored error the current
        // exception while it runs.
        std::rethrow_exception(error);
      } catch (...) {
        if (IApplicationEvents* application = ApplicationEvents())
          application->ReportException();
      }
    });
  }
  bool report_pending_ = false;
};

class PaintedPeer final : public QtPeer {
 public:
  PaintedPeer(const std::shared_ptr<Registry>& registry, TWinControl& control, QWidget* parent)
      : PaintedPeer(registry, control, new PaintedWidget(parent)) {}

 protected:
  bool SyncOwn(Prop) override { return false; }

 private:
  PaintedPeer(const std::shared_ptr<Registry>& registry, TWinControl& control,
              PaintedWidget* widget)
      : QtPeer(registry, control, widget, false) {
    // Set only after QtPeer has been constructed; until then the widget has no control and would
    // paint a plain background. QtPeer's destructor clears it again.
    widget->linked = &control;
  }
};

// ---- Hidden message window ------------------------------------------------------------------

class HiddenPeer final : public QtPeer {
 public:
  HiddenPeer(const std::shared_ptr<Registry>& registry, TWinControl& control, QWidget* parent)
      : QtPeer(registry, control, new QWidget(parent), false) {
    // Besides having no size, the widget is hidden explicitly, because Qt shows children that were
    // not hidden together with their parent.
    widget()->setFixedSize(0, 0);
    widget()->hide();
  }

 protected:
  // Never shown and never sized: only messages reach it (Perform / NativeMessage).
  bool SyncOwn(Prop what) override { return what == Prop::Bounds || what == Prop::Visible; }
};

}  // namespace

// ---- QtPeer ---------------------------------------------------------------------------------

QtPeer::QtPeer(std::shared_ptr<Registry> registry, TWinControl& control, QWidget* widget, bool form)
    : registry_(std::move(registry)), control_(control), widget_(widget) {
  // The state is not synced here: SyncOwn is virtual and the derived part does not exist yet, so
  // CreatePeer calls SyncAll once construction is finished.
  handle_ = registry_->AddWindow(control_, *widget, form);
  Track(QObject::connect(widget, &QObject::destroyed, [this] { WidgetDestroyed(); }));
}

QtPeer::~QtPeer() {
  // Connections go first. The deferred deletion below still emits destroyed, which would otherwise
  // call WidgetDestroyed on a peer that no longer exists.
  for (const auto& c : connections_)
    QObject::disconnect(c);
  registry_->RemoveWindow(handle_);
  // Null when the widget died first; then only the connections and the registry entry are left to
  // clean up.
  if (QWidget* w = widget_) {
    if (auto* link = dynamic_cast<Linked*>(w))
      link->linked = nullptr;
    // The peer may go while the widget is still inside one of its own event handlers (a
    // click handler that frees the control): hide it now, delete it from the event loop.
    w->hide();
    w->deleteLater();
  }
}

void QtPeer::WidgetDestroyed() {
  // The widget went with its parent; the control forgets this peer (which deletes it).
  widget_ = nullptr;
  // This must stay the last statement, since no member may be touched once the peer is gone.
  control_.NativeDestroyed();
}

QWidget* QtPeer::ParentWidget() const {
  TWinControl* parent = control_.Parent();
  if (parent == nullptr)
    return nullptr;
  // Goes through the registry rather than the parent's peer; an unknown handle and a widget that
  // has already died both give null.
  const Registry::Window* w = registry_->FindWindow(parent->Handle());
  return w != nullptr ? w->widget.data() : nullptr;
}

void QtPeer::SyncAll() {
  // Visible comes last so that the widget appears with its place, font, colours and text already
  // set. Repaint and Focus are left out because they are requests, not state.
  for (Prop p : {Prop::Bounds, Prop::Font, Prop::Color, Prop::Caption, Prop::Hint, Prop::Enabled,
                 Prop::Checked, Prop::Lines, Prop::FormStyle, Prop::Visible}) {
    Sync(p);
    if (widget_ == nullptr)
      return;
  }
}

void QtPeer::Sync(Prop what) {
  QWidget* w = widget_;
  if (w == nullptr)
    return;
  // A kind that returns true takes the property over completely, and the common handling below is
  // skipped.
  if (SyncOwn(what))
    return;
  switch (what) {
    case Prop::Bounds:
      // Negative sizes are raised to zero: a width of -5 becomes 0, while left and top may stay
      // negative.
      w->setGeometry(control_.Left(), control_.Top(), std::max(0, control_.Width()),
                     std::max(0, control_.Height()));
      break;
    case Prop::Visible:
      // A control without a parent window has nowhere to be shown.
      w->setVisible(control_.Visible() && w->parentWidget() != nullptr);
      break;
    case Prop::Enabled:
      w->setEnabled(control_.Enabled());
      break;
    case Prop::Hint:
      w->setToolTip(control_.ShowHint() ? Text(control_.Hint()) : QString());
      break;
    case Prop::Font:
      w->setFont(ToQFont(control_.Font()));
      // The text colour is part of the control's font, so a font change has to refresh the palette
      // as well.
      ApplyColors(*w, control_);
      break;
    case Prop::Color:
      ApplyColors(*w, control_);
      break;
    case Prop::Repaint:
      w->update();
      break;
    case Prop::Focus:
      w->setFocus(Qt::OtherFocusReason);
      break;
    // A plain widget has nothing common to set for these. A painted control's caption, for
    // example, is declined by its SyncOwn and ends here without effect.
    case Prop::Caption:
    case Prop::Checked:
    case Prop::Lines:
    case Prop::FormStyle:
      break;
  }
}

void ApplyColors(QWidget& widget, const TControl& control) {
  QPalette pal = widget.palette();
  const QColor back = ToQColor(control.Color());
  const QColor text = ToQColor(control.Font().Color);
  // Without a group argument the colour applies to the active, inactive and disabled state alike,
  // so the background stays the same when a control is disabled.
  for (auto role : {QPalette::Window, QPalette::Button})
    pal.setColor(role, back);
  // A text editor fills its text area with Base rather than Window, so it needs the background
  // there too.
  if (dynamic_cast<QPlainTextEdit*>(&widget) != nullptr)
    pal.setColor(QPalette::Base, back);
  // Disabled text keeps the palette's grey.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
      pal.setColor(group, role, text);
  }
  widget.setPalette(pal);
}

void PrepareTopLevel(const Registry& registry, QWidget& window, NativeHandle handle,
                     FrameKind frame) {
  // These settings are meant for a window that is not mapped yet, so a visible one is left alone,
  // as is everything when X11 is not available.
  if (window.isVisible() || !x11::Available())
    return;
  const bool skip = SkipsTaskbarNow(registry, handle);
  x11::PrepareUnmapped(window, skip, window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  if (frame == FrameKind::Fixed)
    x11::DropResizeFunction(window);
}

std::unique_ptr<INativeControl> CreatePeer(const std::shared_ptr<Registry>& registry,
                                           TWinControl& control) {
  std::unique_ptr<QtPeer> peer;
  const ControlKind kind = control.Kind();
  if (kind == ControlKind::Form) {
    peer = CreateFormPeer(registry, control);
  } else {
    QWidget* parent = nullptr;
    if (TWinControl* p = control.Parent()) {
      // The parent's widget must already be registered to be found. Otherwise the new widget is
      // made without a parent, and the common Visible handling will not show it.
      const Registry::Window* w = registry->FindWindow(p->Handle());
      if (w != nullptr)
        parent = w->widget.data();
    }
    switch (kind) {
      case ControlKind::Button:
        peer = std::make_unique<ButtonPeer>(registry, control, parent);
        break;
      case ControlKind::BitBtn:
        // The kind is only what the control claims; the cast checks it. On a mismatch peer stays
        // null and the hidden fallback below takes over.
        if (auto* b = dynamic_cast<TBitBtn*>(&control))
          peer = std::make_unique<BitBtnPeer>(registry, *b, parent);
        break;
      case ControlKind::CheckBox:
        if (auto* c = dynamic_cast<TCheckBox*>(&control))
          peer = std::make_unique<CheckBoxPeer>(registry, *c, parent);
        break;
      case ControlKind::Memo:
        if (auto* m = dynamic_cast<TMemo*>(&control))
          peer = std::make_unique<MemoPeer>(registry, *m, parent);
        break;
      case ControlKind::Painted:
        peer = std::make_unique<PaintedPeer>(registry, control, parent);
        break;
      case ControlKind::Hidden:
      case ControlKind::Form:
        break;
    }
    // A kind whose class does not match what it claims still gets a window: a hidden one.
    if (peer == nullptr)
      peer = std::make_unique<HiddenPeer>(registry, control, parent);
  }
  // Reached with null only for a form for which CreateFormPeer returned nothing; the caller thus
  // gets a peer in every case.
  if (peer == nullptr)
    peer = std::make_unique<HiddenPeer>(registry, control, nullptr);
  peer->SyncAll();
  return peer;
}

}  // namespace platform::qt
