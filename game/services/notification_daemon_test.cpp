// The desktop path end to end: a real notification daemon on a private session
// bus shows what the game schedules and takes it away when the game returns.
// Run by notification_daemon_test.sh (which starts the bus and the daemon and
// reads the bus traffic); skipped in a plain test run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/testing/testing.h"
#include "game/services/my_notification_script.h"
#include "platform/notifications/notifications.h"

namespace sd {
namespace {

TEST(NotificationDaemon, ShowsTheBackgroundReminderAndClosesItOnReturn) {
  if (!std::getenv("SD_NOTIFICATION_DAEMON")) GTEST_SKIP() << "needs notification_daemon_test.sh";
  testing::TestEngine te;
  auto& n = te->service<Notifications>();
  int64_t nowMs = 1'000'000;
  n.setClock([&] { return nowMs; });
  n.setBackend(NotificationBackend::open(false));
  ASSERT_STREQ(n.backend().name(), "dbus") << "the daemon on the session bus did not answer";

  auto& script = te->world().create("Notifications").addComponent<MyNotificationScript>();
  script.testing = true;
  script.notification = {{"stuntdrive misses you", "The ramps are waiting", 2}};
  te.frames(1);
  te->setAppPaused(true);
  for (int i = 0; i < 200; ++i) {  // 20 s in the background
    nowMs += 100;
    te.frames(1);
  }
  std::vector<int64_t> shownIds;
  for (auto& line : te->events().linesOfType("notification")) {
    Value v = parseJson(line);
    if (v.get("action")->asString() == "fired") shownIds.push_back(static_cast<int64_t>(v.get("shownId")->asNumber()));
  }
  ASSERT_EQ(shownIds.size(), 2u) << "at 2 s and at 18 s";
  EXPECT_GT(shownIds[0], 0) << "the daemon gave the notification an id";
  EXPECT_GT(shownIds[1], 0);
  EXPECT_EQ(n.shownCount(), 2u);
  te->setAppPaused(false);
  EXPECT_EQ(n.shownCount(), 0u);
  EXPECT_TRUE(te.logTexts("error").empty()) << te.logTexts("error")[0];
}

}  // namespace
}  // namespace sd
