// Writes one key of a settings file through the Linux profile implementation, two values turn
// about, as often as asked (0: until killed). The settings fault test kills it at random moments.
// Usage: profile_writer <file> <section> <key> <first value> <second value> <writes>
#include <cstdlib>
#include <string>

#include "os/profile.h"

int main(int argc, char** argv) {
  if (argc != 7)
    return 2;
  const std::string file = argv[1];
  const std::string values[2] = {argv[4], argv[5]};
  const unsigned long writes = std::strtoul(argv[6], nullptr, 10);
  platform::IProfile& profile = platform::SystemProfile();
  for (unsigned long n = 0; writes == 0 || n < writes; ++n) {
    if (!profile.WritePrivateProfileStringA(argv[2], argv[3], values[n % 2], file))
      return 1;
  }
  return 0;
}
