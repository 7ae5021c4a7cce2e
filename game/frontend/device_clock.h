// The device's calendar clock and the date-time values the daily rewards count with.
//
// LocalDateTime is a point in time as the device shows it: the local wall-clock
// time plus its offset from UTC. Differences between two values are taken between
// the instants they name, so a claim saved under one offset (summer time, another
// time zone) still counts the real hours that have passed.
//
// The round-trip text form is the one saved under "LastRewardTime" by earlier runs,
// so it is fixed: "yyyy-MM-ddTHH:mm:ss.fffffff" followed by the offset "+hh:mm" /
// "-hh:mm" (e.g. "2026-12-22T10:00:00.0000000+01:00"). Parsing also takes "Z"
// (UTC) and no offset at all (read as local time in the offset the caller gives).
//
// DeviceClock is injectable: by default it reads the system clock; tests and the
// --now option start it at a chosen time, from which it moves on with the live
// engine's real time (so headless runs repeat exactly).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sd {

// 100-nanosecond ticks, the resolution of the round-trip text form.
using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

struct LocalDateTime {
  // Local wall-clock time in ticks since 0001-01-01T00:00:00 (the minimum value).
  int64_t ticks = 0;
  // Local time minus UTC, in minutes (+60 for UTC+01:00).
  int32_t offsetMinutes = 0;

  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
  static constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;

  // The earliest representable time, 0001-01-01T00:00:00 at offset 0.
  static constexpr LocalDateTime minValue() { return {}; }
  // A calendar date and time; nullopt when any part is out of range (month 13,
  // 30 February, hour 24, an offset beyond ±14:00, a year outside 1..9999).
  static std::optional<LocalDateTime> fromParts(int year, int month, int day, int hour, int minute,
                                                int second, int offsetMinutes = 0,
                                                int64_t fractionTicks = 0);

  // The instant it names, in ticks since 0001-01-01T00:00:00 UTC.
  int64_t utcTicks() const { return ticks - int64_t{offsetMinutes} * kTicksPerMinute; }

  // Round-trip text, always with seven fractional digits and the offset.
  std::string toRoundTrip() const;
  // Reads the round-trip text exactly (see the header comment); nullopt for
  // anything else, including trailing characters and impossible dates.
  // `defaultOffsetMinutes` applies when the text carries no offset.
  static std::optional<LocalDateTime> parseRoundTrip(std::string_view text,
                                                     int32_t defaultOffsetMinutes = 0);

  // Calendar parts of the local wall-clock time.
  int year() const;
  int month() const;
  int day() const;
  int hour() const;
  int minute() const;
  int second() const;

  // Moves the time on (or back) by `d`, keeping the offset. Clamped to the
  // representable range rather than wrapping.
  LocalDateTime& operator+=(Ticks d);
  friend LocalDateTime operator+(LocalDateTime t, Ticks d) { return t += d; }
  friend LocalDateTime operator-(LocalDateTime t, Ticks d) { return t += -d; }
  // Time from `b` to `a`, between the instants (offsets taken into account).
  friend Ticks operator-(const LocalDateTime& a, const LocalDateTime& b) {
    return Ticks(a.utcTicks() - b.utcTicks());
  }
  bool operator==(const LocalDateTime&) const = default;
};

// A duration shown as "HH:MM:SS" with total hours (so a full day reads
// "24:00:00", not "00:00:00"); negative durations read "00:00:00".
std::string formatHms(Ticks d);

class DeviceClock {
 public:
  // The device's local time now: the system clock, or the started time moved on
  // by the current engine's real time since it was started. The setting belongs
  // to the engine: every new engine starts on the system clock.
  static LocalDateTime now();
  // From now on the clock reads `start`, moving on with the live engine's real
  // time. Call it after the engine is made (tests: after the TestEngine).
  static void startAt(LocalDateTime start);
  // Back to the system clock.
  static void useSystemClock();
  // The --now option: "" keeps the system clock; otherwise a local date-time
  // "yyyy-MM-ddTHH:mm:ss" with optional fraction and offset (no offset: the
  // system's local offset at that time). False, with an error log line and the
  // clock left unchanged, when the text is not such a time.
  static bool configure(const std::string& text);

  // The system's offset from UTC, in minutes, at the given local wall-clock time.
  static int32_t systemOffsetAt(const LocalDateTime& localWallClock);
};

}  // namespace sd
