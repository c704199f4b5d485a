// The real Windows drive backend against fake kernels that answer as Windows 10/11 drivers do
// for a process with and without administrator rights: which system calls it makes, in which
// order, and what the reader and the answer report get from them.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/nvme.h"
#include "formats/temperature_sector.h"
#include "os/drive_io.h"
#include "os/win32/drive_kernel_win32.h"
#include "smart/USmart.h"
#include "tests/support/fake_drive_kernel_win32.h"

namespace {

using fakes::AttributeSector;
using fakes::Bytes;
using fakes::Disk;
using fakes::HealthLog;
using fakes::PredictFailureAnswer;
using fakes::Put16;
using fakes::TemperatureAnswer;
using platform::AnswerSource;
using platform::OpenFailure;
using FakeKernel = fakes::FakeDriveKernel;

// One row of the table: the disk the fake kernel plays, then what the backend must do and report
// for it. Rows fill these fields by position, so a field added or moved here shifts the values in
// each row of Cases().
struct Case {
  const char* name;
  Disk disk;
  // Compared as a whole and in order, opens and close included, so an extra, missing or swapped
  // system call fails the row.
  std::vector<std::string> calls;
  AnswerSource source;
  // Empty means that neither attribute may appear in the list at all, not merely that its value is
  // unknown.
  std::optional<std::uint8_t> celsius;  // attribute 194's (or 190's) first raw byte
  bool unprivileged;
  bool standby;
  // Each query a drive without rights was asked, and a part of what it said.
  std::vector<std::pair<std::string, std::string>> attempts;
  // Compared only for elevated disks; rows without rights leave it out. Empty means the drive gave
  // no usable verdict, which is distinct from false, a drive that reports itself healthy.
  std::optional<bool> failing{};  // the drive's verdict in the answer report
};

// Builds the rows from the least privileged path to the elevated one. Fields left out of a Disk
// keep its defaults, and a row relies on that to make the matching query fail.
std::vector<Case> Cases() {
  // Without rights the read-write open is tried first, then an open with no access rights, then
  // the storage descriptor, whose bus type decides which queries follow.
  const std::vector<std::string> kNoRightsOpen = {"open rw", "open 0", "property 0"};
  // Wraps the queries special to a row in the common opening calls and the final close:
  // plus({"property 50"}) gives open rw, open 0, property 0, property 50, close.
  const auto plus = [&kNoRightsOpen](std::vector<std::string> rest) {
    std::vector<std::string> calls = kNoRightsOpen;
    calls.insert(calls.end(), rest.begin(), rest.end());
    calls.push_back("close");
    return calls;
  };
  std::vector<Case> cases;
  // The log holds kelvin: 311 - 273 = 38 C. The temperature property would answer 38 too, so the
  // value alone can't tell the two apart; the source and the absence of "property 52" do.
  cases.push_back({"NVMe on the in-box driver: the health log answers",
                   {.bus = BusTypeNvme,
                    .device_log = HealthLog(311),
                    .temperature = TemperatureAnswer({{0, 38}})},
                   plus({"property 50"}),
                   AnswerSource::kNvmeLog,
                   38,
                   true,
                   false,
                   {{"NVMe log", "answered 38 C"}}});
  // With no device log the first query is refused, and the same log is asked for through the
  // adapter: 313 - 273 = 40 C.
  cases.push_back(
      {"NVMe whose driver serves the log only to the adapter query",
       {.bus = BusTypeNvme, .adapter_log = HealthLog(313)},
       plus({"property 50", "property 49"}),
       AnswerSource::kNvmeLog,
       40,
       true,
       false,
       {{"NVMe log", "not supported by the driver"}, {"NVMe log (adapter)", "answered 40 C"}}});
  // The entry numbered 0 is listed second on purpose. 39 is expected, so taking simply the first
  // entry would give 44 and fail.
  cases.push_back({"NVMe whose logs are refused: the temperature property answers",
                   {.bus = BusTypeNvme, .temperature = TemperatureAnswer({{1, 44}, {0, 39}})},
                   plus({"property 50", "property 49", "property 52"}),
                   AnswerSource::kStorageTemperature,
                   39,
                   true,
                   false,
                   {{"NVMe log", "refused"},
                    {"NVMe log (adapter)", "refused"},
                    {"storage temperature property", "answered 39 C"}}});
  // On SATA the power state is asked before anything that might wake the drive.
  cases.push_back({"SATA on the in-box AHCI driver: the predict-failure sector answers",
                   {.bus = BusTypeSata, .predict = PredictFailureAnswer(AttributeSector(194, 41))},
                   plus({"power state", "predict failure"}),
                   AnswerSource::kPredictFailure,
                   41,
                   true,
                   false,
                   {{"power state", "awake"}, {"predict-failure sector", "attribute table"}}});
  // The second argument makes the answer predict a failure. The reading must survive that: 36
  // still comes out, from attribute 190 because 194 is absent.
  cases.push_back(
      {"SATA whose table has only attribute 190",
       {.bus = BusTypeAta, .predict = PredictFailureAnswer(AttributeSector(190, 36), 1)},
       plus({"power state", "predict failure"}),
       AnswerSource::kPredictFailure,
       36,
       true,
       false,
       {{"power state", "awake"}, {"predict-failure sector", "predicts its failure"}}});
  // A table without a temperature doesn't end the search; the property is asked next. Its refusal
  // leaves the source at kNone even though the table itself arrived.
  cases.push_back({"SATA whose table lacks a temperature; the property is refused",
                   {.bus = BusTypeSata,
                    .predict = PredictFailureAnswer(AttributeSector(0, 0)),
                    .refusal = ERROR_NOT_SUPPORTED},
                   plus({"power state", "predict failure", "property 52"}),
                   AnswerSource::kNone,
                   std::nullopt,
                   true,
                   false,
                   {{"power state", "awake"},
                    {"predict-failure sector", "neither attribute 194 nor 190"},
                    {"storage temperature property", "refused: not supported (error 50)"}}});
  // Both later queries would answer 41 if asked, so an empty reading together with the short call
  // list shows that the sleeping drive was left alone.
  cases.push_back({"SATA asleep: nothing is sent after the power state",
                   {.bus = BusTypeSata,
                    .asleep = true,
                    .predict = PredictFailureAnswer(AttributeSector(194, 41)),
                    .temperature = TemperatureAnswer({{0, 41}})},
                   plus({"power state"}),
                   AnswerSource::kNone,
                   std::nullopt,
                   true,
                   true,
                   {{"power state", "asleep: nothing sent"}}});
  // The descriptor is refused as well, so the bus stays unknown and neither the NVMe nor the
  // predict-failure query is tried. This is the one row where the descriptor shows up among the
  // attempts.
  cases.push_back({"a driver that refuses every query",
                   {.refusal = ERROR_INVALID_FUNCTION},
                   plus({"power state", "property 52"}),
                   AnswerSource::kNone,
                   std::nullopt,
                   true,
                   false,
                   {{"storage descriptor", "refused: not supported by the driver (error 1)"},
                    {"power state", "awake"},
                    {"storage temperature property", "refused: not supported by the driver"}}});
  // Unlike SATA, a USB disk is not asked for the predict-failure sector.
  cases.push_back({"a USB disk: the temperature property only",
                   {.bus = BusTypeUsb, .temperature = TemperatureAnswer({{0, 33}})},
                   plus({"power state", "property 52"}),
                   AnswerSource::kStorageTemperature,
                   33,
                   true,
                   false,
                   {{"power state", "awake"}, {"storage temperature property", "answered 33 C"}}});
  cases.push_back({"an answer whose InfoCount runs past the buffer",
                   {.bus = BusTypeUsb,
                    .temperature =
                        [] {
                          // The answer is built for one sensor, then the 16-bit InfoCount at
                          // offset 12 is overwritten with 40. The count must be checked against
                          // the bytes returned, and the otherwise good 33 must not be reported.
                          Bytes answer = TemperatureAnswer({{0, 33}});
                          Put16(answer, 12, 40);
                          return answer;
                        }()},
                   plus({"power state", "property 52"}),
                   AnswerSource::kNone,
                   std::nullopt,
                   true,
                   false,
                   {{"power state", "awake"},
                    {"storage temperature property", "InfoCount 40 runs past the answer"}}});
  // -273 C is 0 K, so the query succeeds but its value is rejected, and the reader gets no
  // temperature attribute.
  cases.push_back({"a sensor that reports -273",
                   {.bus = BusTypeNvme, .temperature = TemperatureAnswer({{0, -273}})},
                   plus({"property 50", "property 49", "property 52"}),
                   AnswerSource::kNone,
                   std::nullopt,
                   true,
                   false,
                   {{"NVMe log", "refused"},
                    {"NVMe log (adapter)", "refused"},
                    {"storage temperature property", "no plausible temperature (-273 C)"}}});
  // The 99s are decoys: a reading of 99 would mean a query of the rightless path was used.
  // SMART_CYL_LOW and SMART_CYL_HI coming back unchanged is how an ATA drive says no threshold is
  // exceeded, hence false.
  cases.push_back(
      {"elevated SATA: the table, then the drive's verdict; no query of the rightless path",
       {.elevated = true,
        .bus = BusTypeSata,
        .smart = AttributeSector(194, 42),
        .predict = PredictFailureAnswer(AttributeSector(194, 99)),
        .temperature = TemperatureAnswer({{0, 99}}),
        .verdict = std::pair{std::uint8_t{SMART_CYL_LOW}, std::uint8_t{SMART_CYL_HI}}},
       {"open rw", "power state", "smart values", "smart status", "power state", "smart thresholds",
        "close"},
       AnswerSource::kAtaSmart,
       42,
       false,
       false,
       {},
       false});
  // F4h and 2Ch in place of 4Fh and C2h is the ATA answer for an exceeded threshold, hence true.
  cases.push_back({"elevated SATA whose drive says a threshold is exceeded",
                   {.elevated = true,
                    .bus = BusTypeSata,
                    .smart = AttributeSector(194, 42),
                    .verdict = std::pair{std::uint8_t{0xF4}, std::uint8_t{0x2C}}},
                   {"open rw", "power state", "smart values", "smart status", "power state",
                    "smart thresholds", "close"},
                   AnswerSource::kAtaSmart,
                   42,
                   false,
                   false,
                   {},
                   true});
  // No verdict is set, so the status call is made and fails. The thresholds are still fetched
  // afterwards, and 42 stays.
  cases.push_back(
      {"elevated SATA whose driver refuses RETURN STATUS: verdict unknown, reading kept",
       {.elevated = true, .bus = BusTypeSata, .smart = AttributeSector(194, 42)},
       {"open rw", "power state", "smart values", "smart status", "power state", "smart thresholds",
        "close"},
       AnswerSource::kAtaSmart,
       42,
       false,
       false,
       {},
       std::nullopt});
  // Zeros match neither register pair, so the verdict has to stay unknown instead of defaulting to
  // healthy.
  cases.push_back({"elevated SATA whose driver hands back registers of neither answer",
                   {.elevated = true,
                    .bus = BusTypeSata,
                    .smart = AttributeSector(194, 42),
                    .verdict = std::pair{std::uint8_t{0}, std::uint8_t{0}}},
                   {"open rw", "power state", "smart values", "smart status", "power state",
                    "smart thresholds", "close"},
                   AnswerSource::kAtaSmart,
                   42,
                   false,
                   false,
                   {},
                   std::nullopt});
  // After the power state says asleep, the descriptor is read to learn the bus. For SATA that ends
  // the matter: no SMART command follows, and standby is reported.
  cases.push_back(
      {"elevated SATA asleep: not woken",
       {.elevated = true, .bus = BusTypeSata, .asleep = true, .smart = AttributeSector(194, 42)},
       {"open rw", "power state", "property 0", "power state", "close"},
       AnswerSource::kNone,
       std::nullopt,
       false,
       true,
       {},
       std::nullopt});
  // Same start as the sleeping SATA disk, but the descriptor names NVMe, so reading goes on and
  // standby stays false. The ATA values are tried before the log, which gives 310 - 273 = 37 C.
  cases.push_back(
      {"elevated NVMe in a low-power state: read all the same",
       {.elevated = true, .bus = BusTypeNvme, .asleep = true, .device_log = HealthLog(310)},
       {"open rw", "power state", "property 0", "smart values", "property 50", "power state",
        "close"},
       AnswerSource::kNvmeLog,
       37,
       false,
       false,
       {}});
  return cases;
}

// Attribute 194 wins over 190 wherever the two stand in the list. The pointer refers into the
// caller's list and holds only while that list is unchanged; null means neither is present.
const TSmartAttribute* Temperature(const TZibSmartArray& list) {
  for (const std::uint8_t id : {std::uint8_t{194}, std::uint8_t{190}}) {
    const auto found = std::find_if(list.begin(), list.end(),
                                    [id](const TSmartAttribute& a) { return a.Id == id; });
    if (found != list.end()) {
      return &*found;
    }
  }
  return nullptr;
}

// Runs each row on a fresh kernel and backend, so no state carries over. A failed ASSERT leaves
// the whole test, and the rows after it don't run.
TEST(Win32DriveIo, AnswersByRightsBusAndPowerState) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    FakeKernel kernel(c.disk);
    const std::unique_ptr<platform::IDriveIo> io = platform::win32::MakeDriveIo(kernel);
    TZibSmartArray list;
    // Opened is expected in each row, also where no temperature is found: a drive that gives no
    // reading still counts as opened.
    ASSERT_EQ(QuerySmartAttributes(0, list, *io), TSmartOpen::Opened);
    EXPECT_EQ(kernel.calls(), c.calls);
    EXPECT_EQ(kernel.misuse(), std::vector<std::string>{});
    EXPECT_EQ(kernel.open_handles(), 0);
    // The refused read-write open stays on record even though the second open, without access
    // rights, succeeded.
    EXPECT_EQ(io->LastOpenFailure(),
              c.disk.elevated ? OpenFailure::kNone : OpenFailure::kAccessDenied);

    const platform::AnswerReport report = io->LastAnswer();
    EXPECT_EQ(report.source, c.source);
    EXPECT_EQ(report.unprivileged, c.unprivileged);
    EXPECT_EQ(report.standby, c.standby);
    if (c.disk.elevated) {
      EXPECT_EQ(report.failing, c.failing);
    }
    // Must be an ASSERT, because the loop below indexes both lists by the same k.
    ASSERT_EQ(report.attempts.size(), c.attempts.size());
    for (std::size_t k = 0; k < c.attempts.size(); ++k) {
      EXPECT_EQ(report.attempts[k].query, c.attempts[k].first);
      // Only a part of the outcome has to match, so the rest of the wording may change without
      // touching the table.
      EXPECT_NE(report.attempts[k].outcome.find(c.attempts[k].second), std::string::npos)
          << report.attempts[k].outcome;
    }

    const TSmartAttribute* temperature = Temperature(list);
    if (c.celsius) {
      ASSERT_NE(temperature, nullptr);
      EXPECT_EQ(temperature->RawData[0], *c.celsius);
      EXPECT_EQ(temperature->Threshold, 0);
    } else {
      EXPECT_EQ(temperature, nullptr);
    }
  }
}

// Checks the attributes besides the temperature: all three arrive, in the order of the sector and
// not sorted by id.
TEST(Win32DriveIo, PredictFailureTableReachesTheReaderWhole) {
  FakeKernel kernel(
      Disk{.bus = BusTypeSata, .predict = PredictFailureAnswer(AttributeSector(194, 41))});
  const std::unique_ptr<platform::IDriveIo> io = platform::win32::MakeDriveIo(kernel);
  TZibSmartArray list;
  ASSERT_EQ(QuerySmartAttributes(0, list, *io), TSmartOpen::Opened);
  const std::vector<std::uint8_t> ids = {9, 194, 5};
  ASSERT_EQ(list.size(), ids.size());
  for (std::size_t k = 0; k < ids.size(); ++k) {
    EXPECT_EQ(list[k].Id, ids[k]);
    EXPECT_EQ(list[k].Current, 100);
    EXPECT_EQ(list[k].Threshold, 0) << "no thresholds without rights";
  }
  // The first raw byte of attribute 9, showing that raw data is kept for more than the temperature
  // attribute.
  EXPECT_EQ(list[0].RawData[0], 0x34);
}

// A missing drive is told apart from a refused one. Only access denied leads to the second open,
// so here the single "open rw" is the entire call list and there is no handle to close.
TEST(Win32DriveIo, NoSuchDriveIsNotOpenedWithoutRights) {
  FakeKernel kernel(Disk{});
  const std::unique_ptr<platform::IDriveIo> io = platform::win32::MakeDriveIo(kernel);
  EXPECT_EQ(io->OpenDevice("\\\\.\\PhysicalDrive7"), platform::DriveHandle::kInvalid);
  EXPECT_EQ(io->LastOpenFailure(), OpenFailure::kNoSuchDrive);
  EXPECT_EQ(kernel.calls(), (std::vector<std::string>{"open rw"}));
  EXPECT_EQ(kernel.misuse(), std::vector<std::string>{});
}

// Describing needs no more than the descriptor, so it starts with the open without access rights
// and never tries read-write. The handle is closed again before the call returns.
TEST(Win32DriveIo, DescribesWithoutRights) {
  FakeKernel kernel(Disk{.bus = BusTypeNvme});
  const std::unique_ptr<platform::IDriveIo> io = platform::win32::MakeDriveIo(kernel);
  const std::optional<platform::DriveFacts> facts = io->DescribeDrive("\\\\.\\PhysicalDrive0");
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->transport, "nvme");
  EXPECT_EQ(kernel.calls(), (std::vector<std::string>{"open 0", "property 0", "close"}));
  EXPECT_EQ(kernel.misuse(), std::vector<std::string>{});
}

}  // namespace
