// Entry point of the all-in-one test executable (the Windows run, where each process start
// under Wine is costly).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// gtest's own printer also hands every failure and skip to OutputDebugStringA. Wine run under
// qemu-user dies in the exception that call raises, so the first failing test would end the
// whole run and hide every result after it. This printer is gtest's in everything else.
class ResultPrinter final : public testing::TestEventListener {
 public:
  explicit ResultPrinter(testing::TestEventListener* inner) : inner_(inner) {}

  void OnTestProgramStart(const testing::UnitTest& u) override { inner_->OnTestProgramStart(u); }
  void OnTestIterationStart(const testing::UnitTest& u, int i) override {
    inner_->OnTestIterationStart(u, i);
  }
  void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override {
    inner_->OnEnvironmentsSetUpStart(u);
  }
  void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override {
    inner_->OnEnvironmentsSetUpEnd(u);
  }
  void OnTestSuiteStart(const testing::TestSuite& s) override { inner_->OnTestSuiteStart(s); }
  // The printer of this gtest version still prints the suite's lines here.
  void OnTestCaseStart(const testing::TestCase& s) override { inner_->OnTestCaseStart(s); }
  void OnTestStart(const testing::TestInfo& t) override { inner_->OnTestStart(t); }
  void OnTestDisabled(const testing::TestInfo& t) override { inner_->OnTestDisabled(t); }
  void OnTestPartResult(const testing::TestPartResult& r) override {
    if (r.type() == testing::TestPartResult::kSuccess)
      return;
    const char* kind = r.type() == testing::TestPartResult::kSkip ? "Skipped" : "Failure";
    if (r.file_name() == nullptr)
      std::printf("unknown file: %s\n%s\n", kind, r.message());
    else if (r.line_number() < 0)
      std::printf("%s: %s\n%s\n", r.file_name(), kind, r.message());
    else
      std::printf("%s:%d: %s\n%s\n", r.file_name(), r.line_number(), kind, r.message());
    std::fflush(stdout);
  }
  void OnTestEnd(const testing::TestInfo& t) override { inner_->OnTestEnd(t); }
  void OnTestSuiteEnd(const testing::TestSuite& s) override { inner_->OnTestSuiteEnd(s); }
  void OnTestCaseEnd(const testing::TestCase& s) override { inner_->OnTestCaseEnd(s); }
  void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override {
    inner_->OnEnvironmentsTearDownStart(u);
  }
  void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override {
    inner_->OnEnvironmentsTearDownEnd(u);
  }
  void OnTestIterationEnd(const testing::UnitTest& u, int i) override {
    inner_->OnTestIterationEnd(u, i);
  }
  void OnTestProgramEnd(const testing::UnitTest& u) override { inner_->OnTestProgramEnd(u); }

 private:
  std::unique_ptr<testing::TestEventListener> inner_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  if (testing::TestEventListener* printer = listeners.default_result_printer()) {
    listeners.Release(printer);
    listeners.Append(new ResultPrinter(printer));
  }
  return RUN_ALL_TESTS();
}
