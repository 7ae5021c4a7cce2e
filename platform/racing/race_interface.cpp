/*
 * Turns race state handed in by the caller into widget text and object visibility. The setters go
 * through small helpers that test the reference first, so a scene may leave a widget unset. Those
 * helpers also skip values already on screen, which makes the setters cheap to call each frame.
 * The one thing that runs by itself is the notice timer, started by showNotice and counted down in
 * onFrame.
 */
#include "platform/racing/race_interface.h"

#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"

namespace sd {

namespace {
// Acts only on a difference, so repeated calls with the same value do not activate or deactivate
// the object again.
void show(const Ref<GameObject>& o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}
void setText(const Ref<Text>& t, const std::string& s) {
  if (t && t->text != s) t->setText(s);
}
void childText(GameObject& row, const char* name, const std::string& s, bool highlight) {
  if (GameObject* c = row.find(name))
    if (Text* t = c->getComponent<Text>()) {
      t->setText(s);
      t->color = highlight ? glm::vec4(1.0f, 0.82f, 0.2f, 1.0f) : glm::vec4(1.0f);
    }
}
}  // namespace

// Rounds to whole hundredths before splitting, so a carry reaches the minutes: 59.999 becomes 6000
// hundredths and prints "1:00.00", not "0:60.00". Negative, infinite and NaN times print as zero.
std::string RaceInterface::formatTime(double s) {
  if (!std::isfinite(s) || s < 0) s = 0;
  int cs = static_cast<int>(std::floor(s * 100 + 0.5));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d.%02d", cs / 6000, (cs / 100) % 60, cs % 100);
  return buf;
}

void RaceInterface::showHud(bool on) { show(hud, on); }

void RaceInterface::setCountdown(const std::string& text) {
  if (!countdown) return;
  setText(countdown, text);
  show(Ref<GameObject>(&countdown->gameObject()), !text.empty());
}

void RaceInterface::setStatus(int rank, int cars, int lapNo, int laps, double seconds) {
  setText(position, std::to_string(rank) + "/" + std::to_string(cars));
  setText(lap, std::to_string(lapNo) + "/" + std::to_string(laps));
  setText(raceTime, formatTime(seconds));
}

void RaceInterface::setLapsShown(bool on) { show(lapBox, on); }

void RaceInterface::setCheckpointClock(bool shown, float seconds) {
  show(checkpointBox, shown);
  if (!shown) return;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", std::max(0.0f, seconds));
  setText(checkpointTimer, buf);
  if (checkpointTimer)
    checkpointTimer->color = seconds < 5 ? glm::vec4(1.0f, 0.3f, 0.25f, 1.0f) : glm::vec4(1.0f);
}

// Switching the object off and on makes a notice that replaces a visible one go through activation
// again. The timer restarts in full, so the newer text gets its whole time.
void RaceInterface::showNotice(const std::string& text) {
  setText(noticeText, text);
  if (notice) {
    notice->setActive(false);
    notice->setActive(true);
  }
  noticeLeft_ = noticeSeconds;
}

void RaceInterface::showResults(const std::string& title, const std::vector<Row>& rows) {
  setText(resultsTitle, title);
  // Walks the row objects, not the data: spare row objects are hidden, and results beyond the last
  // row object are not shown.
  for (size_t i = 0; i < resultRows.size(); ++i) {
    GameObject* row = resultRows[i].get();
    if (!row) continue;
    row->setActive(i < rows.size());
    if (i >= rows.size()) continue;
    const Row& r = rows[i];
    childText(*row, "Rank", r.rank, r.player);
    childText(*row, "Driver", r.driver, r.player);
    childText(*row, "Vehicle", r.vehicle, r.player);
    childText(*row, "Time", r.time, r.player);
  }
  show(resultsPanel, true);
}

void RaceInterface::showPause(bool on) { show(pausePanel, on); }

void RaceInterface::onFrame() {
  // Real time: the notice also goes while the game is paused.
  if (noticeLeft_ > 0) {
    noticeLeft_ -= engine().clock().unscaledDeltaTime();
    if (noticeLeft_ <= 0) show(notice, false);
  }
}

// The strings are the names these fields are registered under; renaming a member does not require
// changing them.
SD_COMPONENT(RaceInterface) {
  t.field("hud", &RaceInterface::hud);
  t.field("position", &RaceInterface::position);
  t.field("lap", &RaceInterface::lap);
  t.field("lapBox", &RaceInterface::lapBox);
  t.field("raceTime", &RaceInterface::raceTime);
  t.field("countdown", &RaceInterface::countdown);
  t.field("checkpointTimer", &RaceInterface::checkpointTimer);
  t.field("checkpointBox", &RaceInterface::checkpointBox);
  t.field("notice", &RaceInterface::notice);
  t.field("noticeText", &RaceInterface::noticeText);
  t.field("noticeSeconds", &RaceInterface::noticeSeconds);
  t.field("resultsPanel", &RaceInterface::resultsPanel);
  t.field("resultsTitle", &RaceInterface::resultsTitle);
  t.field("resultRows", &RaceInterface::resultRows);
  t.field("pausePanel", &RaceInterface::pausePanel);
}

}  // namespace sd
