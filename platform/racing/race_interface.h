// RaceInterface: what the player sees of a race. The race manager tells it what
// to show; it only sets texts and shows or hides objects (built with the UI
// widgets like the rest of the game's screens).
//
//   hud            position "2/6", lap "1/3", race time, shown while racing
//   countdown      the big 3-2-1-GO text (its object hidden when not counting)
//   checkpointTimer  the player's clock in "Checkpoints" (its object hidden otherwise)
//   notice/noticeText  "Viper is knocked out", "You are knocked out"; hides itself
//   resultsPanel   title, one row per car (children "Rank", "Driver", "Vehicle",
//                  "Time", each with a Text), Restart and Menu buttons
//   pausePanel     Resume, Restart, Menu
#pragma once

#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class Text;

class RaceInterface : public Component {
 public:
  Ref<GameObject> hud;
  Ref<Text> position;
  Ref<Text> lap;
  Ref<GameObject> lapBox;  // hidden in race types without laps
  Ref<Text> raceTime;
  Ref<Text> countdown;
  Ref<Text> checkpointTimer;
  Ref<GameObject> checkpointBox;
  Ref<GameObject> notice;
  Ref<Text> noticeText;
  float noticeSeconds = 2.5f;
  Ref<GameObject> resultsPanel;
  Ref<Text> resultsTitle;
  std::vector<Ref<GameObject>> resultRows;
  Ref<GameObject> pausePanel;

  struct Row {
    std::string rank, driver, vehicle, time;
    bool player = false;
  };

  void showHud(bool on);
  void setCountdown(const std::string& text);  // "" hides it
  void setStatus(int rank, int cars, int lap, int laps, double seconds);
  void setLapsShown(bool on);
  void setCheckpointClock(bool shown, float seconds);
  void showNotice(const std::string& text);
  void showResults(const std::string& title, const std::vector<Row>& rows);
  void showPause(bool on);

  // "1:23.45"
  static std::string formatTime(double seconds);

  void onFrame() override;

 private:
  float noticeLeft_ = 0;
};

}  // namespace sd
