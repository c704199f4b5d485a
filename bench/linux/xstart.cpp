// Start-up as a person sees it. Launches a program and reports, in milliseconds from the launch,
// when its 100 x 65 window became viewable and when its tray icon was docked: a window of the
// program viewable inside the tray host's panel (the window named "tint2"). The program keeps
// running for the measurements that follow; this process waits for it to end.
//
// Usage: bench_xstart <timeout-seconds> <program> [arguments...]
// Prints one line as soon as both are seen (or the timeout passes):
//   pid=<n> window_ms=<t or -> tray_ms=<t or ->
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <class T>
struct FreeDeleter {
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

class Display {
 public:
  Display() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_) == 0)
      root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~Display() { xcb_disconnect(c_); }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  bool ok() const { return xcb_connection_has_error(c_) == 0; }
  xcb_connection_t* c() const { return c_; }
  xcb_window_t root() const { return root_; }

  xcb_atom_t Atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  void Listen(xcb_window_t w, std::uint32_t mask) {
    xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &mask);
  }

  std::vector<xcb_window_t> Children(xcb_window_t w, xcb_window_t* parent = nullptr) {
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
    if (!r)
      return {};
    if (parent)
      *parent = r->parent;
    const xcb_window_t* first = xcb_query_tree_children(r.get());
    return {first, first + xcb_query_tree_children_length(r.get())};
  }

  std::string Name(xcb_window_t w) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr));
    if (!r)
      return {};
    const char* v = static_cast<const char*>(xcb_get_property_value(r.get()));
    return std::string(v, v + xcb_get_property_value_length(r.get()));
  }

  /// The window's _NET_WM_PID, or nothing while it has none.
  std::optional<std::uint32_t> Pid(xcb_window_t w, xcb_atom_t pid_atom) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, pid_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) != 4)
      return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

struct Candidate {
  xcb_window_t window;
  Clock::time_point seen;
  bool ours = false;
  bool dropped = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <timeout-seconds> <program> [arguments...]\n", argv[0]);
    return 2;
  }
  const auto timeout = std::chrono::seconds(std::atoi(argv[1]));
  Display x;
  if (!x.ok()) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  const xcb_atom_t pid_atom = x.Atom("_NET_WM_PID");
  x.Listen(x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  // The tray host's panel, wherever the window manager has put it.
  std::set<xcb_window_t> panels;
  std::vector<xcb_window_t> to_visit{x.root()};
  while (!to_visit.empty()) {
    const xcb_window_t w = to_visit.back();
    to_visit.pop_back();
    if (x.Name(w) == "tint2") {
      panels.insert(w);
      continue;
    }
    for (xcb_window_t child : x.Children(w))
      to_visit.push_back(child);
  }
  xcb_flush(x.c());

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::perror("exec");
    _exit(127);
  }
  if (child < 0) {
    std::perror("fork");
    return 2;
  }

  std::vector<Candidate> candidates;
  std::optional<double> window_ms;
  std::optional<double> tray_ms;
  auto ms_since_start = [&] {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  // Looks at the program's windows after every event and every 5 ms besides (the tray host maps
  // an icon inside windows whose events this process does not see).
  auto evaluate = [&] {
    for (Candidate& cand : candidates) {
      if (cand.dropped)
        continue;
      if (!cand.ours) {
        // Toolkits name the process right after creating the window; a window still without a
        // name after a while (a window manager's frame) or with another's is not the program's.
        const std::optional<std::uint32_t> pid = x.Pid(cand.window, pid_atom);
        if (!pid || *pid != static_cast<std::uint32_t>(child)) {
          cand.dropped = pid.has_value() || Clock::now() - cand.seen > std::chrono::seconds(1);
          continue;
        }
        cand.ours = true;
        x.Listen(cand.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        xcb_flush(x.c());
      }
      Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
          x.c(), xcb_get_window_attributes(x.c(), cand.window), nullptr));
      if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE)
        continue;
      bool docked = false;
      for (xcb_window_t w = cand.window, parent = XCB_WINDOW_NONE; w != x.root(); w = parent) {
        if (panels.count(w) != 0)
          docked = true;
        parent = XCB_WINDOW_NONE;
        x.Children(w, &parent);
        if (parent == XCB_WINDOW_NONE)
          break;
      }
      if (docked) {
        if (!tray_ms)
          tray_ms = ms_since_start();
        continue;
      }
      Reply<xcb_get_geometry_reply_t> g(
          xcb_get_geometry_reply(x.c(), xcb_get_geometry(x.c(), cand.window), nullptr));
      if (g && g->width == 100 && g->height == 65 && !window_ms)
        window_ms = ms_since_start();
    }
  };

  pollfd pfd{xcb_get_file_descriptor(x.c()), POLLIN, 0};
  while ((!window_ms || !tray_ms) && Clock::now() - start < timeout) {
    poll(&pfd, 1, 5);
    while (xcb_generic_event_t* e = xcb_poll_for_event(x.c())) {
      if ((e->response_type & 0x7f) == XCB_CREATE_NOTIFY) {
        const auto* cn = reinterpret_cast<xcb_create_notify_event_t*>(e);
        if (cn->parent == x.root())
          candidates.push_back({cn->window, Clock::now()});
      }
      std::free(e);
    }
    evaluate();
    if (xcb_connection_has_error(x.c()))
      break;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "the program ended during start-up\n");
      return 1;
    }
  }
  auto text = [](const std::optional<double>& v) {
    return v ? std::to_string(*v) : std::string("-");
  };
  std::printf("pid=%d window_ms=%s tray_ms=%s\n", static_cast<int>(child), text(window_ms).c_str(),
              text(tray_ms).c_str());
  std::fflush(stdout);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}
