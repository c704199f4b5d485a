// udisksd's readings over a private system bus: a real dbus-daemon, and a udisksd made with
// python3-dbusmock (udisks_template.py) for what a real udisksd cannot be made to do on demand: a
// chosen temperature, a drive without one, a daemon that stops answering.
#include "os/linux/udisks.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os/linux/drive_io_linux.h"
#include "smart/USmart.h"
#include "tests/smart/fake_sys.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::AnswerSource;
using platform::LinuxDriveIo;
using platform::linux_drive::BlockObjectPath;
using platform::linux_drive::CelsiusFromKelvin;
using platform::linux_drive::UdisksReader;
using platform::linux_drive::UdisksReading;
using smart_test::FakeSys;
using namespace std::chrono_literals;

constexpr const char* kDrives = "/org/freedesktop/UDisks2/drives/";

TEST(UdisksNames, BlockObjectPathEscapesAsUdisksDoes) {
  const struct {
    const char* disk;
    const char* path;
  } cases[] = {
      {"sda", "/org/freedesktop/UDisks2/block_devices/sda"},
      {"nvme0n1", "/org/freedesktop/UDisks2/block_devices/nvme0n1"},
      {"dm-0", "/org/freedesktop/UDisks2/block_devices/dm_2d0"},
      {"md_x.1", "/org/freedesktop/UDisks2/block_devices/md_x_2e1"},
      {"a\xc3\xa9", "/org/freedesktop/UDisks2/block_devices/a_c3_a9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BlockObjectPath(c.disk), c.path) << c.disk;
  }
}

TEST(UdisksNames, KelvinBecomesWholeDegreesOrNothing) {
  const struct {
    double kelvin;
    std::optional<int> celsius;
  } cases[] = {
      {311.15, 38},
      {311.64, 38},
      {311.66, 39},  // 38.51 rounds up
      {273.15, 0},
      {263.15, 0},  // -10 °C: no source shows below 0
      {233.15, 0},  // -40 °C: still a drive in the cold
      {233.0, std::nullopt},
      {423.15, 150},
      {424.0, std::nullopt},
      {0.0, std::nullopt},  // udisksd's "unknown"
      {-5.0, std::nullopt},
      {1e300, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<std::uint8_t> got = CelsiusFromKelvin(c.kelvin);
    EXPECT_EQ(got ? std::optional<int>(*got) : std::nullopt, c.celsius) << c.kelvin;
  }
}

// A child process, stopped (SIGTERM, then waited for) when this goes.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], actions, nullptr, args.data(), environ) != 0) {
      pid_ = -1;
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  pid_t pid() const { return pid_; }
  void Signal(int signal) const { kill(pid_, signal); }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGCONT);
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
};

// A dbus-daemon of our own, which the reader takes for the system bus.
class PrivateSystemBus {
 public:
  PrivateSystemBus() {
    dir_ = fs::temp_directory_path() / ("varnok-bus-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    address_ = "unix:path=" + (dir_ / "system_bus_socket").string();
    std::array<int, 2> pipe_fds{};
    if (pipe(pipe_fds.data()) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
    daemon_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nosyslog",
                                 "--address=" + address_, "--print-address=3"},
        &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    // The daemon prints its address once it listens.
    std::array<char, 512> line{};
    const ssize_t length = read(pipe_fds[0], line.data(), line.size() - 1);
    close(pipe_fds[0]);
    ready_ = length > 0;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~PrivateSystemBus() {
    mock_.reset();
    daemon_.reset();
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  bool ready() const { return ready_; }

  // Starts the mock udisksd with `parameters` (JSON, see udisks_template.py) and waits until it
  // owns its name; false when it does not within 20 s.
  bool StartUdisksd(const std::string& parameters) {
    mock_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--template",
                                 VARNOK_UDISKS_TEMPLATE, "--parameters", parameters, "--logfile",
                                 log().string()},
        nullptr);
    return WaitForUdisksd();
  }

  bool WaitForUdisksd() const {
    for (int tries = 0; tries < 200; ++tries) {
      if (HasOwner("org.freedesktop.UDisks2")) {
        return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // Starts Debian's own udisksd on this bus; false when it does not take its name within 20 s.
  bool StartRealUdisksd() {
    mock_ =
        std::make_unique<Child>(std::vector<std::string>{"/usr/libexec/udisks2/udisksd"}, nullptr);
    return WaitForUdisksd();
  }

  Child& udisksd() { return *mock_; }

  // The calls the mock udisksd took, one a line: "<time> <method> <object> <arguments>".
  fs::path log() const { return dir_ / "udisksd.log"; }

 private:
  bool HasOwner(const char* name) const {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address_.c_str(), &error);
    bool owned = false;
    if (connection != nullptr) {
      if (dbus_bus_register(connection, &error) != 0) {
        owned = dbus_bus_name_has_owner(connection, name, &error) != 0;
      }
      dbus_connection_close(connection);
      dbus_connection_unref(connection);
    }
    dbus_error_free(&error);
    return owned;
  }

  fs::path dir_;
  std::string address_;
  bool ready_ = false;
  std::unique_ptr<Child> daemon_;
  std::unique_ptr<Child> mock_;
};

class UdisksBusTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bus.ready()) << "dbus-daemon did not start"; }
  void Udisksd(const std::string& parameters) {
    ASSERT_TRUE(bus.StartUdisksd(parameters)) << "the mock udisksd did not take its name";
  }
  PrivateSystemBus bus;
};

TEST_F(UdisksBusTest, AtaDriveAt311KelvinReads38) {
  Udisksd(R"({"blocks": {"sda": "WDC_1"},
              "drives": {"WDC_1": {"ata": {"SmartTemperature": 311.15,
                                           "SmartUpdated": 1765000000,
                                           "SmartFailing": true}}}})");
  const UdisksReading reading = UdisksReader().Read("sda", /*nvme=*/false);
  ASSERT_TRUE(reading.celsius) << reading.reason;
  EXPECT_EQ(*reading.celsius, 38);
  EXPECT_EQ(reading.updated, std::optional<std::uint64_t>(1765000000));
  EXPECT_EQ(reading.failing, std::optional<bool>(true));
  EXPECT_EQ(reading.drive, std::string(kDrives) + "WDC_1");
}

// Property reads only: a method such as SmartUpdate needs authorisation and can wake the disk.
TEST_F(UdisksBusTest, AsksNothingButProperties) {
  Udisksd(R"({"blocks": {"sda": "WDC_1", "nvme0n1": "Samsung_2"},
              "drives": {"WDC_1": {"ata": {"SmartTemperature": 311.15, "SmartUpdated": 5}},
                         "Samsung_2": {"nvme": {"SmartTemperature": 318}}}})");
  UdisksReader reader;
  ASSERT_TRUE(reader.Read("sda", false).celsius);
  ASSERT_TRUE(reader.Read("nvme0n1", true).celsius);
  std::ifstream log(bus.log());
  std::vector<std::string> methods;
  for (std::string line; std::getline(log, line);) {
    const std::size_t method = line.find(' ') + 1;
    methods.push_back(line.substr(method, line.find(' ', method) - method));
  }
  ASSERT_FALSE(methods.empty());
  for (const std::string& method : methods) {
    // The mock's own Get answers through its GetAll, and logs both.
    EXPECT_TRUE(method == "Get" || method == "GetAll") << method;
  }
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "Get"), 7);  // 2 + 3 + 2
}

TEST_F(UdisksBusTest, NvmeControllerReadsItsKelvin) {
  Udisksd(R"({"version": "2.10.1", "blocks": {"nvme0n1": "Samsung_2"},
              "drives": {"Samsung_2": {"nvme": {"SmartTemperature": 318,
                                                "SmartUpdated": 1765000100}}}})");
  const UdisksReading reading = UdisksReader().Read("nvme0n1", /*nvme=*/true);
  ASSERT_TRUE(reading.celsius) << reading.reason;
  EXPECT_EQ(*reading.celsius, 45);  // 318 - 273.15 = 44.85
  EXPECT_EQ(reading.updated, std::optional<std::uint64_t>(1765000100));
  EXPECT_FALSE(reading.failing);
}

// Each way udisksd has no reading for a disk, and what the reason must name.
TEST_F(UdisksBusTest, NoReadingSaysWhy) {
  Udisksd(R"({"blocks": {"sda": "Cold_1", "sdb": "Hot_2", "sdc": null, "nvme0n1": "Old_3",
                         "sdd": "Usb_4"},
              "drives": {"Cold_1": {"ata": {"SmartTemperature": 0.0}},
                         "Hot_2": {"ata": {"SmartTemperature": 1273.15}},
                         "Old_3": {},
                         "Usb_4": {}}})");
  const struct {
    const char* disk;
    bool nvme;
    const char* reason;
  } cases[] = {
      {"sda", false, "0 K"},
      {"sdb", false, "implausible temperature: 1273.15 K"},
      {"sdc", false, "no drive behind block device sdc"},
      {"nvme0n1", true, "no NVMe health data"},  // udisks 2.9: no NVMe interface
      {"sdd", false, "no ATA S.M.A.R.T. data"},  // a USB disk udisksd cannot ask
      {"sde", false, "knows no block device sde"},
  };
  UdisksReader reader;
  for (const auto& c : cases) {
    const UdisksReading reading = reader.Read(c.disk, c.nvme);
    EXPECT_FALSE(reading.celsius) << c.disk;
    EXPECT_NE(reading.reason.find(c.reason), std::string::npos) << c.disk << ": " << reading.reason;
  }
}

// Debian's own udisksd: what it answers for a block device it does not have (GDBus's own error,
// not the mock's), and that the reader's calls pass its bus policy-free checks. In a container
// without udev it has no block devices at all; on a machine with udev, none is named so.
TEST_F(UdisksBusTest, RealUdisksdKnowsNoSuchBlockDevice) {
  ASSERT_TRUE(bus.StartRealUdisksd()) << "Debian's udisksd did not take its name";
  const UdisksReading reading = UdisksReader().Read("varnok9", false);
  EXPECT_FALSE(reading.celsius);
  EXPECT_NE(reading.reason.find("udisksd knows no block device varnok9 (org.freedesktop.DBus."),
            std::string::npos)
      << reading.reason;
}

TEST_F(UdisksBusTest, WithoutUdisksdThereIsNoReading) {
  const UdisksReading reading = UdisksReader().Read("sda", false);
  EXPECT_FALSE(reading.celsius);
  EXPECT_EQ(reading.reason, "udisksd is not running");
}

TEST(UdisksNoBus, WithoutASystemBusThereIsNoReading) {
  const struct {
    const char* address;
    const char* reason;
  } cases[] = {
      {"unix:path=/nonexistent/varnok/system_bus_socket",
       "no system bus at unix:path=/nonexistent/varnok/"},
      // Such a bus would be a program started by the reader.
      {"unixexec:path=/bin/true", "the system bus address is no local socket: unixexec:"},
      {"tcp:host=127.0.0.1,port=1", "the system bus address is no local socket: tcp:"},
  };
  for (const auto& c : cases) {
    setenv("DBUS_SYSTEM_BUS_ADDRESS", c.address, 1);
    const UdisksReading reading = UdisksReader().Read("sda", false);
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_FALSE(reading.celsius);
    EXPECT_NE(reading.reason.find(c.reason), std::string::npos) << reading.reason;
  }
}

// A udisksd that takes calls and never answers costs one read its budget, then no more; once it
// answers again, the same reader (and connection) reads it, its late answers dropped.
TEST_F(UdisksBusTest, AHungUdisksdCostsOneBudget) {
  Udisksd(R"({"blocks": {"sda": "WDC_1"},
              "drives": {"WDC_1": {"ata": {"SmartTemperature": 311.15}}}})");
  UdisksReader reader(300ms);
  ASSERT_TRUE(reader.Read("sda", false).celsius);
  bus.udisksd().Signal(SIGSTOP);
  const auto start = std::chrono::steady_clock::now();
  const UdisksReading hung = reader.Read("sda", false);
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(hung.celsius);
  EXPECT_EQ(hung.reason, "udisksd did not answer within 300 ms");
  // The budget is the bound; the margin is for a loaded machine, not for the reader.
  EXPECT_LT(spent, 2s);
  bus.udisksd().Signal(SIGCONT);
  const UdisksReading again = reader.Read("sda", false);
  ASSERT_TRUE(again.celsius) << again.reason;
  EXPECT_EQ(*again.celsius, 38);
}

// A reader whose udisksd went away and came back connects again by itself.
TEST_F(UdisksBusTest, ReadsAgainAfterUdisksdRestarts) {
  const std::string parameters = R"({"blocks": {"sda": "WDC_1"},
              "drives": {"WDC_1": {"ata": {"SmartTemperature": 305.15}}}})";
  Udisksd(parameters);
  UdisksReader reader;
  ASSERT_EQ(reader.Read("sda", false).celsius, std::optional<std::uint8_t>(32));
  bus.udisksd().Stop();
  EXPECT_EQ(reader.Read("sda", false).reason, "udisksd is not running");
  Udisksd(parameters);
  EXPECT_EQ(reader.Read("sda", false).celsius, std::optional<std::uint8_t>(32));
}

// The order of the sources without rights, through the drive backend on a fake machine whose
// device nodes refuse this process: a spinning SATA disk (sda) and a solid-state one (sdb), each
// with drivetemp's sensor, an NVMe disk (nvme0n1) without one, and a spinning disk without a
// sensor (sdc).
class WithoutRightsTest : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path nvme = sys.Disk("pci0000:00/0000:00:1d.0/nvme/nvme0", "nvme0n1", "259:0");
    sys.Partition(nvme, "nvme0n1p2", "259:2");
    sys.Mountinfo(FakeSys::MountLine("259:2", "/", "ext4", "/dev/nvme0n1p2"));
    const struct {
      const char* disk;
      const char* numbers;
      const char* rotational;
      const char* sensor;  // millidegrees, or none
    } disks[] = {{"sda", "8:0", "1\n", "29000\n"},
                 {"sdb", "8:16", "0\n", "31000\n"},
                 {"sdc", "8:32", "1\n", nullptr}};
    int target = 0;
    for (const auto& d : disks) {
      const std::string scsi = "pci0000:00/0000:00:17.0/ata" + std::to_string(target + 1) +
                               "/host" + std::to_string(target) + "/target" +
                               std::to_string(target) + ":0:0/" + std::to_string(target) + ":0:0:0";
      const fs::path dir = sys.Disk(scsi, d.disk, d.numbers);
      FakeSys::Write(dir / "queue" / "rotational", d.rotational);
      if (d.sensor != nullptr) {
        FakeSys::Write(sys.sys() / "devices" / scsi / "hwmon/hwmon1/temp1_input", d.sensor);
      }
      ++target;
    }
    for (const char* node : {"nvme0n1", "sda", "sdb", "sdc"}) {
      FakeSys::Write(sys.dev() / node, "not a disk");
    }
  }

  LinuxDriveIo Io() const {
    return LinuxDriveIo({.sys = sys.sys().string(),
                         .dev = sys.dev().string(),
                         .mountinfo = sys.mountinfo().string()},
                        [](const char*, int) {
                          errno = EACCES;
                          return -1;
                        });
  }

  // The drive number of a disk: nvme0n1 holds "/", the others follow by name.
  static int Number(const std::string& disk) {
    return disk == "nvme0n1" ? 0 : disk == "sda" ? 1 : disk == "sdb" ? 2 : 3;
  }

  FakeSys sys;
};

TEST_F(WithoutRightsTest, EachKindOfDiskAsksItsSourcesInItsOrder) {
  // udisksd's readings, by disk; a disk it has none for is left out.
  struct Case {
    const char* disk;
    bool service_has_reading;
    AnswerSource source;
    int celsius;
    std::vector<std::string> asked;  // the disks udisksd was asked about, in order
  };
  const Case cases[] = {
      // A spinning disk: udisksd first, since drivetemp would reach the disk.
      {"sda", true, AnswerSource::kUdisks, 40, {"sda"}},
      {"sda", false, AnswerSource::kSensor, 29, {"sda"}},
      // Solid state: the sensor first; udisksd is not asked while it answers.
      {"sdb", true, AnswerSource::kSensor, 31, {}},
      // NVMe without a sensor: udisksd.
      {"nvme0n1", true, AnswerSource::kUdisks, 40, {"nvme0n1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.disk) + (c.service_has_reading ? " with" : " without"));
    LinuxDriveIo io = Io();
    std::vector<std::string> asked;
    io.UseDiskService([&](const std::string& disk, bool nvme) {
      asked.push_back(disk);
      EXPECT_EQ(nvme, disk.starts_with("nvme"));
      UdisksReading reading;
      if (c.service_has_reading) {
        reading.celsius = 40;
        reading.drive = std::string(kDrives) + "D";
        reading.updated = static_cast<std::uint64_t>(std::time(nullptr) - 300);
      } else {
        reading.reason = "udisksd has no temperature for this drive (0 K)";
      }
      return reading;
    });
    TZibSmartArray list;
    ASSERT_EQ(QuerySmartAttributes(Number(c.disk), list, io), TSmartOpen::Opened);
    EXPECT_NE(io.LastOpenFailure(), platform::OpenFailure::kNone);  // denied, or blocked for root
    const platform::AnswerReport answer = io.LastAnswer();
    EXPECT_EQ(answer.source, c.source);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].Id, 194);
    EXPECT_EQ(list[0].RawData[0], c.celsius);
    EXPECT_EQ(asked, c.asked);
    if (c.source == AnswerSource::kUdisks) {
      ASSERT_TRUE(answer.age);
      EXPECT_GE(answer.age->count(), 300);
      EXPECT_LT(answer.age->count(), 400);
      EXPECT_EQ(answer.service_object, std::string(kDrives) + "D");
    }
    if (!c.service_has_reading && !c.asked.empty()) {
      EXPECT_NE(answer.service_reason.find("0 K"), std::string::npos) << answer.service_reason;
    }
  }
}

TEST_F(WithoutRightsTest, ADiskWithNoSourceDoesNotOpenAndSaysWhy) {
  LinuxDriveIo io = Io();
  io.UseDiskService([](const std::string&, bool) {
    UdisksReading reading;
    reading.reason = "udisksd is not running";
    return reading;
  });
  TZibSmartArray list;
  EXPECT_EQ(QuerySmartAttributes(Number("sdc"), list, io), TSmartOpen::NotOpened);
  EXPECT_NE(io.LastOpenFailure(), platform::OpenFailure::kNone);  // denied, or blocked for root
  EXPECT_EQ(io.LastAnswer().source, AnswerSource::kNone);
  EXPECT_EQ(io.LastAnswer().service_reason, "udisksd is not running");
}

// A process that may open the node (a member of the group "disk") but not send commands: the
// commands fail, and the same order applies. Run in a child whose effective capabilities are
// dropped, since the tests run as root.
TEST_F(WithoutRightsTest, OpenedWithoutCommandRightsFollowsTheSameOrder) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    if (syscall(SYS_capget, &header, data.data()) != 0) {
      _exit(10);
    }
    for (__user_cap_data_struct& word : data) {
      word.effective = 0;
    }
    if (syscall(SYS_capset, &header, data.data()) != 0) {
      _exit(11);
    }
    LinuxDriveIo io({.sys = sys.sys().string(),
                     .dev = sys.dev().string(),
                     .mountinfo = sys.mountinfo().string()});
    io.UseDiskService([](const std::string&, bool) {
      UdisksReading reading;
      reading.celsius = 41;
      return reading;
    });
    TZibSmartArray list;
    if (QuerySmartAttributes(Number("sda"), list, io) != TSmartOpen::Opened ||
        io.LastOpenFailure() != platform::OpenFailure::kNone) {
      _exit(12);
    }
    // The spinning disk: udisksd, not its drivetemp sensor (29).
    if (io.LastAnswer().source != AnswerSource::kUdisks || list.size() != 1 ||
        list[0].RawData[0] != 41) {
      _exit(13);
    }
    // The solid-state disk: its sensor (31).
    if (QuerySmartAttributes(Number("sdb"), list, io) != TSmartOpen::Opened ||
        io.LastAnswer().source != AnswerSource::kSensor || list.size() != 1 ||
        list[0].RawData[0] != 31) {
      _exit(14);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10, 11: capabilities; 12: open; 13: sda; 14: sdb";
}

// The whole way, backend to mock udisksd over the bus: the spinning disk's reading is udisksd's
// and not drivetemp's, with its age.
TEST_F(WithoutRightsTest, ASpinningDiskReadsUdisksdOverTheBus) {
  PrivateSystemBus bus;
  ASSERT_TRUE(bus.ready());
  const auto updated = std::time(nullptr) - 120;
  ASSERT_TRUE(bus.StartUdisksd(R"({"blocks": {"sda": "WDC_1"}, "drives": {"WDC_1": {"ata":
      {"SmartTemperature": 311.15, "SmartUpdated": )" +
                               std::to_string(updated) + "}}}}"));
  LinuxDriveIo io = Io();
  TZibSmartArray list;
  ASSERT_EQ(QuerySmartAttributes(Number("sda"), list, io), TSmartOpen::Opened);
  const platform::AnswerReport answer = io.LastAnswer();
  EXPECT_EQ(answer.source, AnswerSource::kUdisks);
  ASSERT_EQ(list.size(), 1U);
  EXPECT_EQ(list[0].RawData[0], 38);
  EXPECT_EQ(answer.service_object, std::string(kDrives) + "WDC_1");
  ASSERT_TRUE(answer.age);
  EXPECT_GE(answer.age->count(), 120);
  EXPECT_EQ(answer.failing, std::optional<bool>(false));
}

}  // namespace
