// The resource script really puts the pictures and the manifest into an executable that links
// varnok_resources: this test is such an executable and looks itself up. Only the resource
// functions of kernel32 are used, which work without a display.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/byte_order.h"
#include "os/resources.h"

namespace {

using platform::LoadLe16;
using platform::LoadLe32;
using platform::ResourceBytes;

/// The bytes of one resource of this executable; empty when it is missing. Loaded resources
/// belong to the module and are never freed.
std::span<const std::uint8_t> Resource(LPCSTR name, LPCSTR type) {
  HRSRC found = FindResourceA(nullptr, name, type);
  if (found == nullptr)
    return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (loaded == nullptr)
    return {};
  const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
  return {data, SizeofResource(nullptr, found)};
}

TEST(EmbeddedResources, IconsMatchTheShippedFiles) {
  for (const char* name : {"MAINICON", "TRAYAQUA", "TRAYLIME", "TRAYRED"}) {
    SCOPED_TRACE(name);
    const std::span<const std::uint8_t> file = ResourceBytes(name);
    ASSERT_GE(file.size(), 22u);
    // GRPICONDIR: reserved, type, count; then 14-byte entries ending in the RT_ICON id.
    const std::span<const std::uint8_t> group = Resource(name, RT_GROUP_ICON);
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(LoadLe16(group, 2), 1u);
    EXPECT_EQ(LoadLe16(group, 4), 1u);
    // Width, height, colour count, reserved, planes, bit count, length: as in the file.
    EXPECT_TRUE(std::equal(group.begin() + 6, group.begin() + 6 + 12, file.begin() + 6));
    const auto id = static_cast<WORD>(LoadLe16(group, 6 + 12));
    const std::span<const std::uint8_t> image = Resource(MAKEINTRESOURCEA(id), RT_ICON);
    const std::span<const std::uint8_t> file_image =
        file.subspan(LoadLe32(file, 6 + 12), LoadLe32(file, 6 + 8));
    ASSERT_EQ(image.size(), file_image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), file_image.begin()));
  }
}

TEST(EmbeddedResources, GlyphIsTheShippedBitmap) {
  const std::span<const std::uint8_t> file = ResourceBytes("HIDEGLYPH");
  const std::span<const std::uint8_t> bitmap = Resource("HIDEGLYPH", RT_BITMAP);
  // A bitmap resource is the file without its 14-byte file header.
  ASSERT_EQ(bitmap.size() + 14, file.size());
  EXPECT_TRUE(std::equal(bitmap.begin(), bitmap.end(), file.begin() + 14));
}

TEST(EmbeddedResources, ManifestAsksForDpiAwarenessAndThemedControlsOnly) {
  const std::span<const std::uint8_t> bytes =
      Resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  ASSERT_FALSE(bytes.empty());
  const std::string manifest(bytes.begin(), bytes.end());
  using testing::HasSubstr;
  using testing::Not;
  EXPECT_THAT(manifest, HasSubstr(">true/pm</dpiAware>"));
  EXPECT_THAT(manifest, HasSubstr(">PerMonitorV2,PerMonitor</dpiAwareness>"));
  EXPECT_THAT(manifest,
              HasSubstr("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
  for (const char* os : {"35138b9a-5d96-4fbd-8e2d-a2440225f93a",     // 7
                         "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",     // 8
                         "1f676c76-80e1-4239-95bb-83d0f6d0da78",     // 8.1
                         "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {  // 10, 11
    EXPECT_THAT(manifest, HasSubstr(os));
  }
  // The program declares no required privilege level.
  EXPECT_THAT(manifest, Not(HasSubstr("requestedExecutionLevel")));
  EXPECT_THAT(manifest, Not(HasSubstr("trustInfo")));
}

TEST(EmbeddedResources, NoVersionBlock) {
  EXPECT_TRUE(Resource(MAKEINTRESOURCEA(1), RT_VERSION).empty());
}

}  // namespace
