// Class registry by name, for stored window descriptions that name component classes.
#pragma once

#include <functional>
#include <string>

class TComponent;

using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

/// Registers a class under its name; a second registration of the same name replaces it.
void RegisterClass(const std::string& name, TComponentFactory factory);
void UnRegisterClass(const std::string& name);
/// The factory registered under the name, or an empty function.
TComponentFactory FindClass(const std::string& name);
