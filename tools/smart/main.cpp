// quorvex-smart [N | --list]: shows what the reader gets from physical drive N (default 0) and
// where the temperature the program would show comes from, so a user can see why the tray shows
// no temperature: no rights, no such drive, a sleeping disk, or a drive that stays silent.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/nvme.h"
#include "os/drive_io.h"
#include "os/services.h"
#include "smart/USmart.h"
#include "smart/drive_temperature.h"
#include "smart/health.h"

namespace {

using platform::AnswerSource;

// kExitRead also covers the help text and a list with at least one drive in it, whatever the
// drives answered. kExitNotOpened also covers a list that found none.
enum ExitCode { kExitRead = 0, kExitUsage = 1, kExitSilent = 2, kExitNotOpened = 3 };

constexpr const char* kUsage =
    "usage: quorvex-smart [N | --list]\n"
    "Reads the S.M.A.R.T. attributes of physical drive N (default 0) and tells where the\n"
    "temperature the program shows comes from.\n"
    "  --list  the numbered drives: number, device, model, transport, temperature source\n"
    "Exit status: 0 read, 1 usage error, 2 drive answered nothing or sleeps, 3 could not open.\n";

// Drive numbers --list tries. Windows may leave gaps in its numbering, so it does not stop at
// the first missing one.
constexpr int kListedDrives = 64;

// Takes the whole argument or nothing: "3" gives 3, "3x" gives no value. strtol accepts a leading
// sign, so "-1" parses, and whether such a drive exists is left to the open.
std::optional<int> ParseDrive(const char* text) {
  // For an empty string strtol leaves end at the terminator, which the check below would take for
  // a complete number, 0.
  if (*text == '\0') {
    return std::nullopt;
  }
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Where long has 64 bits, 3000000000 parses without ERANGE and the int limits catch it. Where
  // long has 32 bits, ERANGE does that work.
  if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// Everything one look at a drive finds out.
struct Probe {
  std::string path;
  std::string device;
  platform::DriveFacts facts;
  bool opened = false;
  platform::OpenFailure open_failure = platform::OpenFailure::kNone;
  TZibSmartArray list;
  platform::AnswerReport answer;
};

// Gathers all the later judging and printing need, so that Judge and the print functions work from
// the Probe alone and do not touch the drive. A drive that cannot be described keeps empty facts,
// which are printed as missing.
Probe Look(int drive, platform::IDriveIo& io) {
  Probe probe;
  probe.path = PhysicalDrivePath(drive);
  probe.device = io.DescribeDevice(probe.path);
  probe.facts = io.DescribeDrive(probe.path).value_or(platform::DriveFacts{});
  probe.opened = QuerySmartAttributes(drive, probe.list, io) == TSmartOpen::Opened;
  // This and LastAnswer() tell about the most recent query on io, so both are read right after
  // QuerySmartAttributes, before another drive is looked at.
  probe.open_failure = io.LastOpenFailure();
  // After a failed open the report holds only why the disk service could not stand in.
  probe.answer = io.LastAnswer();
  return probe;
}

// The capability named depends on the transport: "nvme" gets CAP_SYS_ADMIN, anything else, an
// unknown empty transport included, gets CAP_SYS_RAWIO. A failed open that recorded no reason
// reads as "no such drive".
std::string OpenFailureText(platform::OpenFailure failure, const std::string& transport) {
  switch (failure) {
    case platform::OpenFailure::kAccessDenied:
      return transport == "nvme" ? "needs administrator rights / root or CAP_SYS_ADMIN"
                                 : "needs administrator rights / root or CAP_SYS_RAWIO";
    case platform::OpenFailure::kBlocked:
      return "access refused by the system's device policy, even with administrator rights";
    case platform::OpenFailure::kNone:
    case platform::OpenFailure::kNoSuchDrive:
      break;
  }
  return "no such drive";
}

// The reading the program would show, and where it comes from; or why there is none.
struct Verdict {
  std::optional<unsigned> celsius;  // as the program shows it
  std::optional<unsigned> raw;      // the drive's byte, when it differs from what is shown
  std::string source;               // short, for the list
  std::string detail;               // longer, for one drive: the sensor's name, the reason in full
};

// How long ago, for people: "40 s", "7 min", "3 h".
std::string AgeText(std::int64_t seconds) {
  // Divisions round down, and each unit starts at two so that no text says "1 min" or "1 h": 119
  // gives "119 s", 120 gives "2 min", 7199 gives "119 min", 7200 gives "2 h".
  if (seconds < 120) {
    return std::to_string(seconds) + " s";
  }
  if (seconds < std::int64_t{2} * 3600) {
    return std::to_string(seconds / 60) + " min";
  }
  return std::to_string(seconds / 3600) + " h";
}

// ", 25 min old" for a cached reading; nothing for one measured for this request.
std::string OldText(const std::optional<std::chrono::seconds>& age) {
  return age ? ", " + AgeText(age->count()) + " old" : std::string();
}

// Unlike OldText, a missing age is spelled out here, because the service may hand on a reading
// without saying when it was taken.
std::string ServiceDetail(const platform::AnswerReport& answer) {
  std::string text = "udisksd " + answer.service_object;
  text +=
      answer.age ? ", read " + AgeText(answer.age->count()) + " ago" : ", time of reading unknown";
  // No verdict and a verdict of "not failing" both add nothing; PrintHealthVerdict is where the
  // two are told apart.
  if (answer.failing.value_or(false)) {
    text += ", THE DRIVE PREDICTS ITS OWN FAILURE";
  }
  return text;
}

constexpr const char* kWithoutRights = "without administrator rights";

// "power state: awake; storage temperature property: refused ...", for a drive without rights.
std::string AttemptsText(const platform::AnswerReport& answer) {
  std::string text;
  for (const platform::QueryAttempt& attempt : answer.attempts) {
    text += text.empty() ? "" : "; ";
    text += attempt.query + ": " + attempt.outcome;
  }
  return text;
}

// Combines two findings: the answer's source gives the wording, and the decided temperature gives
// the number. A source that yields no temperature leaves its case by break and ends at the common
// "answered nothing", unless the case has a reason of its own.
Verdict JudgeOpened(const Probe& probe) {
  // The program's own choice: which attribute, which of several, and the limit to 0..100.
  const std::optional<DriveTemperature> decided = DecideTemperature(probe.list);
  // Dereferences decided without a check, so it may be called only where decided holds a value, as
  // each case below makes sure.
  const auto shown = [&decided](std::string source, std::string detail) {
    Verdict verdict{decided->shown, std::nullopt, std::move(source), std::move(detail)};
    // The raw byte is kept only if the limit changed it: a byte of 120 shown as 100 sets raw to
    // 120, while 45 leaves raw empty.
    if (decided->raw != decided->shown) {
      verdict.raw = decided->raw;
    }
    if (decided->elements > 1) {
      const std::string note =
          ", the last of " + std::to_string(decided->elements) + " such attributes";
      verdict.source += note;
      verdict.detail += note;
    }
    return verdict;
  };
  switch (probe.answer.source) {
    case AnswerSource::kAtaSmart: {
      if (decided) {
        const std::string what = "ATA attribute " + std::to_string(decided->id);
        return shown(what, what);
      }
      // A drive can answer with a full table that has no temperature in it, so this case gives its
      // own reason and does not fall to "answered nothing".
      const std::string why = "the drive lists neither attribute 194 nor 190";
      return {std::nullopt, std::nullopt, why, why};
    }
    case AnswerSource::kPredictFailure:
      if (decided) {
        const std::string what = "predict-failure sector, attribute " + std::to_string(decided->id);
        return shown(what, what);
      }
      break;
    case AnswerSource::kNvmeLog:
      if (decided) {
        return shown("NVMe log", "NVMe health log");
      }
      break;
    case AnswerSource::kStorageTemperature:
      if (decided) {
        return shown("storage temperature property", "storage temperature property");
      }
      break;
    case AnswerSource::kSensor:
      if (decided) {
        return shown("hwmon" + OldText(probe.answer.age),
                     "hwmon " + probe.answer.sensor + OldText(probe.answer.age));
      }
      break;
    case AnswerSource::kUdisks:
      if (decided) {
        return shown("udisks2" + OldText(probe.answer.age), ServiceDetail(probe.answer));
      }
      break;
    case AnswerSource::kNone:
      // Standby is tested before missing rights: a sleeping disk explains the silence by itself,
      // and the list of attempts would hide that.
      if (probe.answer.standby) {
        return {std::nullopt, std::nullopt, "standby, not woken",
                "the disk is in standby and was not woken"};
      }
      // With no attempts recorded the text would end in a bare colon, so that case goes on to the
      // general answer.
      if (probe.answer.unprivileged && !probe.answer.attempts.empty()) {
        const std::string tried =
            std::string(kWithoutRights) + "; none answered: " + AttemptsText(probe.answer);
        return {std::nullopt, std::nullopt, tried, tried};
      }
      break;
  }
  return {std::nullopt, std::nullopt, "answered nothing", "the drive answered nothing"};
}

// For a drive that did not open, the reason comes from the open failure, followed by why the disk
// service could not help if it gave a reason. Otherwise JudgeOpened decides, and missing rights
// are added to its words.
Verdict Judge(const Probe& probe) {
  if (!probe.opened) {
    std::string why = OpenFailureText(probe.open_failure, probe.facts.transport);
    if (!probe.answer.service_reason.empty()) {
      why += "; " + probe.answer.service_reason;
    }
    return {std::nullopt, std::nullopt, "cannot open: " + why, "cannot open the drive: " + why};
  }
  Verdict verdict = JudgeOpened(probe);
  // The "none answered" verdict already begins with this phrase and would carry it twice. Testing
  // source is enough, since that verdict has the same text in detail.
  if (probe.answer.unprivileged && !verdict.source.starts_with(kWithoutRights)) {
    verdict.source += std::string(", ") + kWithoutRights;
    verdict.detail += std::string(", ") + kWithoutRights;
  }
  return verdict;
}

// Detailed text is for one drive, the short one for the list. With attribute 194 at a raw 120 the
// result is "100 C (ATA attribute 194; raw byte 120, shown as 100)"; without a temperature it is
// "none" and the reason.
std::string TemperatureText(const Verdict& verdict, bool detailed) {
  const std::string& source = detailed ? verdict.detail : verdict.source;
  if (verdict.celsius) {
    // The program's scale ends at 100: a drive's byte beyond it is shown as 100.
    const std::string raw = verdict.raw ? "; raw byte " + std::to_string(*verdict.raw) +
                                              ", shown as " + std::to_string(*verdict.celsius)
                                        : std::string();
    return std::to_string(*verdict.celsius) + " C (" + source + raw + ")";
  }
  return "none (" + source + ")";
}

void PrintTable(const TZibSmartArray& list) {
  // The widths match the row format below, where 0x and four digits fill the six columns of
  // "flags"; change both together.
  std::printf("%-4s %3s %6s %3s %5s %3s %s\n", "slot", "id", "flags", "cur", "worst", "thr", "raw");
  for (std::size_t slot = 0; slot < list.size(); ++slot) {
    const TSmartAttribute& a = list[slot];
    // The slot is the position in the array, not the attribute's id. The braces convert each field
    // to the unsigned that the formats expect and would refuse to compile if a field could lose
    // bits by it.
    std::printf("%4zu %3u 0x%04X %3u %5u %3u %02X %02X %02X %02X %02X %02X\n", slot, unsigned{a.Id},
                unsigned{a.Flags}, unsigned{a.Current}, unsigned{a.Worst}, unsigned{a.Threshold},
                unsigned{a.RawData[0]}, unsigned{a.RawData[1]}, unsigned{a.RawData[2]},
                unsigned{a.RawData[3]}, unsigned{a.RawData[4]}, unsigned{a.RawData[5]});
  }
}

// Bit n is named by entry n of the table, so the order of the entries matters. 0x05 gives "
// (available spare below threshold, reliability degraded)", 0x40 gives " (reserved bit 6)", and 0
// gives an empty text, so nothing follows the hex value.
std::string CriticalWarningText(std::uint8_t bits) {
  constexpr const char* kMeanings[] = {
      "available spare below threshold",
      "temperature beyond a threshold",
      "reliability degraded",
      "read-only",
      "volatile memory backup failed",
      "persistent memory region read-only",
  };
  std::string text;
  for (unsigned bit = 0; bit < 8; ++bit) {
    if ((bits & (1u << bit)) == 0) {
      continue;
    }
    text += text.empty() ? " (" : ", ";
    text += bit < std::size(kMeanings) ? kMeanings[bit] : "reserved bit " + std::to_string(bit);
  }
  return text.empty() ? text : text + ")";
}

void PrintHealth(const platform::nvme::HealthLog& health) {
  using platform::nvme::ToDecimal;
  std::printf("nvme health log:\n");
  std::printf("  critical warning: 0x%02X%s\n", unsigned{health.critical_warning},
              CriticalWarningText(health.critical_warning).c_str());
  std::printf("  composite temperature: %u K (%u C)\n", unsigned{health.composite_kelvin},
              unsigned{platform::nvme::CelsiusByteFromKelvin(health.composite_kelvin)});
  std::printf("  available spare: %u %% (threshold %u %%)\n", unsigned{health.available_spare},
              unsigned{health.spare_threshold});
  std::printf("  percentage used: %u %%\n", unsigned{health.percentage_used});
  // The counters from here on are 128 bits wide in the NVMe log, more than a printf integer format
  // takes, so they are printed as text.
  std::printf("  power-on hours: %s\n", ToDecimal(health.power_on_hours).c_str());
  std::printf("  power cycles: %s\n", ToDecimal(health.power_cycles).c_str());
  std::printf("  unsafe shutdowns: %s\n", ToDecimal(health.unsafe_shutdowns).c_str());
  std::printf("  media errors: %s\n", ToDecimal(health.media_errors).c_str());
  std::printf("  data units read: %s\n", ToDecimal(health.data_units_read).c_str());
  std::printf("  data units written: %s\n", ToDecimal(health.data_units_written).c_str());
}

// The same judgement the program's warnings make, with every reason for it. Printed only when
// the drive answered; a sensor alone tells nothing about health unless the system added its
// own verdict.
void PrintHealthVerdict(const Probe& probe) {
  if (probe.answer.source == AnswerSource::kNone) {
    return;
  }
  // A temperature alone, from a sensor, the storage property or a service without a verdict.
  const bool temperature_only = probe.answer.source == AnswerSource::kSensor ||
                                probe.answer.source == AnswerSource::kStorageTemperature ||
                                probe.answer.source == AnswerSource::kUdisks;
  // Asks whether a verdict exists, not what it says: a sensor with a verdict of "not failing"
  // still goes on to EvaluateHealth, and only a missing one makes the health unknown.
  if (temperature_only && !probe.answer.failing) {
    std::printf("health: unknown (a temperature sensor tells nothing else)\n");
    return;
  }
  const THealth health = EvaluateHealth(probe.list, probe.answer.health, probe.answer.failing);
  std::printf("health: %s\n", health.verdict == THealthVerdict::Good ? "good" : "failing");
  for (const THealthReason& reason : health.reasons) {
    std::printf("  %s\n", DescribeReason(reason).c_str());
  }
}

// The report goes to stdout and the reason for a failure to stderr, so a script can keep them
// apart. The exit status follows from whether the drive opened and then from whether any source
// answered.
int ShowOne(int drive, platform::IDriveIo& io) {
  const Probe probe = Look(drive, io);
  // The arrow is printed only if the description adds something to the path.
  if (probe.device.empty() || probe.device == probe.path) {
    std::printf("device: %s\n", probe.path.c_str());
  } else {
    std::printf("device: %s -> %s\n", probe.path.c_str(), probe.device.c_str());
  }
  if (!probe.facts.model.empty()) {
    std::printf("model: %s\n", probe.facts.model.c_str());
  }
  if (!probe.facts.transport.empty()) {
    std::printf("transport: %s\n", probe.facts.transport.c_str());
  }
  const Verdict verdict = Judge(probe);
  if (!probe.opened) {
    std::printf("temperature: %s\n", TemperatureText(verdict, true).c_str());
    // stdout is buffered when it goes to a pipe or file; without the flush the error line could
    // land before the report it belongs to.
    std::fflush(stdout);
    std::fprintf(stderr, "quorvex-smart: cannot open %s: %s\n", probe.path.c_str(),
                 OpenFailureText(probe.open_failure, probe.facts.transport).c_str());
    return kExitNotOpened;
  }
  // Tested before open_failure, so an open without rights is described by its queries, even if a
  // failure is recorded as well.
  if (probe.answer.unprivileged) {
    std::printf("access: opened %s; only the queries every user may send were asked\n",
                kWithoutRights);
    std::printf("queries:\n");
    for (const platform::QueryAttempt& attempt : probe.answer.attempts) {
      std::printf("  %s: %s\n", attempt.query.c_str(), attempt.outcome.c_str());
    }
  } else if (probe.open_failure != platform::OpenFailure::kNone) {
    // Opened sensor only: the drive itself was refused.
    const char* instead = probe.answer.source == AnswerSource::kUdisks
                              ? "udisksd's reading of it is shown instead"
                              : "its temperature sensor is read instead";
    std::printf("access: the drive itself %s; %s\n",
                OpenFailureText(probe.open_failure, probe.facts.transport).c_str(), instead);
  }
  // Printed even if another source gave the temperature, so the reader learns why udisks2 was not
  // the one.
  if (!probe.answer.service_reason.empty()) {
    std::printf("udisks2: no reading: %s\n", probe.answer.service_reason.c_str());
  }
  // Only sources with more than a temperature print a block here. A source without a case would
  // print nothing, and JudgeOpened would report it as "answered nothing", so a new one needs a
  // place in both.
  switch (probe.answer.source) {
    case AnswerSource::kAtaSmart:
    case AnswerSource::kPredictFailure:
      PrintTable(probe.list);
      break;
    case AnswerSource::kNvmeLog:
      if (probe.answer.health) {
        PrintHealth(*probe.answer.health);
      }
      break;
    case AnswerSource::kSensor:
    case AnswerSource::kStorageTemperature:
    case AnswerSource::kUdisks:
    case AnswerSource::kNone:
      break;
  }
  std::printf("temperature: %s\n", TemperatureText(verdict, true).c_str());
  PrintHealthVerdict(probe);
  std::fflush(stdout);
  // Any source counts as read, with or without a temperature: an ATA drive that lists neither 194
  // nor 190 prints "none" and still exits with 0.
  if (probe.answer.source != AnswerSource::kNone) {
    return kExitRead;
  }
  // The same order as in JudgeOpened, so that the message on stderr agrees with the temperature
  // line.
  if (probe.answer.standby) {
    std::fprintf(stderr, "quorvex-smart: %s is in standby; it was not woken to be asked\n",
                 probe.path.c_str());
  } else if (probe.answer.unprivileged) {
    std::fprintf(stderr,
                 "quorvex-smart: %s opened %s, but no query answered a temperature; "
                 "run as administrator to read the drive itself\n",
                 probe.path.c_str(), kWithoutRights);
  } else {
    std::fprintf(stderr, "quorvex-smart: %s opened but the drive answered nothing\n",
                 probe.path.c_str());
  }
  return kExitSilent;
}

// Collects every row before printing, because the column widths are known only once all the drives
// have been looked at.
int List(platform::IDriveIo& io) {
  struct Row {
    std::string number, device, model, transport, temperature;
  };
  // The headings are row 0, so they count towards the widths, and a size of 1 at the end means
  // that no drive was found.
  std::vector<Row> rows{{"drive", "device", "model", "transport", "temperature"}};
  for (int drive = 0; drive < kListedDrives; ++drive) {
    const std::string path = PhysicalDrivePath(drive);
    // Only a number without a description is skipped. A drive that can be described but not opened
    // keeps its row, with the reason in the last column.
    if (!io.DescribeDrive(path)) {
      continue;
    }
    const Probe probe = Look(drive, io);
    // An empty field would look like a gap and shift the columns for anyone splitting the output
    // at blanks.
    const auto dash = [](const std::string& text) { return text.empty() ? "-" : text; };
    rows.push_back({std::to_string(drive), dash(probe.device), dash(probe.facts.model),
                    dash(probe.facts.transport), TemperatureText(Judge(probe), false)});
  }
  // Four widths for five columns: the temperature text comes last and needs no padding.
  std::size_t widths[4] = {};
  for (const Row& row : rows) {
    widths[0] = std::max(widths[0], row.number.size());
    widths[1] = std::max(widths[1], row.device.size());
    widths[2] = std::max(widths[2], row.model.size());
    widths[3] = std::max(widths[3], row.transport.size());
  }
  for (const Row& row : rows) {
    std::printf("%-*s  %-*s  %-*s  %-*s  %s\n", static_cast<int>(widths[0]), row.number.c_str(),
                static_cast<int>(widths[1]), row.device.c_str(), static_cast<int>(widths[2]),
                row.model.c_str(), static_cast<int>(widths[3]), row.transport.c_str(),
                row.temperature.c_str());
  }
  if (rows.size() == 1) {
    std::fflush(stdout);
    std::fprintf(stderr, "quorvex-smart: no numbered drives\n");
    return kExitNotOpened;
  }
  return kExitRead;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is recognised only as the sole argument, and goes to stdout with status 0; the usage
  // errors below write the same text to stderr.
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    return kExitRead;
  }
  if (argc > 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  // Must come before DriveIo() and stay alive while io is in use, so it is a local of main that
  // outlasts List and ShowOne.
  platform::OsServicesScope services({.drive = &platform::SystemDriveIo()});
  platform::IDriveIo& io = platform::DriveIo();
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    return List(io);
  }
  const std::optional<int> drive = argc == 2 ? ParseDrive(argv[1]) : std::optional<int>(0);
  // The value can be missing only when an argument was given, so argv[1] exists for the message.
  if (!drive) {
    std::fprintf(stderr, "quorvex-smart: not a drive number: %s\n%s", argv[1], kUsage);
    return kExitUsage;
  }
  return ShowOne(*drive, io);
}
