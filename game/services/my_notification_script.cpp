/*
 * Loads the reminder messages from scene data and turns the app's pauses and returns into bookings
 * with the Notifications service. A pause draws one entry and hands it to triggerNotifcation,
 * which registers the channel and schedules the message; a return clears whatever the service
 * holds. The list is checked while it loads, so the later steps use its values without testing
 * them again.
 */
#include "game/services/my_notification_script.h"

#include <cmath>
#include <iterator>

#include "engine/engine.h"
#include "platform/notifications/notifications.h"

namespace sd {

namespace {
constexpr const char* kSmilies[] = {"😀", "😮", "👍", "🏎", "🤖", "🏆", "🐍",
                                    "🐝", "🏍", "🔫", "🛩", "😍", "🎁"};
}

void FieldCodec<NotifParam>::read(NotifParam& out, const Value& v, LoadContext& ctx) {
  if (!v.isObject()) detail::wrongType(v, "object");
  for (const auto& [key, item] : v.members()) {
    try {
      if (key == "title") FieldCodec<std::string>::read(out.title, item, ctx);
      else if (key == "notificationTxt") FieldCodec<std::string>::read(out.notificationTxt, item, ctx);
      else if (key == "hours") FieldCodec<int>::read(out.hours, item, ctx);
      else if (key == "smily") {
        int smily = 0;
        FieldCodec<int>::read(smily, item, ctx);
        // The check comes before the cast so that an index without an enumerator never reaches
        // out.smily. The table has 13 entries: 12 is accepted and 13 throws.
        if (smily < 0 || smily >= static_cast<int>(std::size(kSmilies)))
          throw LoadError(std::to_string(smily) + " is not an emoji (0 to 12)");
        out.smily = static_cast<Simlies>(smily);
      }
      else throw LoadError("unknown key (title, notificationTxt, hours, smily)");
    } catch (const LoadError& e) {
      // Puts the key in front of the reason, so a smily of 13 reports "smily: 13 is not an emoji
      // (0 to 12)".
      throw LoadError(key + ": " + e.what());
    }
  }
  if (out.hours < 0) throw LoadError("hours: a delay cannot be negative");
}

void MyNotificationScript::onStart() {
  SmiliesStr.assign(std::begin(kSmilies), std::end(kSmilies));
  GameName = Engine::kProductName;
}

void MyNotificationScript::onAppPause(bool paused) {
  if (!paused) {
    CancelAll();
    return;
  }
  // An empty list has no entry to draw, and the index below would point outside it.
  if (notification.empty()) return;
  const int i = engine().random().range(0, static_cast<int>(notification.size()));
  const NotifParam& p = notification[static_cast<size_t>(i)];
  triggerNotifcation(p.title, p.notificationTxt, static_cast<double>(p.hours));
}

void MyNotificationScript::triggerNotifcation(const std::string& title, const std::string& Notiftext,
                                              double hours) {
  auto& n = engine().service<Notifications>();
  // The channel is registered on each call because schedule refuses a channel it does not know.
  n.registerChannel({kChannelId, kChannelName, kChannelImportance, kChannelDescription});
  // The same number is read in another unit: 5 becomes 5,000 ms in testing mode and 18,000,000 ms
  // otherwise.
  const double unitMs = testing ? 1000.0 : 3600.0 * 1000.0;
  const int64_t repeatMs = testing ? int64_t{kTestingRepeatSeconds} * 1000 : int64_t{24} * 3600 * 1000;
  ScheduledNotification s;
  s.channelId = kChannelId;
  s.title = title;
  s.text = Notiftext;
  // Scaling to milliseconds before rounding keeps fractions of an hour: 1.5 gives 5,400,000 ms.
  s.fireAtMs = n.now() + static_cast<int64_t>(std::llround(hours * unitMs));
  s.repeatMs = repeatMs;
  n.schedule(s);
}

void MyNotificationScript::CancelAll() { engine().service<Notifications>().cancelAll(); }

SD_COMPONENT(MyNotificationScript) {
  t.field("notification", &MyNotificationScript::notification);
  t.field("testing", &MyNotificationScript::testing);
  t.method("CancelAll", &MyNotificationScript::CancelAll);
}

}  // namespace sd
