// PopUpManager: the menu's four confirmation pop-ups (rate the game, more
// games, privacy policy, exit) on one shared question panel, the first child of
// the component's own object.
//
// An opening command ("Rate", "More", "Privacy", "Exit") fills the panel's
// heading and question and rewires its two answers; every other command is the
// kind's name followed by "Yes" or "No". The yes answers open the store page of
// this game, `moreGamesLink` or `privacyPolicyLink` through the engine's
// open-address call and close the panel, or quit the game (exit); the no
// answers close the panel. Opening the exit question also asks the advert
// facade for an interstitial (placement 0). Every press plays the main menu's
// forward click.
#pragma once

#include <string>

#include "engine/instance.h"
#include "engine/object.h"

namespace sd {

class Button;
class Text;

class PopUpManager : public Component {
 public:
  Ref<Button> rateButton, moreButton, exitButton, privacyButton;
  Ref<Button> yes, no;
  Ref<Text> heading;
  Ref<Text> description;
  std::string moreGamesLink;
  std::string privacyPolicyLink;

  static constexpr Instance<PopUpManager> instance{};

  // The single entry for every command.
  void onMainButtonClicked(const std::string& val);

  // The store page of this game, where a player rates it.
  static std::string storeAddress();

  void onStart() override;
  void onDestroy() override { instance.release(this); }

 private:
  void UpdatePopUpStatus(const std::string& val);
  void showPanel(bool on);
};

}  // namespace sd
