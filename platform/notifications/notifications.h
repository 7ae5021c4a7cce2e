// Local notifications: channels, notifications scheduled at a time and repeated
// at an interval, and cancelling everything the game has scheduled or shown.
//
//   auto& n = engine().service<Notifications>();
//   n.registerChannel({"channel_id", "Default Channel", 4, "Generic notifications"});
//   n.schedule({"channel_id", "Your car misses you", "Come back!", n.now() + 5000, 16000});
//   n.cancelAll();
//
// The desktop's notification service only shows a notification when it is
// told to, so the waiting is done here: every frame (the game keeps running,
// and ticking, while it is in the background) the notifications that are due
// are handed to the backend, and a repeating one is booked again one interval
// later (several missed intervals, after a suspend, fire once). Times are
// milliseconds since 1970-01-01 UTC on the clock given with setClock (the
// device clock in the game; the system clock by default).
//
// Backends: NotificationBackend::open() picks the desktop's notification
// service over D-Bus (dbus_backend.h) when one answers on the session bus, and
// otherwise a recording backend that shows nothing. Headless runs record unless
// SD_NOTIFICATIONS=dbus asks for the desktop; SD_NOTIFICATIONS=record records
// in a window too. Either way every step is in the events stream:
//   {"type":"notification","action":"scheduled","id":1,"channel":"channel_id",
//    "title":...,"text":...,"delay":5,"repeat":16,"backend":"recording"}
//   {"type":"notification","action":"fired","id":1,"title":...,"text":...,
//    "shownId":7,"backend":"dbus"}      (shownId: the service's id, 0 = not shown)
//   {"type":"notification","action":"cancelled","pending":1,"shown":2,"backend":...}
// (delay and repeat in seconds).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sd {

class Engine;

struct NotificationChannel {
  std::string id;
  std::string name;
  int importance = 3;  // 0 none .. 5 max; 4 is "high"
  std::string description;
};

struct ScheduledNotification {
  std::string channelId;
  std::string title;
  std::string text;
  int64_t fireAtMs = 0;  // first firing, ms since the epoch (UTC)
  int64_t repeatMs = 0;  // 0: once
};

// Where notifications are shown.
class NotificationBackend {
 public:
  virtual ~NotificationBackend() = default;
  virtual const char* name() const = 0;
  // Shows one now; returns the id the service gave it (0: not shown).
  virtual uint32_t show(const ScheduledNotification& n, const NotificationChannel& channel) = 0;
  // Takes a shown notification away.
  virtual void close(uint32_t shownId) = 0;

  // The desktop service when one answers (or as SD_NOTIFICATIONS says), else
  // a recording backend.
  static std::unique_ptr<NotificationBackend> open(bool headless);
  static std::unique_ptr<NotificationBackend> recording();
};

class Notifications {
 public:
  explicit Notifications(Engine& engine);
  ~Notifications();
  Notifications(const Notifications&) = delete;
  Notifications& operator=(const Notifications&) = delete;

  // Registers (or updates) a channel by its id.
  void registerChannel(const NotificationChannel& channel);
  // Books a notification on a registered channel; returns its id (0 and an error
  // log line when the channel is unknown).
  int schedule(const ScheduledNotification& n);
  // Cancels every pending notification and takes away every shown one.
  void cancelAll();

  // Milliseconds since the epoch on the notification clock.
  int64_t now() const;
  void setClock(std::function<int64_t()> nowMs) { clock_ = std::move(nowMs); }
  // Replaces the backend (tests; the game opens one on first use).
  void setBackend(std::unique_ptr<NotificationBackend> b) { backend_ = std::move(b); }
  NotificationBackend& backend();

  // Fires what is due now (called every frame).
  void update();

  struct Pending {
    int id = 0;
    ScheduledNotification n;
  };
  const std::vector<Pending>& pending() const { return pending_; }
  size_t shownCount() const { return shown_.size(); }
  const NotificationChannel* channel(const std::string& id) const;

 private:
  Engine& engine_;
  std::function<int64_t()> clock_;
  std::unique_ptr<NotificationBackend> backend_;
  std::vector<NotificationChannel> channels_;
  std::vector<Pending> pending_;
  std::vector<uint32_t> shown_;  // ids the backend gave, to take them away again
  int nextId_ = 1;
  bool hooked_ = false;
};

}  // namespace sd
