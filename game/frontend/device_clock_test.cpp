// The round-trip date-time text saved for the daily rewards, and the settable clock.
#include <gtest/gtest.h>

#include "engine/testing/testing.h"
#include "game/frontend/device_clock.h"

namespace sd {
namespace {

// An impossible date is reported as a failure and replaced by the minimum value, so the test can
// go on without reading an empty optional.
LocalDateTime at(int y, int mo, int d, int h, int mi, int s, int offset = 0, int64_t frac = 0) {
  auto t = LocalDateTime::fromParts(y, mo, d, h, mi, s, offset, frac);
  EXPECT_TRUE(t.has_value());
  return t.value_or(LocalDateTime{});
}

// The cases take in positive, negative and zero offsets, a leap day, a one-tick fraction that
// needs leading zeros, and both ends of the range.
TEST(RoundTripText, WritesAndReadsBackExactly) {
  struct Case {
    LocalDateTime time;
    const char* text;
  } cases[] = {
      {at(2026, 12, 22, 10, 0, 0, 60), "2026-12-22T10:00:00.0000000+01:00"},
      {at(2026, 6, 1, 23, 59, 59, -330, 1234567), "2026-06-01T23:59:59.1234567-05:30"},
      {at(2024, 2, 29, 0, 0, 0, 0, 1), "2024-02-29T00:00:00.0000001+00:00"},
      {at(9999, 12, 31, 23, 59, 59, 840, 9999999), "9999-12-31T23:59:59.9999999+14:00"},
      {LocalDateTime::minValue(), "0001-01-01T00:00:00.0000000+00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.time.toRoundTrip(), c.text);
    auto back = LocalDateTime::parseRoundTrip(c.text);
    ASSERT_TRUE(back.has_value());
    // Equality compares ticks and offset, so the same instant written under another offset would
    // not pass.
    EXPECT_EQ(*back, c.time);
  }
}

TEST(RoundTripText, ReadsUtcAndOffsetFreeForms) {
  auto utc = LocalDateTime::parseRoundTrip("2026-12-22T09:00:00.0000000Z");
  ASSERT_TRUE(utc.has_value());
  EXPECT_EQ(utc->offsetMinutes, 0);
  // The same instant as 10:00 at UTC+01:00.
  EXPECT_EQ((at(2026, 12, 22, 10, 0, 0, 60) - *utc).count(), 0);

  // The default offset labels the wall-clock time without shifting it: the hour stays 10, and the
  // instant is 08:00 UTC.
  auto local = LocalDateTime::parseRoundTrip("2026-12-22T10:00:00.0000000", 120);
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->offsetMinutes, 120);
  EXPECT_EQ(local->hour(), 10);
}

TEST(RoundTripText, RefusesAnythingElse) {
  // Some texts fail on their shape. Others have the right shape and are refused by fromParts, such
  // as 30 February, or +15:00, which is 900 minutes against a limit of 840.
  const char* bad[] = {
      "",
      "garbage",
      "2026-12-22T10:00:00+01:00",           // no fraction
      "2026-12-22T10:00:00.000000+01:00",    // six digits
      "2026-12-22T10:00:00.00000000+01:00",  // eight digits
      "2026-02-30T10:00:00.0000000+01:00",   // no such day
      "2026-13-01T10:00:00.0000000+01:00",
      "2026-12-22T24:00:00.0000000+01:00",
      "2026-12-22T10:60:00.0000000+01:00",
      "2026-12-22 10:00:00.0000000+01:00",
      "2026-12-22T10:00:00.0000000+01:60",
      "2026-12-22T10:00:00.0000000+15:00",
      "2026-12-22T10:00:00.0000000+0100",
      "2026-12-22T10:00:00.0000000+01:00 ",
      "0000-12-22T10:00:00.0000000+01:00",
      "+026-12-22T10:00:00.0000000+01:00",
  };
  for (const char* text : bad) EXPECT_FALSE(LocalDateTime::parseRoundTrip(text)) << text;
}

TEST(RoundTripText, DifferencesCountRealTimeAcrossOffsets) {
  const LocalDateTime claim = at(2026, 3, 28, 22, 0, 0, 60);  // winter time
  const LocalDateTime now = at(2026, 3, 29, 23, 0, 0, 120);   // summer time, a day later
  // 22:00 at +01:00 and 23:00 the next day at +02:00 are both 21:00 UTC, so 24 hours have passed
  // although the wall clocks differ by 25.
  EXPECT_EQ((now - claim).count(), 24 * 3600 * LocalDateTime::kTicksPerSecond);
  // Adding keeps the offset and rolls the calendar over.
  const LocalDateTime later = claim + Ticks(3 * 3600 * LocalDateTime::kTicksPerSecond);
  EXPECT_EQ(later.toRoundTrip(), "2026-03-29T01:00:00.0000000+01:00");
  // Never wraps below the minimum.
  EXPECT_EQ(LocalDateTime::minValue() - Ticks(1), LocalDateTime::minValue());
}

TEST(FormatHms, ShowsTotalHours) {
  const int64_t s = LocalDateTime::kTicksPerSecond;
  struct Case {
    int64_t ticks;
    const char* text;
  } cases[] = {{24 * 3600 * s, "24:00:00"},  {(24 * 3600 - 1) * s, "23:59:59"},
               {61 * s + s / 2, "00:01:01"}, {0, "00:00:00"},
               {-5 * s, "00:00:00"},         {(49 * 3600 + 5) * s, "49:00:05"}};
  // The half second after 61 is dropped, and 49 hours are not reduced to a day and one hour.
  for (const auto& c : cases) EXPECT_EQ(formatHms(Ticks(c.ticks)), c.text);
}

// GoogleTest builds the fixture anew for each test, so a clock started in one test does not carry
// over to the next.
struct DeviceClockTest : ::testing::Test {
  testing::TestEngine eng;
};

TEST_F(DeviceClockTest, StartedClockMovesOnWithRealTimeAtAnyTimeScale) {
  DeviceClock::startAt(at(2026, 12, 22, 10, 0, 0, 60));
  // At scale 0 a clock tied to scaled game time would stay at 10:00:00; this one must still move
  // by 2.5 seconds.
  eng->setTimeScale(0);
  eng.run(2.5);
  const LocalDateTime now = DeviceClock::now();
  EXPECT_EQ(now.offsetMinutes, 60);
  EXPECT_NEAR(static_cast<double>((now - at(2026, 12, 22, 10, 0, 0, 60)).count()) /
                  LocalDateTime::kTicksPerSecond,
              2.5, 1e-3);
}

TEST_F(DeviceClockTest, ConfiguresFromTheCommandLineText) {
  ASSERT_TRUE(DeviceClock::configure("2026-12-22T10:00:00"));
  LocalDateTime now = DeviceClock::now();
  EXPECT_EQ(now.hour(), 10);
  EXPECT_EQ(now.day(), 22);
  // Compared with the system's own answer rather than a fixed number, so the test holds in
  // whatever time zone it runs.
  EXPECT_EQ(now.offsetMinutes, DeviceClock::systemOffsetAt(now));

  ASSERT_TRUE(DeviceClock::configure("2026-12-22T10:00:00+01:00"));
  EXPECT_EQ(DeviceClock::now().offsetMinutes, 60);

  // A bad text leaves the clock as it was and says why.
  EXPECT_FALSE(DeviceClock::configure("22/12/2026 10:00"));
  EXPECT_EQ(DeviceClock::now().offsetMinutes, 60);
  EXPECT_FALSE(eng.logTexts("error").empty());

  // "" is the system clock: close to the real time now.
  DeviceClock::useSystemClock();
  // Empty text changes nothing by itself. Without the useSystemClock() call before it, the clock
  // started at +01:00 would still be in force.
  EXPECT_TRUE(DeviceClock::configure(""));
  EXPECT_GT(DeviceClock::now().year(), 2020);
}

}  // namespace
}  // namespace sd
