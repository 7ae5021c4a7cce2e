/*
 * Keeps a list of booked notifications and hands each to a backend when its time has come.
 * schedule() accepts only registered channels and, on its first success, hooks update() to the end
 * of the engine's frames. update() shows what is due, then moves a repeating booking forward or
 * drops a finished one. Ids returned by the backend are kept so that cancelAll() can close them,
 * and each of these steps is also emitted as an event.
 */
#include "platform/notifications/notifications.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "engine/engine.h"

namespace sd {

namespace {

class RecordingBackend : public NotificationBackend {
 public:
  const char* name() const override { return "recording"; }
  // Ids start at 1 because 0 means not shown, so recorded notifications are counted and closed
  // like real ones.
  uint32_t show(const ScheduledNotification&, const NotificationChannel&) override { return next_++; }
  void close(uint32_t) override {}

 private:
  uint32_t next_ = 1;
};

int64_t systemNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double seconds(int64_t ms) { return static_cast<double>(ms) / 1000.0; }

}  // namespace

std::unique_ptr<NotificationBackend> NotificationBackend::recording() {
  return std::make_unique<RecordingBackend>();
}

// Defined in dbus_backend.cpp: the desktop service, or nullptr when none answers.
std::unique_ptr<NotificationBackend> openDbusNotifications();

std::unique_ptr<NotificationBackend> NotificationBackend::open(bool headless) {
  const char* env = std::getenv("SD_NOTIFICATIONS");
  const std::string_view want = env ? env : "";
  // An unset variable matches neither word: a windowed run then tries D-Bus and a headless one
  // records.
  if (want == "record" || (headless && want != "dbus")) return recording();
  if (auto b = openDbusNotifications()) return b;
  logInfo("notifications: no desktop notification service answers; recording them instead");
  return recording();
}

Notifications::Notifications(Engine& engine) : engine_(engine) {}

Notifications::~Notifications() = default;

NotificationBackend& Notifications::backend() {
  // Opened on first use, so a backend set before that keeps the desktop from being contacted at
  // all.
  if (!backend_) backend_ = NotificationBackend::open(engine_.headless());
  return *backend_;
}

int64_t Notifications::now() const { return clock_ ? clock_() : systemNowMs(); }

// The pointer leads into channels_, so a later registerChannel() can invalidate it.
const NotificationChannel* Notifications::channel(const std::string& id) const {
  for (auto& c : channels_)
    if (c.id == id) return &c;
  return nullptr;
}

void Notifications::registerChannel(const NotificationChannel& c) {
  for (auto& known : channels_)
    if (known.id == c.id) {
      known = c;
      return;
    }
  channels_.push_back(c);
}

int Notifications::schedule(const ScheduledNotification& n) {
  if (!channel(n.channelId)) {
    logError("notifications: no channel \"" + n.channelId + "\" is registered; \"" + n.title +
             "\" is not scheduled");
    return 0;
  }
  // One hook serves all bookings; a second would run update() twice a frame.
  if (!hooked_) {
    hooked_ = true;
    engine_.addFrameEndHook([this] { update(); });
  }
  const int id = nextId_++;
  pending_.push_back({id, n});
  // A time already past gives a negative delay and fires at the next update().
  engine_.events().emit("notification", {{"action", "scheduled"},
                                         {"id", id},
                                         {"channel", n.channelId},
                                         {"title", n.title},
                                         {"text", n.text},
                                         {"delay", seconds(n.fireAtMs - now())},
                                         {"repeat", seconds(n.repeatMs)},
                                         {"backend", backend().name()}});
  return id;
}

void Notifications::cancelAll() {
  // Counted first, because the event goes out after both lists are emptied.
  const size_t pending = pending_.size(), shown = shown_.size();
  pending_.clear();
  for (uint32_t id : shown_) backend().close(id);
  shown_.clear();
  engine_.events().emit("notification", {{"action", "cancelled"},
                                         {"pending", static_cast<int64_t>(pending)},
                                         {"shown", static_cast<int64_t>(shown)},
                                         {"backend", backend().name()}});
}

void Notifications::update() {
  if (pending_.empty()) return;
  // Read once, so every booking in this pass is judged against the same moment.
  const int64_t t = now();
  // Firing may not add or remove entries: walk by index over a stable list.
  for (size_t i = 0; i < pending_.size(); ++i) {
    Pending& p = pending_[i];
    if (p.n.fireAtMs > t) continue;
    const NotificationChannel* ch = channel(p.n.channelId);
    // A failed show is not retried: the event carries shownId 0 and the booking moves on as if it
    // had been shown.
    const uint32_t shownId = ch ? backend().show(p.n, *ch) : 0;
    if (shownId != 0) shown_.push_back(shownId);
    engine_.events().emit("notification", {{"action", "fired"},
                                           {"id", p.id},
                                           {"title", p.n.title},
                                           {"text", p.n.text},
                                           {"shownId", static_cast<int64_t>(shownId)},
                                           {"backend", backend().name()}});
    if (p.n.repeatMs > 0) {
      // The next firing after now, on the first firing's beat.
      const int64_t missed = (t - p.n.fireAtMs) / p.n.repeatMs;
      p.n.fireAtMs += (missed + 1) * p.n.repeatMs;
    } else {
      // Real ids start at 1, so 0 can mark an entry for the sweep after the loop; erasing here
      // would shift the entries still to be visited.
      p.id = 0;  // done
    }
  }
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const Pending& p) { return p.id == 0; }),
                 pending_.end());
}

}  // namespace sd
