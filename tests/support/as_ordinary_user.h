// File modes do not stop root, who may override them, and the suite often runs as root (CI
// does). A test that is about permissions therefore runs itself once more as an ordinary user
// (nobody, without groups or capabilities, through setpriv) and takes that run's result.
// Linux only.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

inline constexpr unsigned kNobody = 65534;

/// nullopt when this process is not root: the test goes on here. Otherwise the current test is
/// run again, alone, in this same executable as nobody; its output is echoed and the result is
/// true when it ran and passed.
inline std::optional<bool> RerunAsOrdinaryUser() {
  if (::geteuid() != 0)
    return std::nullopt;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "cd / && exec setpriv --reuid=" + std::to_string(kNobody) +
                              " --regid=" + std::to_string(kNobody) +
                              " --clear-groups --inh-caps=-all '" + self + "' --gtest_filter='" +
                              test->test_suite_name() + "." + test->name() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return false;
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    output += buffer;
  const int status = ::pclose(pipe);
  std::printf("---- as uid %u:\n%s----\n", kNobody, output.c_str());
  // A filter that matched nothing also ends with 0: the test must have run and passed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         output.find("[  PASSED  ] 1 test.") != std::string::npos;
}

}  // namespace test_support
