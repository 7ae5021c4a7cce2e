/*
 * Turns calendar parts and text into tick counts and back, and supplies the current time from
 * either the system clock or a chosen start time. Text goes through one parser into fromParts,
 * which makes the range checks, so parsed and hand-built values obey the same limits. The clock
 * setting is a service of the current engine: startAt stores a base time with the engine's real
 * time, and now() adds what has passed since. configure joins the two halves by parsing the option
 * text, filling in a missing offset and starting the clock.
 */
#include "game/frontend/device_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/engine.h"

namespace sd {
namespace {

using namespace std::chrono;

constexpr sys_days kEpoch0001 = sys_days{year{1} / January / 1};
// The last tick of 9999-12-31, one before year 10000 begins, so the year still fits the four
// digits of the text form.
constexpr int64_t kMaxTicks =
    (sys_days{year{10000} / January / 1} - kEpoch0001).count() * LocalDateTime::kTicksPerDay - 1;
// Ticks from 0001-01-01 to the Unix epoch.
constexpr int64_t kUnixEpochTicks =
    (sys_days{year{1970} / January / 1} - kEpoch0001).count() * LocalDateTime::kTicksPerDay;
constexpr int kMaxOffsetMinutes = 14 * 60;

year_month_day dateOf(int64_t ticks) {
  // Whole days by integer division. Ticks must not be negative, since division truncates toward
  // zero.
  return year_month_day{kEpoch0001 + days{ticks / LocalDateTime::kTicksPerDay}};
}
int64_t timeOfDay(int64_t ticks) {
  return ticks % LocalDateTime::kTicksPerDay;
}

// A fixed-width run of decimal digits at `pos`; -1 when any character is not a digit.
int64_t digits(std::string_view s, size_t pos, size_t n) {
  // Tested before any character is read, so parse can ask for every fixed position at once, even
  // in a short text.
  if (pos + n > s.size()) return -1;
  int64_t v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool literal(std::string_view s, size_t pos, char c) {
  return pos < s.size() && s[pos] == c;
}

// "yyyy-MM-ddTHH:mm:ss", then the fraction (exactly 7 digits when `exactFraction`,
// else 0 to 7), then "", "Z" or "±hh:mm". Nothing may follow.
std::optional<LocalDateTime> parse(std::string_view s, int32_t defaultOffset, bool exactFraction,
                                   bool* hadOffset = nullptr) {
  const int64_t y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2),
                h = digits(s, 11, 2), mi = digits(s, 14, 2), se = digits(s, 17, 2);
  // Signs are refused here too: "+026" is not four digits, so the year comes back as -1.
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || se < 0) return std::nullopt;
  if (!literal(s, 4, '-') || !literal(s, 7, '-') || !literal(s, 10, 'T') || !literal(s, 13, ':') ||
      !literal(s, 16, ':'))
    return std::nullopt;
  size_t pos = 19;
  int64_t fraction = 0;
  if (literal(s, pos, '.')) {
    size_t n = 0;
    while (pos + 1 + n < s.size() && s[pos + 1 + n] >= '0' && s[pos + 1 + n] <= '9') ++n;
    if (n == 0 || n > 7 || (exactFraction && n != 7)) return std::nullopt;
    fraction = digits(s, pos + 1, n);
    // Pads to seven digits so the value is in ticks: ".5" reads as 5 and six multiplications make
    // it 5000000, half a second.
    for (size_t i = n; i < 7; ++i) fraction *= 10;
    pos += 1 + n;
  } else if (exactFraction) {
    return std::nullopt;
  }
  int32_t offset = defaultOffset;
  bool has = false;
  // The end of the text is tested first, so the later branches can read s[pos].
  if (pos == s.size()) {
    // no offset: local time in the caller's offset
  } else if (s[pos] == 'Z' && pos + 1 == s.size()) {
    offset = 0;
    has = true;
  } else if ((s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size() && literal(s, pos + 3, ':')) {
    const int64_t oh = digits(s, pos + 1, 2), om = digits(s, pos + 4, 2);
    if (oh < 0 || om < 0 || om > 59) return std::nullopt;
    // "-05:30" gives 5 * 60 + 30 = 330, then -330. Offsets beyond 14 hours are left for fromParts
    // to refuse.
    offset = static_cast<int32_t>(oh * 60 + om) * (s[pos] == '-' ? -1 : 1);
    has = true;
  } else {
    return std::nullopt;
  }
  if (hadOffset) *hadOffset = has;
  return LocalDateTime::fromParts(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d),
                                  static_cast<int>(h), static_cast<int>(mi), static_cast<int>(se),
                                  offset, fraction);
}

// The run's device clock: the system clock unless a start time was set.
struct ClockState {
  explicit ClockState(Engine&) {}
  bool started = false;
  LocalDateTime base;
  double anchorRealTime = 0;
};
// Goes through engine(), so now() and useSystemClock() test Engine::current() before they call it.
ClockState& state() { return engine().service<ClockState>(); }

double engineRealTime() {
  Engine* e = Engine::current();
  return e ? e->clock().realTime() : 0.0;
}

}  // namespace

std::optional<LocalDateTime> LocalDateTime::fromParts(int y, int mo, int d, int h, int mi, int s,
                                                      int offset, int64_t fraction) {
  // These checks come before the conversions below, because the chrono month and day types hold
  // only small unsigned values.
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
  // (year, month and day name members here: spell the calendar types out)
  const year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                           std::chrono::day{static_cast<unsigned>(d)}};
  // Catches days the month lacks, such as 30 February, or 29 February outside a leap year.
  if (!ymd.ok()) return std::nullopt;
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
  if (offset < -kMaxOffsetMinutes || offset > kMaxOffsetMinutes) return std::nullopt;
  if (fraction < 0 || fraction >= kTicksPerSecond) return std::nullopt;
  LocalDateTime t;
  // The offset is not subtracted, as ticks hold local time. 10:00:00 adds 36000 seconds, or
  // 360000000000 ticks, to the days.
  t.ticks = (sys_days{ymd} - kEpoch0001).count() * kTicksPerDay +
            ((int64_t{h} * 60 + mi) * 60 + s) * kTicksPerSecond + fraction;
  t.offsetMinutes = offset;
  return t;
}

int LocalDateTime::year() const {
  return static_cast<int>(dateOf(ticks).year());
}
int LocalDateTime::month() const {
  return static_cast<int>(unsigned(dateOf(ticks).month()));
}
int LocalDateTime::day() const {
  return static_cast<int>(unsigned(dateOf(ticks).day()));
}
int LocalDateTime::hour() const {
  return static_cast<int>(timeOfDay(ticks) / (60 * kTicksPerMinute));
}
int LocalDateTime::minute() const {
  return static_cast<int>(timeOfDay(ticks) / kTicksPerMinute % 60);
}
int LocalDateTime::second() const {
  return static_cast<int>(timeOfDay(ticks) / kTicksPerSecond % 60);
}

std::string LocalDateTime::toRoundTrip() const {
  // The sign is printed separately, so -330 splits into 5 and 30, and an offset of -30 still shows
  // its minus.
  const int off = std::abs(offsetMinutes);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%c%02d:%02d", year(), month(),
                day(), hour(), minute(), second(),
                static_cast<long long>(timeOfDay(ticks) % kTicksPerSecond),
                offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
  return buf;
}

std::optional<LocalDateTime> LocalDateTime::parseRoundTrip(std::string_view text,
                                                           int32_t defaultOffsetMinutes) {
  return parse(text, defaultOffsetMinutes, true);
}

LocalDateTime& LocalDateTime::operator+=(Ticks d) {
  const int64_t delta = d.count();
  // Compares with the room left before adding, so the sum cannot overflow. Results stay within 0
  // to kMaxTicks.
  if (delta > 0 && ticks > kMaxTicks - delta)
    ticks = kMaxTicks;
  else if (delta < 0 && ticks < -delta)
    ticks = 0;
  else
    ticks += delta;
  return *this;
}

std::string formatHms(Ticks d) {
  // Part seconds are dropped: 61.5 seconds reads "00:01:01".
  int64_t secs = std::max<int64_t>(0, d.count() / LocalDateTime::kTicksPerSecond);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(secs / 3600),
                static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
  return buf;
}

LocalDateTime DeviceClock::now() {
  const ClockState* s = Engine::current() ? &state() : nullptr;
  if (s && s->started) {
    // Held at zero or more, so a started clock does not read earlier than its base.
    const double elapsed = std::max(0.0, engineRealTime() - s->anchorRealTime);
    return s->base + Ticks(std::llround(elapsed * LocalDateTime::kTicksPerSecond));
  }
  const auto wall = system_clock::now();
  const auto sinceEpoch = duration_cast<Ticks>(wall.time_since_epoch());
  const std::time_t secs = system_clock::to_time_t(wall);
  std::tm local{};
  localtime_r(&secs, &local);
  LocalDateTime t;
  // tm_gmtoff is in seconds: 3600 gives 60. The same whole-minute offset is added to the ticks
  // below, so utcTicks() returns the system's instant.
  t.offsetMinutes = static_cast<int32_t>(local.tm_gmtoff / 60);
  t.ticks = kUnixEpochTicks + sinceEpoch.count() +
            int64_t{t.offsetMinutes} * LocalDateTime::kTicksPerMinute;
  return t;
}

void DeviceClock::startAt(LocalDateTime start) {
  ClockState& s = state();
  s.started = true;
  s.base = start;
  // Base and anchor are set together; a second call therefore counts from the new start only.
  s.anchorRealTime = engineRealTime();
}

void DeviceClock::useSystemClock() {
  // The base and anchor can stay, since now() ignores them while started is false.
  if (Engine::current()) state().started = false;
}

int32_t DeviceClock::systemOffsetAt(const LocalDateTime& t) {
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so December 2026 is 126 and 11.
  tm.tm_year = t.year() - 1900;
  tm.tm_mon = t.month() - 1;
  tm.tm_mday = t.day();
  tm.tm_hour = t.hour();
  tm.tm_min = t.minute();
  tm.tm_sec = t.second();
  // A negative value makes mktime work out whether summer time applies on that date.
  tm.tm_isdst = -1;
  // -1 is how mktime reports failure; the offset then falls back to 0.
  if (std::mktime(&tm) == static_cast<std::time_t>(-1)) return 0;
  return static_cast<int32_t>(tm.tm_gmtoff / 60);
}

bool DeviceClock::configure(const std::string& text) {
  if (text.empty()) return true;
  bool hadOffset = false;
  auto t = parse(text, 0, false, &hadOffset);
  if (!t) {
    logError("--now: not a local date-time (yyyy-MM-ddTHH:mm:ss): " + text);
    return false;
  }
  // Looked up only after parsing, because the offset depends on the date. The ticks stay as typed,
  // so the wall-clock time is kept.
  if (!hadOffset) t->offsetMinutes = systemOffsetAt(*t);
  startAt(*t);
  return true;
}

}  // namespace sd
