/*
 * Maps class names to component factories in one process-wide table.
 */
#include "vcl/ClassRegistry.h"

#include <map>

namespace {
std::map<std::string, TComponentFactory>& Registry() {
  // Built on the first call, so registrations made during static initialisation find it ready.
  static std::map<std::string, TComponentFactory> registry;
  return registry;
}
}  // namespace

void RegisterClass(const std::string& name, TComponentFactory factory) {
  Registry()[name] = std::move(factory);
}

void UnRegisterClass(const std::string& name) {
  Registry().erase(name);
}

TComponentFactory FindClass(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? TComponentFactory{} : it->second;
}
