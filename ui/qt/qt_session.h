// The end of the session on Linux: the session manager's requests and the stop signals
// (SIGTERM from the session or service manager, SIGHUP when the terminal goes, SIGINT for
// Ctrl-C) end the run the way the exit entry does: the forms' close queries run (the settings
// are saved), then the run ends, the tray icon is removed and the exit code is 0.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

class QSessionManager;

namespace platform::qt {

/// Installed by the widget set for as long as it lives; the first one of the process serves
/// the signals (they are the process's), later ones stand aside.
class SessionEnd final : public QObject {
 public:
  SessionEnd();
  ~SessionEnd() override;
  SessionEnd(const SessionEnd&) = delete;
  SessionEnd& operator=(const SessionEnd&) = delete;

 protected:
  /// The session manager's "die" reaches the application as a Quit event.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// A stop signal arrived (read from the self-pipe in the event loop, never in the handler).
  void OnSignal();
  /// Before log-off: the close queries run; a refusal cancels the log-off where it can.
  void OnCommitData(QSessionManager& manager);

  bool serves_signals_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform::qt
