#include "ui/qt/tray_host_watch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QString>
#include <cstdlib>
#include <memory>
#include <string>

#include "ui/qt/qt_widgetset.h"
#include "vcl/Forms.h"

namespace platform::qt {
namespace {

constexpr char kWatcher[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kHostRegistered[] = "IsStatusNotifierHostRegistered";
// Long enough for a panel that hosts both kinds to register its StatusNotifierItem host after
// taking the XEmbed selection; short enough that the icon comes well within 5 s.
constexpr int kSettleMs = 1500;
// How long the first, blocking question to the watcher may take at start-up.
constexpr int kFirstAnswerMs = 1000;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* Connection() {
  auto* app = qGuiApp;
  if (app == nullptr)
    return nullptr;
  auto* x = app->nativeInterface<QNativeInterface::QX11Application>();
  return x != nullptr ? x->connection() : nullptr;
}

// The screen the program's windows are on: the number after the display's dot, as Xlib reads
// it ("host:0.1" is screen 1), else the first.
int ScreenNumber() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr)
    return 0;
  const std::string name(display);
  const std::size_t colon = name.rfind(':');
  const std::size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
  if (dot == std::string::npos || dot + 1 >= name.size())
    return 0;
  int n = 0;
  for (std::size_t i = dot + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || n > 255)
      return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

xcb_window_t RootOfScreen(xcb_connection_t* c, int number) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  xcb_window_t first = XCB_WINDOW_NONE;
  for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
    if (i == 0)
      first = it.data->root;
    if (i == number)
      return it.data->root;
  }
  return first;
}

xcb_atom_t Intern(xcb_connection_t* c, const std::string& name) {
  auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Adds events to what this client hears from a window, keeping what Qt asked for there (each
// client has its own mask on a window, and setting it replaces that client's whole mask).
void Listen(xcb_connection_t* c, xcb_window_t window, std::uint32_t events) {
  Reply<xcb_get_window_attributes_reply_t> reply(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  if (!reply)
    return;  // gone already
  if ((reply->your_event_mask & events) == events)
    return;
  const std::uint32_t mask = reply->your_event_mask | events;
  xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
}

xcb_window_t Owner(xcb_connection_t* c, xcb_atom_t selection) {
  Reply<xcb_get_selection_owner_reply_t> reply(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
  return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

// A boolean property as the watcher answers it (a variant holding a boolean); anything else,
// an error or no answer, is no host.
bool HostRegistered(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
    return false;
  const QVariant outer = reply.arguments().front();
  const QVariant value =
      outer.canConvert<QDBusVariant>() ? outer.value<QDBusVariant>().variant() : outer;
  return value.metaType().id() == QMetaType::Bool && value.toBool();
}

QDBusMessage HostQuestion() {
  QDBusMessage call =
      QDBusMessage::createMethodCall(QLatin1String(kWatcher), QLatin1String(kWatcherPath),
                                     QLatin1String(kProperties), QStringLiteral("Get"));
  call << QString::fromLatin1(kWatcher) << QString::fromLatin1(kHostRegistered);
  return call;
}

// Desktops where a tray host can be told apart from none: X11 (both kinds) and Wayland
// (StatusNotifierItem only). Elsewhere (offscreen, minimal) nothing is watched.
bool DesktopPlatform() {
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
}

}  // namespace

TrayHostWatch& TrayHostWatch::Get() {
  static QPointer<TrayHostWatch> watch;
  if (watch == nullptr) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
      static TrayHostWatch idle(false);
      return idle;
    }
    // A child of the application: it goes with the application, before Qt's connections do.
    watch = new TrayHostWatch(qGuiApp != nullptr && DesktopPlatform(), app);
  }
  return *watch;
}

TrayHostWatch::TrayHostWatch(bool watch, QObject* parent) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  QObject::connect(&settle_, &QTimer::timeout, this, &TrayHostWatch::Changed);
  if (!watch)
    return;
  // The bus first: its first answer is waited for, so that a host of either kind found now
  // lets the first icon be made at once.
  WatchStatusNotifier();
  WatchX();
  started_ = true;
}

TrayHostWatch::~TrayHostWatch() {
  if (QCoreApplication* app = QCoreApplication::instance())
    app->removeNativeEventFilter(this);
}

bool TrayHostWatch::IconReachable() const {
  if (!watching_)
    return true;
  switch (chosen_) {
    case TrayKind::kXEmbed:
      return xembed_;
    case TrayKind::kStatusNotifier:
      return sni_;
    case TrayKind::kNone:
      break;
  }
  return xembed_ || sni_;
}

bool TrayHostWatch::ReadyForFirstIcon() const {
  return !watching_ || chosen_ != TrayKind::kNone || sni_ || (xembed_ && !settle_.isActive());
}

void TrayHostWatch::Choose(TrayKind kind) {
  if (chosen_ != TrayKind::kNone || kind == TrayKind::kNone)
    return;
  chosen_ = kind;
  settle_.stop();
  Q_EMIT Changed();
}

void TrayHostWatch::WatchX() {
  xcb_connection_t* c = Connection();
  if (c == nullptr)
    return;
  root_ = RootOfScreen(c, ScreenNumber());
  if (root_ == XCB_WINDOW_NONE)
    return;
  selection_ = Intern(c, "_NET_SYSTEM_TRAY_S" + std::to_string(ScreenNumber()));
  manager_ = Intern(c, "MANAGER");
  if (selection_ == XCB_ATOM_NONE || manager_ == XCB_ATOM_NONE)
    return;
  watching_ = true;
  // A new host announces itself to the root window's structure listeners.
  Listen(c, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  QCoreApplication::instance()->installNativeEventFilter(this);
  FollowXOwner();
}

void TrayHostWatch::FollowXOwner() {
  xcb_connection_t* c = Connection();
  if (c == nullptr)
    return;
  // The owner may go between the question and the listening: ask again once listening, so
  // that a destruction is never missed.
  xcb_window_t owner = Owner(c, selection_);
  for (int i = 0; i < 4 && owner != XCB_WINDOW_NONE; ++i) {
    Listen(c, owner, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    const xcb_window_t again = Owner(c, selection_);
    if (again == owner)
      break;
    owner = again;
  }
  xcb_flush(c);
  owner_ = owner;
  SetXEmbed(owner_ != XCB_WINDOW_NONE);
}

bool TrayHostWatch::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
  if (owner_ == XCB_WINDOW_NONE && selection_ == XCB_ATOM_NONE)
    return false;
  if (event_type != QByteArrayLiteral("xcb_generic_event_t") || message == nullptr)
    return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
      const auto* m = static_cast<const xcb_client_message_event_t*>(message);
      if (m->type == manager_ && m->format == 32 && m->window == root_ &&
          m->data.data32[1] == selection_) {
        FollowXOwner();
      }
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* gone = static_cast<const xcb_destroy_notify_event_t*>(message);
      if (owner_ != XCB_WINDOW_NONE && gone->window == owner_) {
        owner_ = XCB_WINDOW_NONE;
        FollowXOwner();  // a new host may have taken the selection already
      }
      break;
    }
    default:
      break;
  }
  // Qt follows the tray for its own icons from the same events.
  return false;
}

void TrayHostWatch::WatchStatusNotifier() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return;
  watching_ = true;
  const QString watcher = QString::fromLatin1(kWatcher);
  auto* names =
      new QDBusServiceWatcher(watcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
  QObject::connect(names, &QDBusServiceWatcher::serviceOwnerChanged, this,
                   [this](const QString&, const QString&, const QString& now) {
                     if (now.isEmpty()) {
                       ++asked_;  // an answer still on its way is from the watcher that went
                       SetStatusNotifier(false);
                     } else {
                       AskStatusNotifier();
                     }
                   });
  for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
    bus.connect(watcher, QLatin1String(kWatcherPath), watcher, QLatin1String(signal), this,
                SLOT(AskStatusNotifier()));
  }
  // The first answer is waited for: the first icon must not be made on a guess.
  QDBusConnectionInterface* daemon = bus.interface();
  if (daemon != nullptr && daemon->isServiceRegistered(watcher))
    SetStatusNotifier(HostRegistered(bus.call(HostQuestion(), QDBus::Block, kFirstAnswerMs)));
}

void TrayHostWatch::AskStatusNotifier() {
  const std::uint64_t ask = ++asked_;
  auto* pending =
      new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(HostQuestion()), this);
  QObject::connect(pending, &QDBusPendingCallWatcher::finished, this,
                   [this, ask](QDBusPendingCallWatcher* call) {
                     call->deleteLater();
                     if (ask == asked_)
                       SetStatusNotifier(HostRegistered(call->reply()));
                   });
}

void TrayHostWatch::SetXEmbed(bool on) {
  if (xembed_ == on)
    return;
  xembed_ = on;
  // Before the first icon, give a panel that hosts both kinds time to show its other host.
  if (on && started_ && chosen_ == TrayKind::kNone && !sni_)
    settle_.start();
  Q_EMIT Changed();
}

void TrayHostWatch::SetStatusNotifier(bool on) {
  if (sni_ == on)
    return;
  sni_ = on;
  Q_EMIT Changed();
}

bool SkipsTaskbarNow(const Registry& registry, NativeHandle form_handle) {
  const bool asked =
      form_handle != 0 ? registry.SkipsTaskbar(form_handle) : registry.ApplicationIsToolWindow();
  return asked && TrayHostWatch::Get().IconReachable();
}

bool HidingStrands(const TForm& form) {
  return Application != nullptr && Application->MainForm() == &form && !form.Modal() &&
         !TrayHostWatch::Get().IconReachable();
}

}  // namespace platform::qt
