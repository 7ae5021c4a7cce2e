// The desktop's notification service: org.freedesktop.Notifications on the
// session bus, called through sd-bus.
#include <systemd/sd-bus.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "platform/notifications/notifications.h"

namespace sd {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// A call the service does not answer in this time is given up (the game's
// frame must not wait on a hung desktop).
constexpr uint64_t kCallTimeoutUs = 2'000'000;

std::string errorText(const sd_bus_error& e, int r) {
  if (e.message) return e.message;
  return "error " + std::to_string(-r);
}

class DbusBackend : public NotificationBackend {
 public:
  explicit DbusBackend(sd_bus* bus, std::string server) : bus_(bus), server_(std::move(server)) {}
  ~DbusBackend() override { sd_bus_flush_close_unref(bus_); }
  DbusBackend(const DbusBackend&) = delete;
  DbusBackend& operator=(const DbusBackend&) = delete;

  const char* name() const override { return "dbus"; }

  uint32_t show(const ScheduledNotification& n, const NotificationChannel& channel) override {
    sd_bus_message* m = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error err = SD_BUS_ERROR_NULL;
    uint32_t id = 0;
    // Urgency: 0 low, 1 normal, 2 critical. Critical ones stay until dismissed,
    // which is not what a high-importance reminder should do: high maps to normal.
    const uint8_t urgency = channel.importance <= 2 ? 0 : channel.importance >= 5 ? 2 : 1;
    int r = sd_bus_message_new_method_call(bus_, &m, kService, kPath, kInterface, "Notify");
    if (r >= 0)
      r = sd_bus_message_append(m, "susss", Engine::kProductName, uint32_t{0}, "", n.title.c_str(),
                                n.text.c_str());
    if (r >= 0) r = sd_bus_message_append(m, "as", 0);
    if (r >= 0)
      r = sd_bus_message_append(m, "a{sv}", 2, "urgency", "y", urgency, "category", "s", channel.id.c_str());
    if (r >= 0) r = sd_bus_message_append(m, "i", int32_t{-1});
    if (r >= 0) r = sd_bus_call(bus_, m, kCallTimeoutUs, &err, &reply);
    if (r >= 0) r = sd_bus_message_read(reply, "u", &id);
    if (r < 0) {
      logError("notifications: the desktop did not show \"" + n.title + "\": " + errorText(err, r));
      id = 0;
    }
    sd_bus_error_free(&err);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(m);
    return id;
  }

  void close(uint32_t shownId) override {
    sd_bus_error err = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // An id the service has already dropped (the player dismissed it) is not an error worth a line.
    sd_bus_call_method(bus_, kService, kPath, kInterface, "CloseNotification", &err, &reply, "u", shownId);
    sd_bus_error_free(&err);
    sd_bus_message_unref(reply);
  }

 private:
  sd_bus* bus_;
  std::string server_;
};

}  // namespace

std::unique_ptr<NotificationBackend> openDbusNotifications() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  sd_bus_set_method_call_timeout(bus, kCallTimeoutUs);
  sd_bus_error err = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // Asking for the server's name also starts an activatable service.
  int r = sd_bus_call_method(bus, kService, kPath, kInterface, "GetServerInformation", &err, &reply, "");
  const char* name = nullptr;
  if (r >= 0) r = sd_bus_message_read(reply, "s", &name);
  std::string server = r >= 0 && name ? name : "";
  sd_bus_message_unref(reply);
  sd_bus_error_free(&err);
  if (r < 0) {
    sd_bus_flush_close_unref(bus);
    return nullptr;
  }
  logInfo("notifications: the desktop's service is " + server);
  return std::make_unique<DbusBackend>(bus, server);
}

}  // namespace sd
