// The scripted drive of the end-to-end build, read through the real reader.
#include "os/process.h"
#include "os/scripted/drive_io_scripted.h"
#include "vcl/services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "smart/USmart.h"
#include "smart/health.h"
#include "tests/smart/smart_test_support.h"

namespace {

// Checks the drive backend that takes its answers from a small text file beside the running
// executable. The fixture works out that file's path and clears it, each test writes a script into
// it or leaves it absent, and the readers then query drive 0 through the system drive service.
// Results are checked at three levels: the attribute list, the answer report with its health
// verdict, and the raw sector blocks. The tests share one path on disk, so two runs of this
// executable at the same time would overwrite each other's script.
struct FileCase {
  const char* exe;
  const char* drive_file;
};

class ScriptedDriveFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(ScriptedDriveFileTest, ReplacesOrAddsTheExtension) {
  EXPECT_EQ(platform::ScriptedDriveFile(GetParam().exe), GetParam().drive_file);
}

// Only the last extension of the file name is replaced, so `q.tar.gz` becomes `q.tar.drive`. A dot
// in a directory name does not count, with either kind of slash, while a leading dot does:
// `.hidden` is treated as all extension and becomes `.drive`.
INSTANTIATE_TEST_SUITE_P(Paths, ScriptedDriveFileTest,
                         testing::Values(FileCase{"/x/quorvex", "/x/quorvex.drive"},
                                         FileCase{"C:\\x\\quorvex.exe", "C:\\x\\quorvex.drive"},
                                         FileCase{"/x.y/quorvex", "/x.y/quorvex.drive"},
                                         FileCase{"C:\\a.b\\quorvex", "C:\\a.b\\quorvex.drive"},
                                         FileCase{"Z:\\q.tar.gz", "Z:\\q.tar.drive"},
                                         FileCase{"/x/.hidden", "/x/.drive"},
                                         FileCase{"", ".drive"}));

// The file the system backend of this very test program reads.
class ScriptedDriveTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string exe = platform::ExecutablePath();
    // The path decides which file gets deleted and overwritten, so a wrong executable name stops
    // the test here, before the first remove.
    ASSERT_NE(exe.find("smart_scripted_drive_tests"), std::string::npos) << exe;
    file_ = platform::ScriptedDriveFile(exe);
    std::remove(file_.c_str());
  }
  void TearDown() override { std::remove(file_.c_str()); }

  // The stream is closed when this returns, so the whole script is on disk before the next query.
  // Truncation drops the earlier script, and binary mode keeps "\n" a single byte on Windows too.
  void Write(const std::string& content) {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << content;
  }

  std::string file_;
  // Built with the fixture, before SetUp, and destroyed after TearDown, so the system backend is
  // in place for the whole test body.
  platform::ServicesScope scope_{{.drive = &platform::SystemDriveIo()}};
};

// One recognisable element lets a test tell a list that was emptied (drive opened, no answer) from
// one left untouched (drive not opened).
const TZibSmartArray kCallersList{{99, 0xABCD, 1, 2, 3, {4, 5, 6, 7, 8, 9}}};

TEST_F(ScriptedDriveTest, TemperatureSitsInSlotThreeAmongOtherAttributes) {
  Write("38\n");
  TZibSmartArray list;
  ReadSmartAttributes(0, list);
  ASSERT_GE(list.size(), 5u);
  EXPECT_EQ(list[3].Id, 194);
  EXPECT_EQ(list[3].RawData[0], 38);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 3) {
      EXPECT_NE(list[i].Id, 194) << "slot " << i;
    }
  }
}

TEST_F(ScriptedDriveTest, TheDrivesVerdictReachesTheHealthJudgement) {
  struct Step {
    const char* script;
    std::uint8_t celsius;
    // nullopt means the drive gave no verdict, which is distinct from false, a drive that says it
    // is not failing.
    std::optional<bool> failing;
    THealthVerdict verdict;
  };
  // On, off and on again across refreshes of one process, as the warnings see it.
  const Step steps[] = {
      {"38\n", 38, false, THealthVerdict::Good},
      {"failing 44\n", 44, true, THealthVerdict::Failing},
      {"45\n", 45, false, THealthVerdict::Good},
      {"failing 46\n", 46, true, THealthVerdict::Failing},
      {"nvme 40\n", 40, std::nullopt, THealthVerdict::Good},  // no ATA table: nothing to ask
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.script);
    Write(step.script);
    TZibSmartArray list;
    ASSERT_EQ(QuerySmartAttributes(0, list, platform::DriveIo()), TSmartOpen::Opened);
    // Must follow the query, since it reports on the latest answer.
    const platform::AnswerReport answer = platform::DriveIo().LastAnswer();
    EXPECT_EQ(answer.failing, step.failing);
    const THealth health = EvaluateHealth(list, answer.health, answer.failing);
    EXPECT_EQ(health.verdict, step.verdict);
    if (step.verdict == THealthVerdict::Failing) {
      // The table itself is healthy: the drive's word is the only reason.
      EXPECT_EQ(
          health.reasons,
          (std::vector<THealthReason>{THealthReason{.kind = THealthReason::Kind::DriveVerdict}}));
    }
    ASSERT_FALSE(list.empty());
    // The ATA table holds the temperature in slot 3; the shorter NVMe list has it in slot 0. The
    // check above keeps index 0 valid.
    EXPECT_EQ(list[list.size() > 3 ? 3 : 0].RawData[0], step.celsius);
  }
}

TEST_F(ScriptedDriveTest, EveryByteValueComesThrough) {
  // 0 and 255 are the ends of the raw byte. The scripts here have no newline, so the line ending
  // is optional.
  for (const int temperature : {0, 1, 29, 30, 69, 70, 100, 101, 255}) {
    Write(std::to_string(temperature));
    TZibSmartArray list;
    ReadSmartAttributes(0, list);
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[3].RawData[0], temperature);
  }
}

TEST_F(ScriptedDriveTest, FileIsReadAgainAtEveryQuery) {
  TZibSmartArray list;
  Write("41");
  ReadSmartAttributes(0, list);
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(list[3].RawData[0], 41);
  Write("72");
  // The same list goes in again, still holding 41, so the second read has to replace the old
  // contents as well as reread the file.
  ReadSmartAttributes(0, list);
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(list[3].RawData[0], 72);
}

TEST_F(ScriptedDriveTest, NoneOpensButAnswersNothing) {
  Write("none\n");
  TZibSmartArray list = kCallersList;
  EXPECT_EQ(QuerySmartAttributes(0, list, platform::DriveIo()), TSmartOpen::Opened);
  EXPECT_TRUE(list.empty());
}

TEST_F(ScriptedDriveTest, UnreadableContentAnswersNothing) {
  // Each of these is refused whole rather than read in part: "38C" and "3 8" do not count as 38 or
  // 3, and 256 is one past the largest byte.
  for (const char* content : {"", "abc", "256", "-5", "3 8", "1000", "38C"}) {
    Write(content);
    TZibSmartArray list = kCallersList;
    EXPECT_EQ(QuerySmartAttributes(0, list, platform::DriveIo()), TSmartOpen::Opened) << content;
    EXPECT_TRUE(list.empty()) << content;
  }
}

TEST_F(ScriptedDriveTest, MissingFileFailsTheOpen) {
  // SetUp has removed the file and nothing is written here, so the open itself fails.
  TZibSmartArray list = kCallersList;
  EXPECT_EQ(QuerySmartAttributes(0, list, platform::DriveIo()), TSmartOpen::NotOpened);
  EXPECT_EQ(list, kCallersList);
  EXPECT_EQ(platform::DriveIo().LastOpenFailure(), platform::OpenFailure::kNoSuchDrive);
}

TEST_F(ScriptedDriveTest, OnlyDriveZeroExists) {
  Write("38");
  // The script exists, so only the drive number can cause the failure. 256 would turn into 0 if it
  // were cut to a byte.
  for (const int drive : {1, -1, 256}) {
    TZibSmartArray list = kCallersList;
    EXPECT_EQ(QuerySmartAttributes(drive, list, platform::DriveIo()), TSmartOpen::NotOpened);
    EXPECT_EQ(list, kCallersList);
  }
}

TEST_F(ScriptedDriveTest, AnswersOnlySmartReadsOnAnOpenHandle) {
  Write("38");
  platform::IDriveIo& io = platform::DriveIo();
  platform::SmartOutBlock out{};
  EXPECT_FALSE(io.SmartRcvDriveData(platform::DriveHandle::kInvalid,
                                    BuildSmartInBlock(0, platform::kReadAttributes), out));
  const platform::DriveHandle handle = io.OpenDevice(PhysicalDrivePath(0));
  ASSERT_NE(handle, platform::DriveHandle::kInvalid);
  platform::SmartInBlock other = BuildSmartInBlock(0, platform::kReadAttributes);
  other[platform::kInFeaturesOffset] = 0xDA;  // RETURN STATUS: not a data read
  // The filler makes the next check meaningful: a refused command must leave the block zeroed, not
  // merely unchanged.
  out.fill(0xAA);
  EXPECT_FALSE(io.SmartRcvDriveData(handle, other, out));
  EXPECT_EQ(out, platform::SmartOutBlock{});
  EXPECT_TRUE(io.SmartRcvDriveData(handle, BuildSmartInBlock(0, platform::kReadThresholds), out));
  io.CloseDevice(handle);
  // The handle value is the same one that worked a moment ago; closing it must end its use.
  EXPECT_FALSE(io.SmartRcvDriveData(handle, BuildSmartInBlock(0, platform::kReadAttributes), out));
}

TEST_F(ScriptedDriveTest, SectorsCarryAValidChecksum) {
  Write("38");
  platform::IDriveIo& io = platform::DriveIo();
  const platform::DriveHandle handle = io.OpenDevice(PhysicalDrivePath(0));
  ASSERT_NE(handle, platform::DriveHandle::kInvalid);
  for (const std::uint8_t features : {platform::kReadAttributes, platform::kReadThresholds}) {
    platform::SmartOutBlock out{};
    ASSERT_TRUE(io.SmartRcvDriveData(handle, BuildSmartInBlock(0, features), out));
    // The sum wraps at 256, and the checksum byte brings it to 0: if the other bytes add up to
    // 0x1F0, a checksum of 0x10 gives 0x200, whose low byte is 0. Counting starts at the data
    // offset because the header before it is not part of the sector.
    std::uint8_t sum = 0;
    for (std::size_t i = platform::kOutDataOffset; i < out.size(); ++i) {
      sum = static_cast<std::uint8_t>(sum + out[i]);
    }
    EXPECT_EQ(sum, 0) << "features 0x" << std::hex << int{features};
  }
  io.CloseDevice(handle);
}

// What the reader tells the refresh: a temperature, or why none came; and a cached reading's age.
TEST_F(ScriptedDriveTest, TheReaderSaysWhyNoTemperatureCame) {
  struct Case {
    const char* script;  // nullptr: no file at all
    platform::NoReading why;
    // 1 has two meanings: a single reading for `sensor` and `cached`, or the caller's own element
    // left in place when the open fails. 0 means the drive opened and the list was emptied.
    std::size_t elements;
    std::optional<std::chrono::seconds> age;
  };
  using platform::NoReading;
  const Case cases[] = {
      {"38\n", NoReading::kNone, 6, std::nullopt},
      {"airflow 41\n", NoReading::kNone, 6, std::nullopt},
      {"sensor 36\n", NoReading::kNone, 1, std::nullopt},
      {"cached 37 1500\n", NoReading::kNone, 1, std::chrono::seconds(1500)},
      {"standby\n", NoReading::kAsleep, 0, std::nullopt},
      {"gone\n", NoReading::kGone, 1, std::nullopt},
      {nullptr, NoReading::kGone, 1, std::nullopt},
      {"denied\n", NoReading::kNoRights, 1, std::nullopt},
      {"blocked\n", NoReading::kBlocked, 1, std::nullopt},
      {"none\n", NoReading::kSilent, 0, std::nullopt},
      {"notemp\n", NoReading::kNoTemperature, 5, std::nullopt},
  };
  // One report object reused: nothing of an earlier read may stay in it.
  platform::AnswerReport report;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script != nullptr ? c.script : "no file");
    if (c.script != nullptr) {
      Write(c.script);
    } else {
      // The previous round ends by writing a script, so the file has to be removed again for this
      // case.
      std::remove(file_.c_str());
    }
    // A caller's list stays as it was when the drive does not open.
    TZibSmartArray list = kCallersList;
    ReadSmartAttributes(0, list, report);
    EXPECT_EQ(report.why, c.why);
    EXPECT_EQ(list.size(), c.elements);
    EXPECT_EQ(report.age, c.age);
    Write("cached 30 60\n");  // a report with an age, before the next case
    ReadSmartAttributes(0, list, report);
  }
}

}  // namespace
