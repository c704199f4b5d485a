/*
 * Talks to the X server over Qt's own xcb connection to read and set the window-manager properties
 * of top-level widgets: taskbar and pager skipping, and the Motif hints for resizing. Each entry
 * point first fetches the connection and does nothing, or answers empty or false, without one.
 * Property names become atoms through one process-wide table, filled by a single batch of requests
 * that can be sent early and is collected at the first lookup. A window not yet mapped has its
 * state property written directly; for a mapped one the window manager is asked by message.
 */
#include "ui/qt/qt_x11.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

namespace platform::qt::x11 {
namespace {

// xcb hands out replies allocated with malloc; the caller frees them.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

constexpr std::uint32_t kNetWmStateRemove = 0;
constexpr std::uint32_t kNetWmStateAdd = 1;
constexpr std::uint32_t kSourceApplication = 1;

// Motif window-manager hints.
constexpr std::uint32_t kMwmHintsFunctions = 1u << 0;
constexpr std::uint32_t kMwmHintsDecorations = 1u << 1;
constexpr std::uint32_t kMwmFuncAll = 1u << 0;
constexpr std::uint32_t kMwmFuncResize = 1u << 1;
constexpr std::uint32_t kMwmFuncMove = 1u << 2;
constexpr std::uint32_t kMwmFuncMaximize = 1u << 4;
constexpr std::uint32_t kMwmFuncClose = 1u << 5;
constexpr std::uint32_t kMwmDecorAll = 1u << 0;
constexpr std::uint32_t kMwmDecorBorder = 1u << 1;
constexpr std::uint32_t kMwmDecorResizeHandle = 1u << 2;
constexpr std::uint32_t kMwmDecorTitle = 1u << 3;
constexpr std::uint32_t kMwmDecorMenu = 1u << 4;
constexpr std::uint32_t kMwmDecorMaximize = 1u << 6;

// Null before the application object exists and when Qt runs on a platform other than X11. The
// connection belongs to Qt and must not be closed here.
xcb_connection_t* Connection() {
  auto* app = qGuiApp;
  if (app == nullptr)
    return nullptr;
  auto* x = app->nativeInterface<QNativeInterface::QX11Application>();
  return x != nullptr ? x->connection() : nullptr;
}

// Every atom this file uses. Each asked for alone costs a round trip to the X server, and at
// start-up the server is busy docking our tray icon with the tray host, so asking for them one
// after another before the first window is mapped held that window back by milliseconds.
constexpr std::array<std::string_view, 7> kAtomNames = {
    "_NET_WM_STATE",           "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_STATE_ABOVE",     "_NET_WM_STATE_STAYS_ON_TOP", "_MOTIF_WM_HINTS",
    "_NET_SUPPORTING_WM_CHECK"};

// One connection per process: the atoms never need to be keyed by it.
struct AtomTable {
  std::map<std::string, xcb_atom_t, std::less<>> known;
  // Requests sent but not yet answered. The names are views of string literals, so they stay valid
  // until the replies are collected.
  std::vector<std::pair<std::string_view, xcb_intern_atom_cookie_t>> asked;
};

AtomTable& Atoms() {
  static AtomTable table;
  return table;
}

// Sends the batch once per process: afterwards either `asked` holds the cookies or `known` holds
// the answers, and both later calls and early ones stop at the check.
void AskForAtoms(xcb_connection_t* c) {
  AtomTable& table = Atoms();
  if (!table.known.empty() || !table.asked.empty())
    return;
  for (std::string_view name : kAtomNames) {
    table.asked.emplace_back(
        name, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()));
  }
  // Without the flush the requests could sit in xcb's output buffer, and asking early would gain
  // nothing.
  xcb_flush(c);
}

// Blocks for replies only at the first lookup, or for a name outside kAtomNames. A listed name
// whose request failed is remembered as XCB_ATOM_NONE, so callers must test for that value.
xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
  AtomTable& table = Atoms();
  AskForAtoms(c);
  // All the answers arrive together; take them all at the first use.
  for (const auto& [asked_name, cookie] : table.asked) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    table.known.emplace(std::string(asked_name), reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
  }
  // A cookie's reply can be taken only once, so the list is emptied before the next lookup.
  table.asked.clear();
  if (auto it = table.known.find(name); it != table.known.end())
    return it->second;
  // An unlisted name costs its own round trip the first time, then is served from the table. A
  // failure here is not stored, so the next call asks again.
  auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
  if (!reply)
    return XCB_ATOM_NONE;
  table.known.emplace(std::string(name), reply->atom);
  return reply->atom;
}

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom) {
  Reply<xcb_get_atom_name_reply_t> reply(
      xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
  if (!reply)
    return {};
  // The name in the reply is not null-terminated; its length has to be passed.
  return std::string(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

std::vector<xcb_atom_t> ReadAtoms(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  // The length counts 32-bit units, so at most 1024 atoms are read. A property that is not set
  // comes back with type none and format 0, and gives an empty list below.
  auto cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
  if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
    return {};
  const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  return std::vector<xcb_atom_t>(data, data + reply->value_len);
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window) {
  Reply<xcb_get_geometry_reply_t> reply(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

xcb_window_t FirstRoot(xcb_connection_t* c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  return it.rem > 0 ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

xcb_window_t NativeWindow(QWidget& window) {
  // winId() creates the native window if the widget has none yet, so the properties can be set
  // before the first showing.
  return static_cast<xcb_window_t>(window.winId());
}

}  // namespace

bool Available() {
  return Connection() != nullptr;
}

void AskForAtomsEarly() {
  if (xcb_connection_t* c = Connection())
    AskForAtoms(c);
}

// For windows not yet shown: the window manager reads this property when the window is mapped, and
// afterwards changes must go through RequestSkipTaskbar.
void PrepareUnmapped(QWidget& window, bool skip_taskbar, bool stays_on_top) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || !window.isWindow())
    return;
  const xcb_window_t w = NativeWindow(window);
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t skip_tb = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
  const xcb_atom_t skip_pg = Atom(c, "_NET_WM_STATE_SKIP_PAGER");
  const xcb_atom_t above = Atom(c, "_NET_WM_STATE_ABOVE");
  const xcb_atom_t on_top = Atom(c, "_NET_WM_STATE_STAYS_ON_TOP");
  if (w == XCB_WINDOW_NONE || state == XCB_ATOM_NONE || skip_tb == XCB_ATOM_NONE ||
      skip_pg == XCB_ATOM_NONE)
    return;

  std::vector<xcb_atom_t> atoms = ReadAtoms(c, w, state);
  // States set by others, such as Qt, are kept. The skip atoms are taken out first so that they
  // never appear twice, and the on-top atoms go only when not wanted; they are never added here.
  // With skip_taskbar false and stays_on_top true, {ABOVE, SKIP_TASKBAR} becomes {ABOVE}.
  std::erase_if(atoms, [&](xcb_atom_t a) {
    return a == skip_tb || a == skip_pg || (!stays_on_top && (a == above || a == on_top));
  });
  if (skip_taskbar) {
    atoms.push_back(skip_tb);
    atoms.push_back(skip_pg);
  }
  if (atoms.empty()) {
    xcb_delete_property(c, w, state);
  } else {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
  }
  xcb_flush(c);
}

// Removes resizing and maximizing from the window's Motif hints and leaves the other hints as they
// were.
void DropResizeFunction(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || !window.isWindow())
    return;
  const xcb_window_t w = NativeWindow(window);
  const xcb_atom_t hints_atom = Atom(c, "_MOTIF_WM_HINTS");
  if (w == XCB_WINDOW_NONE || hints_atom == XCB_ATOM_NONE)
    return;
  // flags, functions, decorations, input mode, status: the layout window managers read.
  std::array<std::uint32_t, 5> hints{};
  // This property uses its own atom as its type, hence hints_atom twice.
  auto cookie = xcb_get_property(c, 0, w, hints_atom, hints_atom, 0, 5);
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
  if (reply && reply->format == 32 && reply->value_len == 5) {
    std::memcpy(hints.data(), xcb_get_property_value(reply.get()), sizeof hints);
  } else {
    // With no usable hints there is nothing to subtract from, so a set without resize and maximize
    // is written: functions 4 | 32 = 36, move and close.
    hints = {kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncMove | kMwmFuncClose,
             kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu, 0, 0};
  }
  // With the "all" bit set the other bits list what is taken away, else what is offered.
  auto drop = [](std::uint32_t& set, std::uint32_t all, std::uint32_t bits) {
    // Resize and maximize are 2 | 16 = 18. A set of 1 (all) becomes 19, all but those two; an
    // explicit 54 becomes 36, move and close.
    set = (set & all) != 0 ? (set | bits) : (set & ~bits);
  };
  // A field counts only when its flag is set, so an unflagged one is left alone.
  if ((hints[0] & kMwmHintsFunctions) != 0)
    drop(hints[1], kMwmFuncAll, kMwmFuncResize | kMwmFuncMaximize);
  if ((hints[0] & kMwmHintsDecorations) != 0)
    drop(hints[2], kMwmDecorAll, kMwmDecorResizeHandle | kMwmDecorMaximize);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, hints_atom, hints_atom, 32,
                      static_cast<std::uint32_t>(hints.size()), hints.data());
  xcb_flush(c);
}

// For windows already mapped, whose state the window manager owns: this only asks, and the
// property changes when the manager acts on it.
void RequestSkipTaskbar(QWidget& window, bool skip) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || !window.isWindow())
    return;
  const xcb_window_t w = NativeWindow(window);
  const xcb_window_t root = RootOf(c, w);
  if (root == XCB_WINDOW_NONE)
    return;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = w;
  event.type = Atom(c, "_NET_WM_STATE");
  event.data.data32[0] = skip ? kNetWmStateAdd : kNetWmStateRemove;
  // One message can carry two states, so taskbar and pager change together.
  event.data.data32[1] = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
  event.data.data32[2] = Atom(c, "_NET_WM_STATE_SKIP_PAGER");
  event.data.data32[3] = kSourceApplication;
  // The message goes to the root window with the substructure masks because that is where the
  // window manager listens.
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

std::vector<std::string> NetWmState(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || !window.isWindow())
    return {};
  std::vector<std::string> names;
  // An atom whose name cannot be read still takes its place in the list, as an empty string.
  for (xcb_atom_t a : ReadAtoms(c, NativeWindow(window), Atom(c, "_NET_WM_STATE")))
    names.push_back(AtomName(c, a));
  return names;
}

bool WindowManagerRunning() {
  xcb_connection_t* c = Connection();
  if (c == nullptr)
    return false;
  const xcb_window_t root = FirstRoot(c);
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  // A window manager following the EWMH convention puts one window id in this root property; when
  // it is absent the reply has format 0 and the answer is false.
  auto cookie = xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1);
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
  return reply && reply->format == 32 && reply->value_len == 1;
}

}  // namespace platform::qt::x11
