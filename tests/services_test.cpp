// The menu's pop-ups and settings, and the level's pause dialog, on the real
// scenes: what a player sees and what each answer does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/script.h"
#include "engine/audio/audio_source.h"
#include "engine/testing/testing.h"
#include "tests/scene_player.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "engine/value.h"
#include "game/frontend/selection.h"
#include "game/services/pop_up_manager.h"
#include "game/services/setting_panel.h"

namespace sd {
namespace {

// Drives the main menu and a level by clicks and key presses, and judges the result by which
// panels are active, what they say and which events were recorded. Scene adds the input to the
// shared scene player and lets frames pass after each press, so a check can follow directly. The
// pop-up tests all go through one question panel, whose texts and answers depend on the button
// that opened it. The remaining tests carry the music switch from the menu into a level and walk
// through the layers of the pause dialog.
const std::string kQuestion = "Canvas/PopUps/Question";

struct Scene : testing::ScenePlayer {
  explicit Scene(const std::string& name) { load(name); }
  // A failed assertion here leaves only this helper; the calling test carries on with its next
  // line.
  void click(const std::string& path) {
    ASSERT_TRUE(clickAt(*eng, path)) << path;
    eng.frames(2);
  }
  // The key stays down for one full frame, so the scene sees both the press and the release.
  void key(Key k) {
    eng->input().setPhysicalKey(k, true);
    eng.frames(1);
    eng->input().setPhysicalKey(k, false);
    eng.frames(2);
  }
  // Adds 1 for each matching sound event. The total runs from the start of the recorded events, so
  // callers compare it with an earlier count.
  int forwardClicks() {
    int n = 0;
    for (auto& p : fields("sound", "path")) n += p == "Sounds/Forward";
    return n;
  }
};

// One side button of the menu, by its object name, with the exact texts its question must show.
struct Kind {
  const char* button;
  const char* heading;
  const char* question;
};
const Kind kKinds[] = {
    {"Rate", "RATE US", "DO YOU WANT TO RATE THIS GAME?"},
    {"MoreGames", "MORE GAMES", "DO YOU WANT TO VISIT OUR MORE GAMES"},
    {"Privacy", "PRIVACY POLICY", "DO YOU WANT TO VISIT OUR PRIVACY POLICY?"},
    {"Exit", "EXIT GAME", "DO YOU WANT TO QUIT THE GAME?"},
};

TEST(PopUps, EachKindShowsItsTextsAndNoClosesWithoutOpeningAnything) {
  Scene m("MainMenu");
  ASSERT_FALSE(m.active(kQuestion)) << "starts hidden";
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.button);
    // Taken anew for each kind, because the earlier rounds have already added their own clicks.
    const int clicks = m.forwardClicks();
    m.click(std::string("Canvas/MainMenu/Side/") + k.button);
    EXPECT_TRUE(m.active(kQuestion));
    EXPECT_EQ(m.text(kQuestion + "/Card/Heading"), k.heading);
    EXPECT_EQ(m.text(kQuestion + "/Card/Description"), k.question);
    m.click(kQuestion + "/Card/No");
    EXPECT_FALSE(m.active(kQuestion));
    EXPECT_EQ(m.forwardClicks(), clicks + 2) << "the opening press and the answer both click";
    // Opened a second time to try the other way of saying no.
    m.click(std::string("Canvas/MainMenu/Side/") + k.button);
    m.key(Key::Escape);
    EXPECT_FALSE(m.active(kQuestion)) << "Escape answers no";
  }
  EXPECT_TRUE(m.fields("url", "url").empty());
  EXPECT_FALSE(m.eng->quitRequested()) << "no to exit keeps the game running";
}

TEST(PopUps, YesOpensTheKindsAddressOnceAndLeavesTheYesButtonDeadUntilTheNextQuestion) {
  Scene m("MainMenu");
  auto* pop = PopUpManager::instance.get();
  ASSERT_TRUE(pop);
  // Opening More and then, unanswered, Privacy leaves only the privacy answers.
  m.click("Canvas/MainMenu/Side/MoreGames");
  m.click("Canvas/MainMenu/Side/Privacy");
  m.click(kQuestion + "/Card/Yes");
  // Comparing the whole list also catches a leftover answer: if the first question's listener were
  // still attached, its address would appear as a second entry.
  EXPECT_EQ(m.fields("url", "url"), std::vector<std::string>{pop->privacyPolicyLink});
  EXPECT_FALSE(m.active(kQuestion));

  m.click("Canvas/MainMenu/Side/Rate");
  m.click(kQuestion + "/Card/Yes");
  EXPECT_EQ(m.fields("url", "url").back(), "appstream://io.stuntdrive.StuntDrive");
  // The panel is shown again by hand: its yes answer has no listener left.
  m.find(kQuestion)->setActive(true);
  m.click(kQuestion + "/Card/Yes");
  // The two are the privacy and rating addresses; the third press of Yes must add none.
  EXPECT_EQ(m.fields("url", "url").size(), 2u);
}

TEST(PopUps, AnAddressOtherThanTheWebOrTheStoreIsRefusedWithALogLine) {
  Scene m("MainMenu");
  // Replaced before the question is opened, so the answer uses this address.
  PopUpManager::instance->moreGamesLink = "file:///etc/passwd";
  m.click("Canvas/MainMenu/Side/MoreGames");
  m.click(kQuestion + "/Card/Yes");
  EXPECT_TRUE(m.fields("url", "url").empty());
  bool refused = false;
  // A result of 0 from find means that the log text begins with this message, not merely contains
  // it.
  for (auto& t : m.eng.logTexts("error")) refused |= t.find("refused to open the address \"file:///etc/passwd\"") == 0;
  EXPECT_TRUE(refused);
  // Covers other schemes, a leading dash, a space or line break inside the address, and a scheme
  // with nothing after it.
  for (const char* bad : {"", "javascript:alert(1)", "-x", "https://a.example/ b", "HTTP://", "http://a\nb"})
    EXPECT_FALSE(Engine::urlAllowed(bad)) << bad;
  for (const char* good : {"https://stuntdrive.example.org/privacy", "HTTP://a.example", "appstream://x.y"})
    EXPECT_TRUE(Engine::urlAllowed(good)) << good;
}

TEST(PopUps, ExitAsksForAnInterstitialAndYesQuits) {
  Scene m("MainMenu");
  m.eng.run(3);  // the advert component is ready
  m.click("Canvas/MainMenu/Side/Exit");
  bool asked = false;
  // Both parts must occur in the same event line. The request is looked for before any answer is
  // given, so opening the question alone has to cause it.
  for (auto& line : m.eng->events().linesOfType("ad"))
    asked |= line.find("\"kind\":\"interstitial\"") != std::string::npos &&
             line.find("\"placement\":0") != std::string::npos;
  EXPECT_TRUE(asked);
  EXPECT_FALSE(m.eng->quitRequested());
  m.click(kQuestion + "/Card/Yes");
  EXPECT_TRUE(m.eng->quitRequested());
  // The list must hold exactly one entry, so a second state event would fail too.
  EXPECT_EQ(m.fields("app", "state"), std::vector<std::string>{"quit"});
}

TEST(MenuSettings, TheSwitchesSurviveTheTripToALevelAndBack) {
  Scene m("MainMenu");
  m.click("Canvas/MainMenu/Side/Settings");
  ASSERT_TRUE(m.active("Canvas/Settings/Panel"));
  m.click("Canvas/Settings/Panel/Card/Music/Switch");
  EXPECT_TRUE(SettingPanel::isMusicStopped);
  EXPECT_TRUE(m.active("Canvas/Settings/Panel/Card/Music/Cross"));
  m.key(Key::Escape);
  EXPECT_FALSE(m.active("Canvas/Settings/Panel")) << "Escape closes the settings";

  MainMenuSelection::levelIndex = 0;
  m.eng->scenes().loadNow("RunnerScene");
  m.eng.run(6);
  // Looked up after the level has loaded, since this is the level's own audio source and not the
  // menu's.
  auto* music = m.find("GameManager")->getComponent<AudioSource>();
  ASSERT_TRUE(music);
  EXPECT_TRUE(music->mute) << "the level's music starts muted";
  // Pause and resume: the level's sounds come back, its music stays off.
  m.key(Key::Escape);
  ASSERT_TRUE(m.active("Canvas/PausePanel"));
  m.key(Key::Escape);
  EXPECT_FALSE(m.active("Canvas/PausePanel"));
  // Resuming must not lift the mute that came from the menu's switch.
  EXPECT_TRUE(music->mute);
}

TEST(PauseDialog, OpensSettingsAndStepsBackOutWithEscapeBeforeResuming) {
  Scene r("RunnerScene");  // level 1 of a fresh run
  r.eng.run(6);
  r.key(Key::Escape);
  ASSERT_TRUE(r.active("Canvas/PausePanel/Card"));
  // Time is stopped from here on, yet the dialog must still answer the keys and clicks below.
  EXPECT_EQ(r.eng->clock().timeScale(), 0.0f);
  // The keyboard moves to SETTINGS (third) and presses it.
  r.key(Key::Down);
  // The first entry starts out selected, so two steps down reach the third.
  r.key(Key::Down);
  r.key(Key::Return);
  EXPECT_TRUE(r.active("Canvas/Settings/Panel"));
  EXPECT_FALSE(r.active("Canvas/PausePanel/Card")) << "the settings take the card's place";
  // Adds a third layer. Each Escape below removes one: keys to settings, settings to the pause
  // card, and the card back to play.
  r.click("Canvas/Settings/Panel/Card/Keys");
  EXPECT_TRUE(r.active("Canvas/Keys"));
  r.key(Key::Escape);
  EXPECT_TRUE(r.active("Canvas/Settings/Panel")) << "Escape steps back to the settings";
  r.key(Key::Escape);
  EXPECT_TRUE(r.active("Canvas/PausePanel/Card"));
  EXPECT_EQ(r.eng->clock().timeScale(), 0.0f) << "still paused";
  r.key(Key::Escape);
  EXPECT_FALSE(r.active("Canvas/PausePanel"));
  // Time runs again only with the last Escape; the check above, one layer earlier, still finds it
  // at 0.
  EXPECT_EQ(r.eng->clock().timeScale(), 1.0f);
}

}  // namespace
}  // namespace sd
