// MyNotificationScript: brings the player back with a local notification.
//
// Each time the game goes to the background it picks one of its prepared
// messages at random and schedules it on channel "channel_id" to fire `hours`
// hours later and then once a day; each time the game comes back it cancels
// every notification of the game, pending or shown. In testing mode the delay
// counts seconds and the repeat is every 16 seconds. With an empty list nothing
// is scheduled. Titles and texts are sent as they stand.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/registry.h"

namespace sd {

// The emoji a message may carry (kept with the message; the game sends titles
// and texts unchanged).
enum class Simlies {
  smilie,
  WOW,
  ThumbsUp,
  Car,
  Robot,
  Medal,
  Snake,
  Bee,
  Bike,
  Gun,
  AirPlane,
  Heart,
  GiftBox,
};

struct NotifParam {
  std::string title;
  std::string notificationTxt;
  int hours = 0;  // to the first firing (seconds in testing mode)
  Simlies smily = Simlies::smilie;
};

template <>
struct FieldCodec<NotifParam> {
  static void read(NotifParam& out, const Value& v, LoadContext& ctx);
};

class MyNotificationScript : public Component {
 public:
  std::vector<NotifParam> notification;
  bool testing = false;

  // The emoji of each Simlies value, in its order, and the product name (filled at start).
  std::vector<std::string> SmiliesStr;
  std::string GameName;

  static constexpr const char* kChannelId = "channel_id";
  static constexpr const char* kChannelName = "Default Channel";
  static constexpr int kChannelImportance = 4;  // high
  static constexpr const char* kChannelDescription = "Generic notifications";
  static constexpr int kTestingRepeatSeconds = 16;

  // Registers the channel and schedules one repeating notification.
  void triggerNotifcation(const std::string& title, const std::string& Notiftext, double hours);
  // Cancels every notification of the game, scheduled or shown.
  void CancelAll();

  void onStart() override;
  void onAppPause(bool paused) override;
};

}  // namespace sd
