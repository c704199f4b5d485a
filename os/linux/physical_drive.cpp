#include "os/linux/physical_drive.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

namespace platform::linux_drive {
namespace {

constexpr std::string_view kPrefix = "\\\\.\\PhysicalDrive";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::size_t DigitRunEnd(std::string_view s, std::size_t from) {
  while (from < s.size() && IsDigit(s[from])) {
    ++from;
  }
  return from;
}

// -1, 0, 1 for two digit runs by value, without converting: runs can outgrow any integer.
int CompareDigitRuns(std::string_view a, std::string_view b) {
  const auto significant = [](std::string_view run) {
    const std::size_t first = run.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : run.substr(first);
  };
  const std::string_view sa = significant(a);
  const std::string_view sb = significant(b);
  if (sa.size() != sb.size()) {
    return sa.size() < sb.size() ? -1 : 1;
  }
  const int by_digits = sa.compare(sb);
  if (by_digits != 0) {
    return by_digits < 0 ? -1 : 1;
  }
  // Same value: fewer leading zeros first, so the order stays strict ("1" before "01").
  if (a.size() != b.size()) {
    return a.size() < b.size() ? -1 : 1;
  }
  return 0;
}

}  // namespace

std::optional<int> ParsePhysicalDrivePath(std::string_view path) {
  if (path.size() <= kPrefix.size() ||
      !EqualsIgnoringCase(path.substr(0, kPrefix.size()), kPrefix)) {
    return std::nullopt;
  }
  const std::string_view digits = path.substr(kPrefix.size());
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) {
    return std::nullopt;
  }
  if (digits.size() > 1 && digits[0] == '0') {
    return std::nullopt;
  }
  long long value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    if (value > INT_MAX) {
      return std::nullopt;
    }
  }
  return static_cast<int>(value);
}

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const std::size_t a_end = DigitRunEnd(a, i);
      const std::size_t b_end = DigitRunEnd(b, j);
      const int order = CompareDigitRuns(a.substr(i, a_end - i), b.substr(j, b_end - j));
      if (order != 0) {
        return order < 0;
      }
      i = a_end;
      j = b_end;
      continue;
    }
    if (a[i] != b[j]) {
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    }
    ++i;
    ++j;
  }
  return (a.size() - i) < (b.size() - j);
}

bool IsVirtualBlockDevice(std::string_view name) {
  constexpr std::string_view kVirtual[] = {"loop", "ram", "zram", "dm-", "md"};
  return std::any_of(std::begin(kVirtual), std::end(kVirtual),
                     [name](std::string_view prefix) { return name.starts_with(prefix); });
}

std::vector<std::string> ListWholeDisks(const std::string& sys_block) {
  std::vector<std::string> disks;
  std::error_code error;
  std::filesystem::directory_iterator it(sys_block, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.' && !IsVirtualBlockDevice(name)) {
      disks.push_back(std::move(name));
    }
  }
  if (error) {
    return {};
  }
  std::sort(disks.begin(), disks.end(),
            [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  return disks;
}

}  // namespace platform::linux_drive
