// Reads what the program shows as text, for the end-to-end tests under Wine: the texts of its
// windows and their controls (an error box's message, the about window's memo) and the tips of
// the shell's tray icons. A screenshot shows that something is there; this says what it says.
//
// It answers requests on standard input, one a line, so that one start (a minute or more where
// 32-bit Wine runs emulated) serves a whole test. A request is tab-separated UTF-8:
//   <id> texts <program.exe> <title>  the visible top-level windows titled <title> of the
//                                     processes running <program.exe>, each with all its
//                                     descendants: "window <width>x<height> <text>", then
//                                     "child <class> <text>" for each
//   <id> tips                         every tool of every tip window of the shell's process
//                                     (the owner of Shell_TrayWnd, which keeps a tip per tray
//                                     icon): "tip <text>", or "balloon <text>" for a
//                                     balloon-style tip window
// and each answer is "begin <id>", its lines, "end <id>". Texts are escaped onto one line:
// backslash, \r, \n, \t, and \xNN for other control characters.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os/win32/scoped_win32.h"

namespace {

using platform::Scoped;
using platform::win32::CloseFileFree;

// Process handles are null when missing, unlike CreateFile's.
struct CloseHandleFree {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using ScopedProcess = Scoped<HANDLE, CloseHandleFree>;
using ScopedSnapshot = Scoped<HANDLE, CloseFileFree>;

// Memory reserved inside another process, given back when done.
class RemoteBlock {
 public:
  RemoteBlock(HANDLE process, std::size_t size) : process_(process) {
    // A 32-bit caller can only hand over an address below 2 GiB: ask the system for one there
    // (zero bits = 1), also in a 64-bit process.
    using Allocate = LONG(WINAPI*)(HANDLE, void**, ULONG_PTR, SIZE_T*, ULONG, ULONG);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto allocate = reinterpret_cast<Allocate>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtAllocateVirtualMemory")));
    SIZE_T bytes = size;
    if (allocate == nullptr ||
        allocate(process, &address_, 1, &bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) != 0)
      address_ = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteBlock() {
    if (address_ != nullptr)
      VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;

  std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(address_); }

 private:
  HANDLE process_;
  void* address_ = nullptr;
};

std::string Utf8(const std::wstring& w) {
  if (w.empty())
    return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::wstring Wide(const std::string& s) {
  if (s.empty())
    return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string Escaped(const std::wstring& w) {
  std::string out;
  for (const char ch : Utf8(w)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

// A window's text as the window itself gives it: WM_GETTEXT, which the system carries across
// processes (GetWindowText would give only the caption the system keeps, not an edit
// control's contents). A window that does not answer within seconds gives nothing.
std::wstring TextOf(HWND w) {
  DWORD_PTR length = 0;
  if (SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length) == 0)
    return {};
  std::vector<wchar_t> buffer(length + 2, L'\0');
  DWORD_PTR copied = 0;
  if (SendMessageTimeoutW(w, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                          SMTO_ABORTIFHUNG, 10000, &copied) == 0)
    return {};
  return std::wstring(buffer.data(), copied < buffer.size() ? copied : buffer.size() - 1);
}

std::wstring ClassOf(HWND w) {
  wchar_t name[256] = {};
  GetClassNameW(w, name, 256);
  return name;
}

// The lower-cased file names of the processes running each process id.
std::wstring ProcessName(DWORD pid) {
  ScopedSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot)
    return {};
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == pid) {
      std::wstring name = entry.szExeFile;
      CharLowerW(name.data());
      return name;
    }
  }
  return {};
}

BOOL CALLBACK Collect(HWND w, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
  return TRUE;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> all;
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&all));
  return all;
}

void Texts(const std::wstring& program, const std::wstring& title) {
  std::wstring wanted = program;
  CharLowerW(wanted.data());
  for (const HWND w : TopLevelWindows()) {
    if (!IsWindowVisible(w))
      continue;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (ProcessName(pid) != wanted)
      continue;
    const std::wstring text = TextOf(w);
    if (text != title)
      continue;
    RECT r{};
    GetClientRect(w, &r);
    std::printf("window %ldx%ld %s\n", r.right - r.left, r.bottom - r.top, Escaped(text).c_str());
    std::vector<HWND> children;
    EnumChildWindows(w, Collect, reinterpret_cast<LPARAM>(&children));
    for (const HWND c : children)
      std::printf("child %s %s\n", Escaped(ClassOf(c)).c_str(), Escaped(TextOf(c)).c_str());
  }
}

// The tool description as the tip window reads it, laid out for the owner's word size: a
// 64-bit shell reads 8-byte handles and pointers where this 32-bit program has 4-byte ones.
struct ToolLayout {
  std::size_t size, hwnd, id, rect, hinst, text, pointer;
};
constexpr ToolLayout kTool32{48, 8, 12, 16, 32, 36, 4};
constexpr ToolLayout kTool64{72, 8, 16, 24, 40, 48, 8};

bool Is64Bit(HANDLE process) {
  BOOL self_wow = FALSE;
  BOOL other_wow = FALSE;
  IsWow64Process(GetCurrentProcess(), &self_wow);
  IsWow64Process(process, &other_wow);
  return self_wow && !other_wow;
}

// Each tool's text, read through a tool description written into the tip window's own process
// (the tip window copies its text to the description's text pointer, which must be an address
// of its process).
void ToolTexts(HWND tip, const char* kind) {
  DWORD pid = 0;
  GetWindowThreadProcessId(tip, &pid);
  ScopedProcess process(OpenProcess(
      PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION, FALSE,
      pid));
  if (!process) {
    std::printf("error cannot open process %lu (%lu)\n", pid, GetLastError());
    return;
  }
  const ToolLayout& layout = Is64Bit(process.get()) ? kTool64 : kTool32;
  constexpr std::size_t kTextOffset = 256;
  constexpr std::size_t kTextChars = 2048;
  RemoteBlock block(process.get(), kTextOffset + kTextChars * sizeof(wchar_t));
  if (block.address() == 0) {
    std::printf("error cannot reserve memory in process %lu (%lu)\n", pid, GetLastError());
    return;
  }
  const LRESULT count = SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::vector<unsigned char> tool(kTextOffset + kTextChars * sizeof(wchar_t), 0);
    const auto size = static_cast<std::uint32_t>(layout.size);
    std::memcpy(tool.data(), &size, sizeof size);
    const std::uint64_t text_address = block.address() + kTextOffset;
    std::memcpy(tool.data() + layout.text, &text_address, layout.pointer);
    SIZE_T moved = 0;
    if (!WriteProcessMemory(process.get(), reinterpret_cast<void*>(block.address()), tool.data(),
                            tool.size(), &moved)) {
      std::printf("error cannot write to process %lu (%lu)\n", pid, GetLastError());
      return;
    }
    DWORD_PTR found = 0;
    if (SendMessageTimeoutW(tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i),
                            static_cast<LPARAM>(block.address()), SMTO_ABORTIFHUNG, 10000,
                            &found) == 0 ||
        found == 0)
      continue;
    if (!ReadProcessMemory(process.get(), reinterpret_cast<void*>(block.address()), tool.data(),
                           tool.size(), &moved)) {
      std::printf("error cannot read process %lu (%lu)\n", pid, GetLastError());
      return;
    }
    std::uint64_t pointer = 0;
    std::memcpy(&pointer, tool.data() + layout.text, layout.pointer);
    if (pointer != text_address) {
      // A resource string or a callback: no text of its own to show.
      std::printf("%s (no text: %#llx)\n", kind, static_cast<unsigned long long>(pointer));
      continue;
    }
    const auto* chars = reinterpret_cast<const wchar_t*>(tool.data() + kTextOffset);
    std::printf("%s %s\n", kind, Escaped(std::wstring(chars, wcsnlen(chars, kTextChars))).c_str());
  }
}

void Tips() {
  // Only the shell's: the program's own tip window (its controls' hints) is a top-level tooltip
  // too, and reading it as a tray tip would make the tray look as if it held three.
  const HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  DWORD shell = 0;
  if (tray == nullptr || GetWindowThreadProcessId(tray, &shell) == 0) {
    std::printf("error no shell tray window (Shell_TrayWnd)\n");
    return;
  }
  for (const HWND w : TopLevelWindows()) {
    if (ClassOf(w) != TOOLTIPS_CLASSW)
      continue;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != shell)
      continue;
    const bool balloon = (GetWindowLongW(w, GWL_STYLE) & TTS_BALLOON) != 0;
    ToolTexts(w, balloon ? "balloon" : "tip");
  }
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos)
      return parts;
    start = tab + 1;
  }
}

}  // namespace

int main() {
  // Lines end in \n alone, as the shell that reads them expects.
  _setmode(_fileno(stdout), _O_BINARY);
  std::printf("ready\n");
  std::fflush(stdout);
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    const std::vector<std::string> request = Split(line);
    if (request.size() < 2)
      continue;
    std::printf("begin %s\n", request[0].c_str());
    if (request[1] == "texts" && request.size() == 4) {
      Texts(Wide(request[2]), Wide(request[3]));
    } else if (request[1] == "tips") {
      Tips();
    } else {
      std::printf("error unknown request: %s\n", line.c_str());
    }
    std::printf("end %s\n", request[0].c_str());
    std::fflush(stdout);
  }
  return 0;
}
