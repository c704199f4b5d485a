#include "os/linux/udisks.h"

#include <dbus/dbus.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform::linux_drive {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kBlockInterface = "org.freedesktop.UDisks2.Block";
constexpr const char* kAtaInterface = "org.freedesktop.UDisks2.Drive.Ata";
constexpr const char* kNvmeInterface = "org.freedesktop.UDisks2.NVMe.Controller";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// The address every system bus listens on when the environment names none.
constexpr const char* kDefaultSystemBus = "unix:path=/var/run/dbus/system_bus_socket";

constexpr double kZeroCelsius = 273.15;
constexpr double kColdest = -40.0;
constexpr double kHottest = 150.0;

struct UnrefMessage {
  static constexpr DBusMessage* Invalid() { return nullptr; }
  void operator()(DBusMessage* message) const noexcept { dbus_message_unref(message); }
};
using UniqueMessage = Scoped<DBusMessage*, UnrefMessage>;

// A DBusError that frees itself.
class Error {
 public:
  Error() { dbus_error_init(&error_); }
  ~Error() { dbus_error_free(&error_); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;

  DBusError* get() { return &error_; }
  bool set() const { return dbus_error_is_set(&error_) != 0; }
  bool Is(const char* name) const { return dbus_error_has_name(&error_, name) != 0; }
  std::string name() const { return error_.name != nullptr ? error_.name : ""; }
  std::string message() const { return error_.message != nullptr ? error_.message : ""; }

 private:
  DBusError error_;
};

// How one call ended.
enum class Outcome { kAnswered, kTimedOut, kNoService, kMissing, kDropped, kFailed };

struct Reply {
  Outcome outcome = Outcome::kFailed;
  UniqueMessage message;
  std::string error;  // not kAnswered: the bus's or udisksd's words
};

Outcome Classify(const Error& error) {
  if (error.Is(DBUS_ERROR_NO_REPLY) || error.Is(DBUS_ERROR_TIMEOUT) ||
      error.Is(DBUS_ERROR_TIMED_OUT)) {
    return Outcome::kTimedOut;
  }
  if (error.Is(DBUS_ERROR_SERVICE_UNKNOWN) || error.Is(DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return Outcome::kNoService;
  }
  if (error.Is(DBUS_ERROR_DISCONNECTED)) {
    return Outcome::kDropped;
  }
  // Any other error answers a Get whose object, interface or property udisksd does not have:
  // they come and go with the hardware and udisks' version, and services name them each their
  // own way (GDBus: UnknownObject, UnknownMethod, InvalidArgs).
  return Outcome::kMissing;
}

// One read's calls, one after the other, all within one deadline.
class Session {
 public:
  Session(DBusConnection* connection, Clock::time_point deadline)
      : connection_(connection), deadline_(deadline) {}

  // Milliseconds left, at least 1 while any time is left; 0 when it has run out.
  int Left() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
  }

  Reply Call(DBusMessage* message) {
    Reply reply;
    const int left = Left();
    if (left == 0) {
      reply.outcome = Outcome::kTimedOut;
      return reply;
    }
    // udisksd is not started for a temperature: where it does not run, the bus says so at once.
    dbus_message_set_auto_start(message, FALSE);
    Error error;
    reply.message.reset(
        dbus_connection_send_with_reply_and_block(connection_, message, left, error.get()));
    if (reply.message) {
      reply.outcome = Outcome::kAnswered;
      return reply;
    }
    reply.outcome = error.set() ? Classify(error) : Outcome::kFailed;
    reply.error = error.set() ? error.name() + ": " + error.message() : "no reply";
    return reply;
  }

  // Properties.Get of one property of `path`; the answer's variant, entered, in `value`.
  Reply Get(const std::string& path, const char* interface, const char* property,
            DBusMessageIter& value) {
    UniqueMessage call(dbus_message_new_method_call(kService, path.c_str(), kProperties, "Get"));
    Reply reply;
    if (!call || dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface,
                                          DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID) == 0) {
      reply.error = "out of memory";
      return reply;
    }
    reply = Call(call.get());
    if (reply.outcome != Outcome::kAnswered) {
      return reply;
    }
    DBusMessageIter top;
    if (dbus_message_iter_init(reply.message.get(), &top) == 0 ||
        dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_VARIANT) {
      reply.outcome = Outcome::kFailed;
      reply.error = std::string("its answer for ") + property + " holds no value";
      return reply;
    }
    dbus_message_iter_recurse(&top, &value);
    return reply;
  }

 private:
  DBusConnection* connection_;
  Clock::time_point deadline_;
};

std::string Milliseconds(std::chrono::milliseconds budget) {
  return std::to_string(budget.count()) + " ms";
}

// The value of a variant of one basic type; nullopt when it holds another type.
template <class T>
std::optional<T> Basic(DBusMessageIter& value, int type) {
  if (dbus_message_iter_get_arg_type(&value) != type) {
    return std::nullopt;
  }
  T result{};
  dbus_message_iter_get_basic(&value, &result);
  return result;
}

std::string KelvinText(double kelvin) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.2f K", kelvin);
  return text.data();
}

}  // namespace

void CloseConnection::operator()(DBusConnection* connection) const noexcept {
  // A private connection must be closed before its last reference goes.
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

std::string BlockObjectPath(std::string_view disk) {
  std::string path = "/org/freedesktop/UDisks2/block_devices/";
  for (const char c : disk) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (plain) {
      path += c;
    } else {
      constexpr std::string_view kHex = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(c);
      path += '_';
      path += kHex[byte >> 4U];
      path += kHex[byte & 0xFU];
    }
  }
  return path;
}

std::optional<std::uint8_t> CelsiusFromKelvin(double kelvin) {
  if (!std::isfinite(kelvin) || kelvin == 0.0) {
    return std::nullopt;
  }
  const double celsius = kelvin - kZeroCelsius;
  if (celsius < kColdest || celsius > kHottest) {
    return std::nullopt;
  }
  const double rounded = std::round(celsius);
  return rounded <= 0.0 ? std::uint8_t{0} : static_cast<std::uint8_t>(rounded);
}

UdisksReading UdisksReader::Read(const std::string& disk, bool nvme) {
  UdisksReading reading;
  const Clock::time_point deadline = Clock::now() + budget_;

  if (connection_ && dbus_connection_get_is_connected(connection_.get()) == 0) {
    connection_.reset();
  }
  if (!connection_) {
    // A process given capabilities ignores the environment's bus (secure_getenv), and any bus is
    // a local socket: libdbus's other transports include one that runs a program.
    const char* from_environment = secure_getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const char* address = from_environment != nullptr ? from_environment : kDefaultSystemBus;
    if (!std::string_view(address).starts_with("unix:")) {
      reading.reason = std::string("the system bus address is no local socket: ") + address;
      return reading;
    }
    Error error;
    UniqueConnection opened(dbus_connection_open_private(address, error.get()));
    if (!opened) {
      reading.reason = std::string("no system bus at ") + address + ": " + error.message();
      return reading;
    }
    dbus_connection_set_exit_on_disconnect(opened.get(), FALSE);
    // What dbus_bus_register does, but within this read's time: the bus answers nothing before.
    UniqueMessage hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                     DBUS_INTERFACE_DBUS, "Hello"));
    if (!hello) {
      reading.reason = "out of memory";
      return reading;
    }
    Reply welcome = Session(opened.get(), deadline).Call(hello.get());
    const char* name = nullptr;
    if (welcome.outcome != Outcome::kAnswered ||
        dbus_message_get_args(welcome.message.get(), nullptr, DBUS_TYPE_STRING, &name,
                              DBUS_TYPE_INVALID) == 0 ||
        dbus_bus_set_unique_name(opened.get(), name) == 0) {
      reading.reason = welcome.outcome == Outcome::kTimedOut
                           ? "the system bus did not answer within " + Milliseconds(budget_)
                           : "the system bus refused this program: " + welcome.error;
      return reading;
    }
    connection_ = std::move(opened);
  }
  // What earlier reads left queued (the bus's greeting, answers that came too late) is dropped,
  // so nothing piles up on a connection that waits from one read to the next.
  while (DBusMessage* stale = dbus_connection_pop_message(connection_.get())) {
    dbus_message_unref(stale);
  }
  Session session(connection_.get(), deadline);

  const auto explain = [&](const Reply& reply, const std::string& missing) {
    switch (reply.outcome) {
      case Outcome::kTimedOut:
        return "udisksd did not answer within " + Milliseconds(budget_);
      case Outcome::kNoService:
        return std::string("udisksd is not running");
      case Outcome::kDropped:
        connection_.reset();
        return "the system bus dropped the connection: " + reply.error;
      case Outcome::kMissing:
      case Outcome::kAnswered:
      case Outcome::kFailed:
        break;
    }
    return missing + " (" + reply.error + ")";
  };

  DBusMessageIter value;
  const std::string block = BlockObjectPath(disk);
  Reply reply = session.Get(block, kBlockInterface, "Drive", value);
  if (reply.outcome != Outcome::kAnswered) {
    reading.reason = explain(reply, "udisksd knows no block device " + disk);
    return reading;
  }
  const std::optional<const char*> drive = Basic<const char*>(value, DBUS_TYPE_OBJECT_PATH);
  if (!drive) {
    reading.reason = "udisksd answered Block.Drive with no object path";
    return reading;
  }
  if (std::string_view(*drive) == "/") {
    reading.reason = "udisksd knows no drive behind block device " + disk;
    return reading;
  }
  reading.drive = *drive;

  const char* interface = nvme ? kNvmeInterface : kAtaInterface;
  reply = session.Get(reading.drive, interface, "SmartTemperature", value);
  if (reply.outcome != Outcome::kAnswered) {
    reading.reason = explain(
        reply, nvme ? "udisksd publishes no NVMe health data for this drive (udisks 2.10 and "
                      "later do)"
                    : "udisksd publishes no ATA S.M.A.R.T. data for this drive");
    return reading;
  }
  // ATA: kelvin as a double; NVMe: the health log's kelvin as it stands, 16 bits.
  std::optional<double> kelvin;
  if (nvme) {
    kelvin = Basic<std::uint16_t>(value, DBUS_TYPE_UINT16);
  } else {
    kelvin = Basic<double>(value, DBUS_TYPE_DOUBLE);
  }
  if (!kelvin) {
    reading.reason = "udisksd answered SmartTemperature with a value of the wrong type";
    return reading;
  }
  if (*kelvin == 0.0) {
    reading.reason =
        "udisksd has no temperature for this drive (0 K: not read yet, or "
        "S.M.A.R.T. is off)";
    return reading;
  }
  reading.celsius = CelsiusFromKelvin(*kelvin);
  if (!reading.celsius) {
    reading.reason = "udisksd reports an implausible temperature: " + KelvinText(*kelvin);
    return reading;
  }

  // The reading stands without these: they only describe it.
  if (session.Get(reading.drive, interface, "SmartUpdated", value).outcome == Outcome::kAnswered) {
    const std::optional<std::uint64_t> updated = Basic<std::uint64_t>(value, DBUS_TYPE_UINT64);
    if (updated && *updated != 0) {
      reading.updated = updated;
    }
  }
  if (!nvme &&
      session.Get(reading.drive, interface, "SmartFailing", value).outcome == Outcome::kAnswered) {
    if (const std::optional<dbus_bool_t> failing = Basic<dbus_bool_t>(value, DBUS_TYPE_BOOLEAN)) {
      reading.failing = *failing != 0;
    }
  }
  return reading;
}

}  // namespace platform::linux_drive
