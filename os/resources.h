// The program's pictures, compiled into every build as plain bytes, so that code on any system
// (and the tests) can read the very files that the Windows build also embeds as resources.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

/// The file bytes of the picture resource `name`: "MAINICON", "TRAYAQUA", "TRAYLIME" and
/// "TRAYRED" are .ico files, "HIDEGLYPH" is a .bmp file. The bytes live for the whole run.
/// Names are matched exactly; an unknown name gives an empty span.
std::span<const std::uint8_t> ResourceBytes(std::string_view name);

}  // namespace platform
