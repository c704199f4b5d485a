// A drive fake for window tests: serves a chosen attribute table and logs what happens.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "os/drive_io.h"

// One entry of the served table. The slot is its position there, so tests can leave gaps and
// choose the order; it must be one the answer block has room for.
struct AttributeSlot {
  int slot;
  std::uint8_t id;
  std::array<std::uint8_t, 6> raw;
};

// Its fields are set directly by the tests and read at each call, so a change takes effect at the
// next refresh.
class TableDrive : public platform::IDriveIo {
 public:
  bool openable = true;
  platform::OpenFailure refusal = platform::OpenFailure::kAccessDenied;  // when not openable
  platform::AnswerReport answer;                                         // what LastAnswer tells
  std::vector<AttributeSlot> table;
  std::function<void()> on_query;  // may throw, to stand for a failing driver
  std::vector<std::string>* log = nullptr;

  platform::DriveHandle OpenDevice(const std::string&) override {
    // Logged before the refusal, so a failed opening leaves an "open" without promising a "close".
    if (log)
      log->push_back("open");
    return openable ? platform::DriveHandle{7} : platform::DriveHandle::kInvalid;
  }
  platform::OpenFailure LastOpenFailure() const override {
    return openable ? platform::OpenFailure::kNone : refusal;
  }
  bool SmartRcvDriveData(platform::DriveHandle, const platform::SmartInBlock& in,
                         platform::SmartOutBlock& out) override {
    // Runs before the command is looked at, so a throwing hook fails any request.
    if (on_query)
      on_query();
    if (in[platform::kInFeaturesOffset] != platform::kReadAttributes)
      return true;
    for (const AttributeSlot& a : table) {
      // Entries are 12 bytes long after a 2-byte head: slot 3 starts 38 bytes into the data.
      const std::size_t at = platform::kOutDataOffset + 2 + 12 * static_cast<std::size_t>(a.slot);
      out[at] = a.id;
      out[at + 3] = 100;
      out[at + 4] = 100;
      for (std::size_t i = 0; i < 6; ++i)
        out[at + 5 + i] = a.raw[i];
    }
    return true;
  }
  void CloseDevice(platform::DriveHandle) override {
    if (log)
      log->push_back("close");
  }
  std::string DescribeDevice(const std::string& path) const override { return path; }
  std::optional<platform::DriveFacts> DescribeDrive(const std::string&) const override {
    return platform::DriveFacts{};
  }
  // Not derived from the table: a test that wants standby must say so in the answer itself.
  platform::AnswerReport LastAnswer() const override { return answer; }
};
