#include "platform/profile.h"

namespace platform {
namespace {
// The settings are read and written on the user-interface thread only.
IProfile* g_override = nullptr;
}  // namespace

IProfile& Profile() {
  return g_override != nullptr ? *g_override : SystemProfile();
}

void SetProfile(IProfile* profile) {
  g_override = profile;
}

}  // namespace platform
