/*
 * Serves four questions with one panel by rewriting its texts and answers each time it opens. Menu
 * buttons send a command to onMainButtonClicked, which finds it in kKinds, has UpdatePopUpStatus
 * fill the panel and then shows it. The answer buttons come back through the same method with a
 * longer command, which opens an address, quits or just closes the panel. The listeners hold a Ref
 * to the component and test it before calling.
 */
#include "game/services/pop_up_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/frontend/main_menu_handler.h"
#include "game/services/ad_initializer.h"

namespace sd {

namespace {

struct Kind {
  const char* command;
  const char* heading;
  const char* description;
};
// A row is enough to open a question, but its answers also need branches in onMainButtonClicked. A
// row named "News" would send "NewsYes", which no branch matches, and the panel would stay open.
constexpr Kind kKinds[] = {
    {"Rate", "RATE US", "DO YOU WANT TO RATE THIS GAME?"},
    {"More", "MORE GAMES", "DO YOU WANT TO VISIT OUR MORE GAMES"},
    {"Privacy", "PRIVACY POLICY", "DO YOU WANT TO VISIT OUR PRIVACY POLICY?"},
    {"Exit", "EXIT GAME", "DO YOU WANT TO QUIT THE GAME?"},
};
constexpr int kExitInterstitialPlacement = 0;

const Kind* findKind(const std::string& command) {
  for (const Kind& k : kKinds)
    if (command == k.command) return &k;
  return nullptr;
}

}  // namespace

std::string PopUpManager::storeAddress() {
  return std::string(Engine::kStoreScheme) + Engine::kApplicationId;
}

void PopUpManager::onStart() {
  Ref<PopUpManager> self(this);
  auto bind = [&](const Ref<Button>& b, const char* command) {
    if (b) b->addListener([self, command] {
      if (self) self->onMainButtonClicked(command);
    });
  };
  bind(rateButton, "Rate");
  bind(moreButton, "More");
  bind(exitButton, "Exit");
  bind(privacyButton, "Privacy");
  instance.claim(this);
}

void PopUpManager::showPanel(bool on) {
  if (GameObject* panel = gameObject().child(0)) panel->setActive(on);
}

void PopUpManager::onMainButtonClicked(const std::string& val) {
  if (MainMenuHandler* menu = MainMenuHandler::instance.get())
    if (menu->forwardClick) menu->forwardClick->Play();
  // Whole names are compared, so "RateYes" is not taken for "Rate" and goes on to the answer
  // branches.
  if (findKind(val)) {
    // The panel is filled before it is shown, so it does not appear with the previous question.
    UpdatePopUpStatus(val);
    showPanel(true);
    if (val == "Exit")
      if (AdInitializer* ads = AdInitializer::instance.get()) ads->showInter(kExitInterstitialPlacement);
    return;
  }
  if (val == "RateYes" || val == "MoreYes" || val == "PrivacyYes") {
    // The last choice needs no test of its own, because the condition above lets only three
    // commands in.
    engine().openUrl(val == "RateYes" ? storeAddress() : val == "MoreYes" ? moreGamesLink : privacyPolicyLink);
    showPanel(false);
    // This stays the last step: when the yes button made the call, val refers to the string
    // captured in the listener removed here, so val must not be read afterwards.
    if (yes) yes->removeAllListeners();
  } else if (val == "ExitYes") {
    engine().quit();
  } else if (val == "RateNo" || val == "MoreNo" || val == "PrivacyNo" || val == "ExitNo") {
    showPanel(false);
  }
}

void PopUpManager::UpdatePopUpStatus(const std::string& val) {
  const Kind* k = findKind(val);
  if (!k) return;
  if (heading) heading->text = k->heading;
  if (description) description->text = k->description;
  // A "No" answer leaves both listeners in place. Without this clearing, declining "Rate" and then
  // opening "More" would leave two yes listeners, and one press would open both addresses.
  if (yes) yes->removeAllListeners();
  if (no) no->removeAllListeners();
  Ref<PopUpManager> self(this);
  // The listeners capture copies of these strings, since val need not outlive this call while a
  // press comes later.
  const std::string yesCommand = val + "Yes", noCommand = val + "No";
  if (yes) yes->addListener([self, yesCommand] {
    if (self) self->onMainButtonClicked(yesCommand);
  });
  if (no) no->addListener([self, noCommand] {
    if (self) self->onMainButtonClicked(noCommand);
  });
}

SD_COMPONENT(PopUpManager) {
  t.field("rateButton", &PopUpManager::rateButton);
  t.field("moreButton", &PopUpManager::moreButton);
  t.field("exitButton", &PopUpManager::exitButton);
  t.field("privacyButton", &PopUpManager::privacyButton);
  t.field("yes", &PopUpManager::yes);
  t.field("no", &PopUpManager::no);
  t.field("heading", &PopUpManager::heading);
  t.field("description", &PopUpManager::description);
  t.field("moreGamesLink", &PopUpManager::moreGamesLink);
  t.field("privacyPolicyLink", &PopUpManager::privacyPolicyLink);
  t.method("onMainButtonClicked", &PopUpManager::onMainButtonClicked);
}

}  // namespace sd
