#include "ui/qt/qt_application.h"

#include <QApplication>
#include <QFont>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ui/qt/qt_canvas.h"
#include "ui/qt/qt_x11.h"
#include "vcl/SysUtils.h"

namespace platform::qt {
namespace {

std::string ProgramName() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.filename().empty())
    return "quorvex";
  return exe.filename().string();
}

// The windows ask for this face; a metric-compatible Japanese face stands in for all of it,
// so that no glyph of a text falls back to some other font on its own.
void SubstituteFonts() {
  QFont::insertSubstitutions(QStringLiteral(u"ＭＳ Ｐゴシック"),
                             {QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic")});
}

}  // namespace

std::vector<std::string> PlatformArguments(const char* qt_qpa_platform, const char* display) {
  const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
  if (set(qt_qpa_platform) || !set(display))
    return {};
  // Qt tries the platforms in turn: a named X server that cannot be reached leaves Wayland.
  return {"-platform", "xcb;wayland"};
}

QApplication& EnsureApplication(bool* made) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (made != nullptr)
    *made = app == nullptr;
  if (app == nullptr) {
    if (QCoreApplication::instance() != nullptr)
      throw Exception("A Qt application object of another kind exists already");
    // The program reads no arguments: Qt sees the program's name and the platform chosen for
    // it. An argument rather than the environment variable, so that programs started from
    // this one (a browser for the help) keep the desktop's own choice. QApplication keeps
    // referring to argc/argv, so they live as long as the process.
    static std::vector<std::string> args = [] {
      std::vector<std::string> list{ProgramName()};
      for (std::string& arg :
           PlatformArguments(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"))) {
        list.push_back(std::move(arg));
      }
      return list;
    }();
    static std::vector<char*> argv = [] {
      std::vector<char*> pointers;
      pointers.reserve(args.size() + 1);
      for (std::string& arg : args)
        pointers.push_back(arg.data());
      pointers.push_back(nullptr);
      return pointers;
    }();
    static int argc = static_cast<int>(args.size());
    app = new QApplication(argc, argv.data());
  }
  const char* const configured = "varnokConfigured";
  if (!app->property(configured).toBool()) {
    app->setProperty(configured, true);
    // The hidden monitor window and the tray keep running with no window shown.
    QApplication::setQuitOnLastWindowClosed(false);
    SubstituteFonts();
    // One style and one palette on every desktop, so the small fixed-size windows look
    // and measure the same everywhere.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(ClassicPalette());
    x11::AskForAtomsEarly();
  }
  return *app;
}

}  // namespace platform::qt
