// Which Qt platform the program asks for: X11 first wherever an X server is named, unless the
// user chose one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/qt/qt_widgetset.h"

namespace {

using platform::qt::PlatformArguments;

struct PlatformCase {
  const char* qt_qpa_platform;  // null: unset
  const char* display;
  std::vector<std::string> arguments;
};

TEST(QtPlatformChoice, XcbFirstWhereAnXServerIsNamedAndTheUsersChoiceWins) {
  const std::vector<std::string> x11_first{"-platform", "xcb;wayland"};
  const std::vector<PlatformCase> cases = {
      {nullptr, ":0", x11_first},  // Wayland desktop with XWayland, or plain X11
      {"", ":1", x11_first},       // an empty variable is no choice, as for Qt
      {nullptr, nullptr, {}},      // Wayland only (or nothing): Qt's own order
      {nullptr, "", {}},           // an empty DISPLAY names no server
      {"wayland", ":0", {}},       // the user's choice stands
      {"offscreen", ":0", {}},     //
      {"xcb", nullptr, {}},        // a choice without any server is still the user's
  };
  for (const PlatformCase& c : cases) {
    EXPECT_EQ(PlatformArguments(c.qt_qpa_platform, c.display), c.arguments)
        << (c.qt_qpa_platform ? c.qt_qpa_platform : "(unset)") << " / "
        << (c.display ? c.display : "(unset)");
  }
}

}  // namespace
