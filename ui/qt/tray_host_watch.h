// Whether a tray host is there to show the program's icon, followed as hosts come and go: an
// XEmbed host owns the _NET_SYSTEM_TRAY_S<screen> selection and announces itself with a MANAGER
// message on the root window; a StatusNotifierItem host registers with
// org.kde.StatusNotifierWatcher on the session bus. Both are followed by events only (X events
// through Qt's own connection, D-Bus signals), so watching wakes the program only when a host
// comes or goes.
//
// Qt chooses between the two kinds once per process, when it makes its first tray icon, and
// keeps that choice: a host of the other kind that comes later never shows the icon. So the
// first icon waits until a host is there (ReadyForFirstIcon), and from then on only a host of
// the chosen kind counts.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <cstdint>

#include "vcl/widgetset.h"

class TForm;

namespace platform::qt {

class Registry;

enum class TrayKind { kNone, kXEmbed, kStatusNotifier };

class TrayHostWatch final : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  /// The process's watch, made at the first call once the application exists and freed with
  /// it. Without an application it is one that watches nothing.
  static TrayHostWatch& Get();

  /// `watch` false: a watch that sees nothing and answers as if a host were always there
  /// (platforms without a desktop, such as the offscreen one of the tests).
  explicit TrayHostWatch(bool watch, QObject* parent = nullptr);
  ~TrayHostWatch() override;
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  /// Whether anything is watched: an X server or a session bus on a desktop platform.
  bool Watching() const { return watching_; }
  bool XEmbedHost() const { return xembed_; }
  bool StatusNotifierHost() const { return sni_; }
  TrayKind Chosen() const { return chosen_; }

  /// Whether a host that can show the program's icons is there: before the first icon, a host
  /// of either kind; after it, one of the kind Qt chose. Always true when nothing is watched.
  bool IconReachable() const;
  /// Whether Qt may make a tray icon now: it has chosen the kind already, or a
  /// StatusNotifierItem host is there, or an XEmbed host has been there for a moment without
  /// one (a panel that hosts both may announce its XEmbed tray first).
  bool ReadyForFirstIcon() const;
  /// Tells which kind Qt chose for the first icon.
  void Choose(TrayKind kind);

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 Q_SIGNALS:
  /// A host came or went, the first icon may be made now, or the kind was chosen.
  void Changed();

 private Q_SLOTS:
  /// Asks the watcher whether a host is registered; the answer arrives later.
  void AskStatusNotifier();

 private:
  void WatchX();
  void FollowXOwner();
  void WatchStatusNotifier();
  void SetXEmbed(bool on);
  void SetStatusNotifier(bool on);

  bool watching_ = false;
  bool started_ = false;  // what was there at the start is known without waiting
  bool xembed_ = false;
  bool sni_ = false;
  TrayKind chosen_ = TrayKind::kNone;
  std::uint64_t asked_ = 0;  // the latest question to the watcher; older answers are stale
  QTimer settle_;            // an XEmbed host came: a moment for a StatusNotifierItem one
  // The X side: the selection, the MANAGER message's type and the owner being followed.
  std::uint32_t root_ = 0;
  std::uint32_t selection_ = 0;
  std::uint32_t manager_ = 0;
  std::uint32_t owner_ = 0;
};

/// Whether a form of the program is off the task bar now: when the tool-window style asks so
/// and a tray host shows the program's icon. Without a host every form keeps its button.
bool SkipsTaskbarNow(const Registry& registry, NativeHandle form_handle);

/// Whether hiding the form would leave no way back to it: it is the main form, not shown
/// modally, and no tray host shows the program's icon. It is then minimised instead.
bool HidingStrands(const TForm& form);

}  // namespace platform::qt
