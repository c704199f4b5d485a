// The program's minute refresh on this system's real user interface with a scripted drive: the
// cost of one refresh less the drive's own time, and a long run of refreshes that must leave
// memory, handles and window-system objects where they were. The windows, the tray icon and the
// refresh are the program's own units; only the message loop is replaced by the loop below.
//
// Usage: bench_refresh [--time SECONDS] [--soak N [--every K] [--wait]]
//   --time   times refreshes for about SECONDS and prints, in nanoseconds per refresh less the
//            drive's own time, the processor time (mean, and median/min/max over batches of
//            20), the wall time, and the wall time of the tick's handler alone (own_*):
//            "refresh_ns cpu_mean=.. cpu_median=.. .. wall_median=.. .. own_median=.. .."
//   --soak   N more refreshes, printing "checkpoint <refreshes> rss_kb=.. private_kb=..
//            handles=.. gdi=.. user=.." after the warm-up and every K (default N / 10); with
//            --wait each checkpoint waits for a line on standard input, so that a script can
//            look at the process from outside while it stands still.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "about/Vajon_.h"
#include "app/system_services.h"
#include "bench/program/process_stats.h"
#include "monitor/Unit1.h"
#include "os/drive_io.h"
#include "tray/TaskTrayMini.h"
#include "vcl/Forms.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Drive 0 answering attribute 194 with the next temperature of a cycle at every refresh: cool,
/// normal and hot in turn, so the gauge moves and the tray picture changes. Keeps count of the
/// time spent inside itself, which the refresh figure leaves out.
class CyclingDrive final : public platform::IDriveIo {
 public:
  std::chrono::nanoseconds own{0};

  platform::DriveHandle OpenDevice(const std::string&) override {
    const Timed timed(own);
    next_ = (next_ + 1) % kCycle.size();
    return platform::DriveHandle{3};
  }
  platform::OpenFailure LastOpenFailure() const override { return platform::OpenFailure::kNone; }
  platform::AnswerReport LastAnswer() const override { return {}; }
  std::optional<platform::DriveFacts> DescribeDrive(const std::string&) const override {
    return platform::DriveFacts{};
  }
  bool SmartRcvDriveData(platform::DriveHandle, const platform::SmartInBlock& in,
                         platform::SmartOutBlock& out) override {
    const Timed timed(own);
    out.fill(0);
    // Slot 0 of the sector: id, two flag bytes, current, worst, six raw bytes.
    std::uint8_t* slot = out.data() + platform::kOutDataOffset + 2;
    slot[0] = 194;
    if (in[platform::kInFeaturesOffset] == platform::kReadAttributes) {
      slot[1] = 0x22;
      slot[3] = 100;
      slot[4] = 100;
      slot[5] = kCycle[next_];
    }
    return true;
  }
  void CloseDevice(platform::DriveHandle) override {}
  std::string DescribeDevice(const std::string& path) const override { return path; }

 private:
  static constexpr std::array<std::uint8_t, 8> kCycle = {25, 38, 52, 71, 88, 64, 45, 29};

  struct Timed {
    explicit Timed(std::chrono::nanoseconds& sum) : sum_(sum), start_(Clock::now()) {}
    ~Timed() { sum_ += Clock::now() - start_; }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;
    std::chrono::nanoseconds& sum_;
    Clock::time_point start_;
  };

  std::size_t next_ = 0;
};

/// One tick of the minute timer, and what it sets off (the gauge's repaint, the tray icon's
/// traffic) as the message loop would handle it: the toolkit may hold a repaint back for a few
/// milliseconds, so the messages are handled once more after a pause. The pause costs no
/// processor time, which is what the figure counts. `own` gathers the wall time of the tick's
/// handler alone: the program's refresh (drive, decoding, components), the repaints queued.
void Refresh(std::chrono::nanoseconds* own = nullptr) {
  const Clock::time_point start = Clock::now();
  Form1->Timer1Timer(nullptr);
  if (own != nullptr)
    *own += Clock::now() - start;
  Application->ProcessMessages();
  std::this_thread::sleep_for(std::chrono::milliseconds(4));
  Application->ProcessMessages();
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1)))];
}

void TimeRefreshes(CyclingDrive& drive, double seconds) {
  constexpr int kPerBatch = 20;
  std::vector<double> cpu_ns;
  std::vector<double> wall_ns;
  std::vector<double> own_ns;
  const std::chrono::nanoseconds drive_before = drive.own;
  const double cpu_before = bench::ProcessCpuSeconds();
  long refreshes = 0;
  const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
  while (Clock::now() < until || cpu_ns.size() < 5) {
    const std::chrono::nanoseconds own_before = drive.own;
    std::chrono::nanoseconds handler{0};
    const double cpu_start = bench::ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kPerBatch; ++i)
      Refresh(&handler);
    const auto wall = Clock::now() - start;
    const double cpu = bench::ProcessCpuSeconds() - cpu_start;
    const double own = static_cast<double>((drive.own - own_before).count());
    wall_ns.push_back((static_cast<double>(std::chrono::nanoseconds(wall).count()) - own) /
                      kPerBatch);
    cpu_ns.push_back((cpu * 1e9 - own) / kPerBatch);
    own_ns.push_back((static_cast<double>(handler.count()) - own) / kPerBatch);
    refreshes += kPerBatch;
  }
  const double drive_ns =
      static_cast<double>((drive.own - drive_before).count()) / static_cast<double>(refreshes);
  const double cpu_mean =
      (bench::ProcessCpuSeconds() - cpu_before) * 1e9 / static_cast<double>(refreshes) - drive_ns;
  std::printf(
      "refresh_ns cpu_mean=%.0f cpu_median=%.0f cpu_min=%.0f cpu_max=%.0f wall_median=%.0f "
      "wall_min=%.0f wall_max=%.0f own_median=%.0f own_min=%.0f own_max=%.0f drive_ns=%.0f "
      "refreshes=%ld\n",
      cpu_mean, Percentile(cpu_ns, 0.5), Percentile(cpu_ns, 0), Percentile(cpu_ns, 1),
      Percentile(wall_ns, 0.5), Percentile(wall_ns, 0), Percentile(wall_ns, 1),
      Percentile(own_ns, 0.5), Percentile(own_ns, 0), Percentile(own_ns, 1), drive_ns, refreshes);
  std::fflush(stdout);
}

void Checkpoint(long done, bool wait) {
  const bench::ProcessStats s = bench::CurrentProcessStats();
  std::printf("checkpoint %ld rss_kb=%ld private_kb=%ld handles=%ld gdi=%ld user=%ld\n", done,
              s.resident_kb, s.private_kb, s.handles, s.gdi_objects, s.user_objects);
  std::fflush(stdout);
  if (wait) {
    std::string line;
    std::getline(std::cin, line);
  }
}

void Soak(long refreshes, long every, bool wait) {
  Checkpoint(0, wait);
  for (long done = 1; done <= refreshes; ++done) {
    Refresh();
    if (done % every == 0 || done == refreshes)
      Checkpoint(done, wait);
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0;
  long soak = 0;
  long every = 0;
  bool wait = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--time" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (arg == "--soak" && i + 1 < argc)
      soak = std::atol(argv[++i]);
    else if (arg == "--every" && i + 1 < argc)
      every = std::atol(argv[++i]);
    else if (arg == "--wait")
      wait = true;
    else {
      std::fprintf(stderr, "usage: %s [--time SECONDS] [--soak N [--every K] [--wait]]\n", argv[0]);
      return 2;
    }
  }
  if (every <= 0)
    every = std::max(1L, soak / 10);

  CyclingDrive drive;
  platform::SystemServices services(&drive);
  TaskTrayMiniInitialize();
  {
    TApplication app;
    Application->Initialize();
    Application->SetTitle("Varnok");
    Application->CreateForm(Form1);
    Application->CreateForm(Formvajon);
    Form1->Show();  // as the message loop's start shows the main window
    // Warm-up: every temperature class and picture once, the caches filled.
    for (int i = 0; i < 64; ++i)
      Refresh();
    if (seconds > 0)
      TimeRefreshes(drive, seconds);
    if (soak > 0)
      Soak(soak, every, wait);
    Application->DestroyForms();
    Formvajon = nullptr;
    Form1 = nullptr;
  }
  TaskTrayMiniFinalize();
  return 0;
}
