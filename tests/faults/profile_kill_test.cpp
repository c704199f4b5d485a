// The settings write killed (SIGKILL) at random moments, over and over: whenever the writer dies,
// the file is the one before a write or the one after it, byte for byte, so every line the
// program does not know survives. The writer is a child process running the Linux profile
// implementation (profile_writer), writing two values of different lengths turn about until it
// is killed. A file with a second hard link is written in place instead of replaced (its other
// name must see the change); there a kill may leave the file part old and part new, and the
// promise is that the old contents are then whole in a backup file beside it.
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 200;

// A settings file as people leave it: notes, sections and keys of others, blank lines, quotes.
constexpr const char* kUnknownLines =
    "; Varnok settings, edited by hand\r\n"
    "[other]\r\n"
    "foo = bar ; not a comment\r\n"
    "\r\n"
    "[mainform]\r\n"
    "; where the window was\r\n"
    "width=9\r\n"
    "top=12\r\n"
    "[tail]\r\n"
    "z=\"0\"\r\n";

// The lines above that the program does not know, in their order: every state of the file must
// hold them all.
const std::vector<std::string> kForeignLines = {"; Varnok settings, edited by hand",
                                                "[other]",
                                                "foo = bar ; not a comment",
                                                "",
                                                "[mainform]",
                                                "; where the window was",
                                                "width=9",
                                                "[tail]",
                                                "z=\"0\""};

bool KeepsForeignLines(const std::string& text) {
  std::size_t at = 0;
  for (const std::string& line : kForeignLines) {
    const std::size_t found = text.find(line + "\r\n", at);
    if (found == std::string::npos || (found != 0 && text[found - 1] != '\n'))
      return false;
    at = found + line.size() + 2;
  }
  return true;
}

// The text with its first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

class Folder {
 public:
  Folder() {
    std::string pattern = ::testing::TempDir() + "varnok-profile-kill.XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr)
      path_ = pattern;
  }
  ~Folder() {
    for (const std::string& name : Names())
      std::remove((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& path() const { return path_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path_.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
          names.push_back(name);
      }
      ::closedir(dir);
    }
    return names;
  }

 private:
  std::string path_;
};

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

pid_t StartWriter(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(PROFILE_WRITER));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, PROFILE_WRITER, nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

// How long a writer takes on this machine as it is now: to start and make its first write, and
// each further write. Kills are spread over that, not over a fixed time: a sanitizer build on a
// busy machine starts ten times slower, and a fixed spread then kills every writer before it
// writes at all.
struct WriterPace {
  Clock::duration startup;
  Clock::duration write;
};
WriterPace MeasureWriter(const std::string& file, const std::string& text) {
  const auto timed = [&](const char* writes) {
    WriteFile(file, text);
    const Clock::time_point begin = Clock::now();
    const int status = WaitFor(StartWriter({file, "mainform", "top", "-800", "5", writes}));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    return Clock::now() - begin;
  };
  const Clock::duration startup = timed("1");
  const Clock::duration twenty_writes = timed("21") - startup;
  return {startup, std::max(twenty_writes / 20, Clock::duration(1))};
}

// One way a round can start: the file before the first write, what the key is set to, and the
// file after a write of each value, as the profile rules lay it out: a key's line keeps its
// place, a new key follows the last line of its section, a new section goes at the end.
struct Start {
  const char* what;
  std::optional<std::string> file;  // nullopt: no file yet
  const char* section;
  const char* key;
  std::string first;    // after "-800"
  std::string second;   // after "5"
  bool linked = false;  // a second name (hard link) for the file
};

TEST(ProfileKill, TheFileIsAlwaysTheOldOrTheNewOne) {
  Folder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string file = folder.path() + "/quorvex.ini";
  const std::string link = folder.path() + "/quorvex-link.ini";
  // Of different lengths, so that a write in place cut short shows.
  const char* const values[2] = {"-800", "5"};

  const std::string old = kUnknownLines;
  const std::vector<Start> starts = {
      {"existing key", old, "mainform", "top", Replaced(old, "top=12\r\n", "top=-800\r\n"),
       Replaced(old, "top=12\r\n", "top=5\r\n")},
      {"new key", old, "mainform", "left", Replaced(old, "top=12\r\n", "top=12\r\nleft=-800\r\n"),
       Replaced(old, "top=12\r\n", "top=12\r\nleft=5\r\n")},
      {"new section", old, "formmein", "stay", old + "[formmein]\r\nstay=-800\r\n",
       old + "[formmein]\r\nstay=5\r\n"},
      {"no file yet", std::nullopt, "mainform", "top", "[mainform]\r\ntop=-800\r\n",
       "[mainform]\r\ntop=5\r\n"},
      {"hard-linked file", old, "mainform", "top", Replaced(old, "top=12\r\n", "top=-800\r\n"),
       Replaced(old, "top=12\r\n", "top=5\r\n"), true},
  };
  for (const Start& start : starts) {
    if (start.file) {
      EXPECT_TRUE(KeepsForeignLines(start.first)) << start.what;
      EXPECT_TRUE(KeepsForeignLines(start.second)) << start.what;
    }
  }

  // Kills spread over the writer's start-up and about five writes.
  const WriterPace pace = MeasureWriter(file, kUnknownLines);
  const auto spread = pace.startup + 5 * pace.write;
  std::cout << "writer start-up " << std::chrono::duration<double, std::milli>(pace.startup).count()
            << " ms, one write " << std::chrono::duration<double, std::milli>(pace.write).count()
            << " ms; kills spread over "
            << std::chrono::duration<double, std::milli>(spread).count() << " ms\n";

  std::mt19937 random(20240);
  std::uniform_int_distribution<long long> delay_us(
      0, std::chrono::duration_cast<std::chrono::microseconds>(spread).count());
  std::map<std::string, int> outcomes;
  int temp_left = 0;
  for (int round = 0; round < kRounds; ++round) {
    const Start& start = starts[static_cast<std::size_t>(round) % starts.size()];
    std::remove(file.c_str());
    std::remove(link.c_str());
    if (start.file)
      WriteFile(file, *start.file);
    if (start.linked) {
      ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    }
    // The states the file may be in: as it was, or after any number of writes.
    const std::string before = start.file.value_or("");
    const std::string& first = start.first;
    const std::string& second = start.second;

    const pid_t writer = StartWriter({file, start.section, start.key, values[0], values[1], "0"});
    ASSERT_GT(writer, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(writer, SIGKILL);
    const int status = WaitFor(writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself (status " << status << ") in round " << round;

    const std::optional<std::string> now = ReadFile(file);
    const auto state = [&](const std::optional<std::string>& text) -> std::string {
      if (!text)
        return "no file";
      if (*text == before && start.file)
        return "old";
      if (*text == first)
        return "first value";
      if (*text == second)
        return "second value";
      return {};
    };
    std::string outcome = state(now);
    if (start.linked) {
      // Still one file under both names.
      struct stat a {};
      struct stat b {};
      ASSERT_TRUE(::stat(file.c_str(), &a) == 0 && ::stat(link.c_str(), &b) == 0);
      ASSERT_EQ(a.st_ino, b.st_ino) << "round " << round << ": the other name lost the file";
      // Cut short in place: the contents before that write wait whole in a backup file.
      if (outcome.empty()) {
        for (const std::string& name : folder.Names()) {
          if (name.ends_with(".bak") && !state(ReadFile(folder.path() + "/" + name)).empty())
            outcome = "cut short, old contents in the backup";
        }
      }
    }
    ASSERT_FALSE(outcome.empty()) << start.what << ", round " << round << ": the file is neither "
                                  << "the old nor a new one:\n"
                                  << now.value_or("(none)");
    if (start.file && now && outcome != "cut short, old contents in the backup") {
      EXPECT_TRUE(KeepsForeignLines(*now)) << start.what << ", round " << round << ":\n" << *now;
    }
    if (outcome == "no file") {
      ASSERT_FALSE(start.file) << start.what << ", round " << round << ": the file is gone";
    }
    ++outcomes[std::string(start.what) + ": " + outcome];

    // A kill between the temporary file's creation and its rename (or the backup's creation
    // and removal) leaves it behind: evidence that the kill landed inside a write. Cleared for
    // the next round.
    for (const std::string& name : folder.Names()) {
      if (name == "quorvex.ini" || name == "quorvex-link.ini")
        continue;
      ASSERT_EQ(name.rfind(".quorvex.ini.", 0), 0u) << "unexpected file " << name;
      ++temp_left;
      std::remove((folder.path() + "/" + name).c_str());
    }
  }
  for (const auto& [what, count] : outcomes)
    std::cout << what << ": " << count << "\n";
  std::cout << "kills inside a write (temporary or backup file left behind): " << temp_left
            << " of " << kRounds << "\n";
  // The kills must have hit the writer both before its first rename and after it, and inside a
  // write, or the rounds proved nothing.
  int old_or_missing = 0;
  int written = 0;
  for (const auto& [what, count] : outcomes) {
    if (what.ends_with(": old") || what.ends_with(": no file"))
      old_or_missing += count;
    else
      written += count;
  }
  EXPECT_GT(old_or_missing, 0);
  EXPECT_GT(written, 0);
  EXPECT_GT(temp_left, 0);
}

// Writers killed inside a write leave their temporary or backup files behind; the next write
// that succeeds clears those whose writer is gone, and nothing else: not a side file of a
// writer that still runs, not one of another settings file, not a name that only looks alike.
TEST(ProfileKill, TheNextWriteClearsWhatKilledWritersLeft) {
  Folder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string file = folder.path() + "/quorvex.ini";
  const std::string link = folder.path() + "/quorvex-link.ini";
  const auto leftovers = [&] {
    std::vector<std::string> names;
    for (const std::string& name : folder.Names()) {
      if (name.rfind(".quorvex.ini.", 0) == 0)
        names.push_back(name);
    }
    return names;
  };
  // Kills from half the writer's start-up to about five writes after it.
  const WriterPace pace = MeasureWriter(file, kUnknownLines);
  const auto us = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<long long> delay_us(us(pace.startup) / 2,
                                                    us(pace.startup + 5 * pace.write));
  bool tmp_left = false;
  bool bak_left = false;
  for (int round = 0; round < 400 && !(tmp_left && bak_left); ++round) {
    const bool linked = round % 2 == 1;
    std::remove(link.c_str());
    WriteFile(file, kUnknownLines);
    if (linked) {
      ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    }
    const pid_t writer = StartWriter({file, "mainform", "top", "-800", "5", "0"});
    ASSERT_GT(writer, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(writer, SIGKILL);
    WaitFor(writer);
    for (const std::string& name : leftovers()) {
      tmp_left = tmp_left || name.ends_with(".tmp");
      bak_left = bak_left || name.ends_with(".bak");
    }
  }
  std::remove(link.c_str());
  ASSERT_TRUE(tmp_left && bak_left) << "no kill landed inside a write";
  const std::vector<std::string> killed = leftovers();
  std::cout << killed.size() << " side files of killed writers\n";

  // What must stay: a live writer's side file (this test's own process stands for one), another
  // file's, names of a different form, and a folder of the right name.
  const std::string live = ".quorvex.ini." + std::to_string(::getpid()) + "-3.tmp";
  const std::vector<std::string> kept = {live,
                                         ".other.ini.999999-0.tmp",
                                         ".quorvex.ini.12ab-0.tmp",
                                         ".quorvex.ini.999999-0.tmpx",
                                         "quorvex.ini.999999-0.tmp",
                                         ".quorvex.ini.999999.tmp",
                                         ".quorvex.ini.999999-0.bak.old"};
  for (const std::string& name : kept)
    WriteFile(folder.path() + "/" + name, "x");
  ASSERT_EQ(::mkdir((folder.path() + "/.quorvex.ini.999998-0.tmp").c_str(), 0700), 0);

  const int status = WaitFor(StartWriter({file, "mainform", "top", "7", "7", "1"}));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  EXPECT_EQ(ReadFile(file), Replaced(kUnknownLines, "top=12\r\n", "top=7\r\n"));
  std::vector<std::string> left = folder.Names();
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  expected.push_back(".quorvex.ini.999998-0.tmp");
  expected.push_back("quorvex.ini");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected) << "killed writers' files left, or others' files removed";
  ::rmdir((folder.path() + "/.quorvex.ini.999998-0.tmp").c_str());
}

}  // namespace
