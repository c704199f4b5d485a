// vm-probe: asks an emulated disk directly, with command blocks written independently of the
// program's own, what the hardware answers. The VM test uses it to tell "the emulator does not
// answer this" apart from "the tool asked wrongly".
//
//   vm-probe ata-smart DEV    SMART READ DATA through SG_IO ATA PASS-THROUGH(16)
//   vm-probe ata-power DEV    CHECK POWER MODE through the same pass-through, result registers
//   vm-probe nvme-smart DEV   Get Log Page 02h (SMART / Health Information), all namespaces
#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

constexpr unsigned kTimeoutMs = 10000;

void PrintHex(const char* label, std::span<const std::uint8_t> bytes) {
  std::printf("%s:", label);
  for (const std::uint8_t b : bytes) {
    std::printf(" %02x", b);
  }
  std::printf("\n");
}

std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i > 0; --i) {
    value = (value << 8) | bytes[i - 1];
  }
  return value;
}

// One ATA PASS-THROUGH(16); returns false when the ioctl itself failed.
bool AtaPassThrough(int fd, const std::array<std::uint8_t, 16>& cdb, std::span<std::uint8_t> data,
                    std::array<std::uint8_t, 32>& sense, sg_io_hdr_t& header) {
  std::array<std::uint8_t, 16> command = cdb;
  header = {};
  header.interface_id = 'S';
  header.dxfer_direction = data.empty() ? SG_DXFER_NONE : SG_DXFER_FROM_DEV;
  header.cmd_len = static_cast<unsigned char>(command.size());
  header.mx_sb_len = static_cast<unsigned char>(sense.size());
  header.dxfer_len = static_cast<unsigned>(data.size());
  header.dxferp = data.empty() ? nullptr : data.data();
  header.cmdp = command.data();
  header.sbp = sense.data();
  header.timeout = kTimeoutMs;
  if (ioctl(fd, SG_IO, &header) != 0) {
    std::printf("SG_IO failed: %s\n", std::strerror(errno));
    return false;
  }
  std::printf("sg: status=0x%02x host=0x%02x driver=0x%02x sense_len=%u\n", header.status,
              header.host_status, header.driver_status, header.sb_len_wr);
  if (header.sb_len_wr > 0) {
    PrintHex("sense", std::span<const std::uint8_t>(sense.data(), header.sb_len_wr));
  }
  return true;
}

int AtaSmart(int fd) {
  // PIO data-in (protocol 4), one 512-byte block counted in the sector count field;
  // SMART READ DATA is feature D0h with the 4Fh/C2h signature in LBA mid/high.
  const std::array<std::uint8_t, 16> cdb = {0x85, 4 << 1, 0x0E, 0x00, 0xD0, 0x00, 0x01, 0x00,
                                            0x00, 0x00,   0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00};
  std::array<std::uint8_t, 512> data{};
  std::array<std::uint8_t, 32> sense{};
  sg_io_hdr_t header{};
  if (!AtaPassThrough(fd, cdb, data, sense, header)) {
    return 1;
  }
  if (header.status != 0 || header.host_status != 0) {
    std::printf("smart: command failed\n");
    return 1;
  }
  std::printf("smart: revision %u\n", unsigned{data[0]} | unsigned{data[1]} << 8);
  for (std::size_t entry = 2; entry + 12 <= 2 + 30 * 12; entry += 12) {
    const std::uint8_t id = data[entry];
    if (id == 0) {
      continue;
    }
    std::printf("attribute %3u flags=0x%04x current=%3u worst=%3u raw=", id,
                unsigned{data[entry + 1]} | unsigned{data[entry + 2]} << 8, data[entry + 3],
                data[entry + 4]);
    for (std::size_t i = 0; i < 6; ++i) {
      std::printf("%02x", data[entry + 5 + i]);
    }
    std::printf("\n");
  }
  return 0;
}

int AtaPower(int fd) {
  // Non-data (protocol 3) with CK_COND, so the device's registers come back in the sense data.
  const std::array<std::uint8_t, 16> cdb = {0x85, 3 << 1, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x00,   0x00, 0x00, 0x00, 0x00, 0xE5, 0x00};
  std::array<std::uint8_t, 32> sense{};
  sg_io_hdr_t header{};
  if (!AtaPassThrough(fd, cdb, {}, sense, header)) {
    return 1;
  }
  const std::size_t length = header.sb_len_wr;
  // Descriptor-format sense with the ATA Status Return descriptor (09h) right after the header.
  if (length >= 22 && (sense[0] & 0x7F) == 0x72 && sense[8] == 0x09) {
    const unsigned count = sense[8 + 5];
    const char* mode = count == 0xFF   ? "active or idle"
                       : count == 0x80 ? "idle"
                       : count == 0x00 ? "standby"
                                       : "other";
    std::printf("power: count=0x%02x (%s) status=0x%02x error=0x%02x\n", count, mode, sense[8 + 13],
                sense[8 + 3]);
    return 0;
  }
  std::printf("power: no ATA status return descriptor\n");
  return 1;
}

int NvmeSmart(int fd) {
  std::array<std::uint8_t, 512> log{};
  nvme_admin_cmd cmd{};
  cmd.opcode = 0x02;      // Get Log Page
  cmd.nsid = 0xFFFFFFFF;  // the controller as a whole
  cmd.addr = reinterpret_cast<std::uintptr_t>(log.data());
  cmd.data_len = static_cast<std::uint32_t>(log.size());
  cmd.cdw10 = 0x02 | ((log.size() / 4 - 1) << 16);  // log 02h, number of dwords - 1
  cmd.timeout_ms = kTimeoutMs;
  const int result = ioctl(fd, NVME_IOCTL_ADMIN_CMD, &cmd);
  if (result < 0) {
    std::printf("NVME_IOCTL_ADMIN_CMD failed: %s\n", std::strerror(errno));
    return 1;
  }
  if (result > 0) {
    std::printf("nvme: status 0x%04x\n", static_cast<unsigned>(result));
    return 1;
  }
  const auto field = [&](std::size_t offset, std::size_t size) {
    return LittleEndian(std::span<const std::uint8_t>(log.data() + offset, size));
  };
  const std::uint64_t kelvin = field(1, 2);
  std::printf("nvme: critical_warning=0x%02x temperature=%llu K (%lld C)\n", log[0],
              static_cast<unsigned long long>(kelvin), static_cast<long long>(kelvin) - 273);
  std::printf(
      "nvme: available_spare=%u%% threshold=%u%% percentage_used=%u%% power_cycles=%llu "
      "power_on_hours=%llu unsafe_shutdowns=%llu media_errors=%llu\n",
      log[3], log[4], log[5], static_cast<unsigned long long>(field(112, 8)),
      static_cast<unsigned long long>(field(128, 8)),
      static_cast<unsigned long long>(field(144, 8)),
      static_cast<unsigned long long>(field(160, 8)));
  for (std::size_t sensor = 0; sensor < 8; ++sensor) {
    if (const std::uint64_t k = field(200 + 2 * sensor, 2); k != 0) {
      std::printf("nvme: sensor %zu = %llu K\n", sensor + 1, static_cast<unsigned long long>(k));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: vm-probe ata-smart|ata-power|nvme-smart DEVICE\n", stderr);
    return 2;
  }
  const std::string_view what = argv[1];
  const Fd fd(open(argv[2], O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    std::printf("open %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  if (what == "ata-smart") {
    return AtaSmart(fd.get());
  }
  if (what == "ata-power") {
    return AtaPower(fd.get());
  }
  if (what == "nvme-smart") {
    return NvmeSmart(fd.get());
  }
  std::fprintf(stderr, "vm-probe: unknown request %s\n", argv[1]);
  return 2;
}
