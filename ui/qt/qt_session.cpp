#include "ui/qt/qt_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <array>
#include <cerrno>
#include <csignal>

#include "vcl/widgetset.h"

namespace platform::qt {
namespace {

constexpr std::array<int, 3> kStopSignals = {SIGTERM, SIGHUP, SIGINT};

// What the handler may touch: plain values set up before it is installed.
int g_pipe_read = -1;
int g_pipe_write = -1;
// Set by the handler at the first request, cleared by the event loop when a close query
// refused: a second request while the first is still being served ends the process at once.
volatile std::sig_atomic_t g_closing = 0;
bool g_installed = false;
std::array<struct sigaction, kStopSignals.size()> g_previous{};

extern "C" void OnStopSignal(int signal) {
  if (g_closing != 0) {
    // The close is taking too long for whoever asked twice (a hung error box, a second
    // Ctrl-C): end as the signal's default would, now.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  g_closing = 1;
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(g_pipe_write, &number, 1);
  errno = saved;
}

}  // namespace

SessionEnd::SessionEnd() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& manager) { OnCommitData(manager); });
    app->installEventFilter(this);
  }
  if (g_installed)
    return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  g_pipe_read = fds[0];
  g_pipe_write = fds[1];
  g_closing = 0;
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  ::sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits until the first has been noted.
  for (const int signal : kStopSignals)
    ::sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i)
    ::sigaction(kStopSignals[i], &action, &g_previous[i]);
  g_installed = true;
  serves_signals_ = true;
  notifier_ = std::make_unique<QSocketNotifier>(g_pipe_read, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnSignal(); });
}

SessionEnd::~SessionEnd() {
  if (!serves_signals_)
    return;
  notifier_.reset();
  for (std::size_t i = 0; i < kStopSignals.size(); ++i)
    ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
  ::close(g_pipe_read);
  ::close(g_pipe_write);
  g_pipe_read = g_pipe_write = -1;
  g_closing = 0;
  g_installed = false;
}

void SessionEnd::OnSignal() {
  unsigned char buffer[16];
  int signal = 0;
  for (ssize_t got = 0; (got = ::read(g_pipe_read, buffer, sizeof buffer)) > 0;)
    signal = buffer[got - 1];
  if (signal == 0)
    return;
  IApplicationEvents* const application = ApplicationEvents();
  if (application == nullptr) {
    // Nothing to close: the signal means what it means by default.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  // The same close as the exit entry's. Refused (the settings could not be written, and the
  // error box has been dismissed): the program goes on, and a later request tries again.
  if (!application->EndSession())
    g_closing = 0;
}

void SessionEnd::OnCommitData(QSessionManager& manager) {
  IApplicationEvents* const application = ApplicationEvents();
  if (application == nullptr)
    return;
  // A failed save shows an error box: ask the session manager for leave to show it.
  const bool may_interact = manager.allowsInteraction();
  if (!application->QueryEndSession())
    manager.cancel();
  if (may_interact)
    manager.release();
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
  IApplicationEvents* const application = ApplicationEvents();
  if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() ||
      application == nullptr) {
    return QObject::eventFilter(watched, event);
  }
  // Qt would end every loop at once, without the close queries: end the run our way instead
  // (the queries once more, which write nothing new after the commit step).
  application->EndSession();
  return true;
}

}  // namespace platform::qt
