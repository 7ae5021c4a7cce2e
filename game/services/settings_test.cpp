// The music and sound switches, fitting the interface to the screen, the
// minimap's corner, and the settings file that remembers them on the desktop.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/assets.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/gfx/camera.h"
#include "engine/testing/testing.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/services/screen_adaptation.h"
#include "game/services/setting_panel.h"
#include "game/services/settings_file.h"

namespace sd {
namespace {

// Mixes the given stretch of audio and returns its largest absolute sample. It works in blocks of
// 1024 stereo frames, hence two floats per frame in the buffer, and rounds the time up to a whole
// block. Mixing advances the mixer, so a call can also serve just to let time pass.
float peak(Mixer& m, double seconds) {
  std::vector<float> buf(2 * 1024);
  float p = 0;
  for (int done = 0; done < seconds * Mixer::kSampleRate; done += 1024) {
    m.mix(buf.data(), 1024);
    for (float x : buf) p = std::max(p, std::fabs(x));
  }
  return p;
}

// The menu's settings panel with its music, a click, and the two switches.
struct Menu {
  testing::TestEngine& te;
  AudioSource* music;
  AudioSource* click;
  SettingPanel* panel;
  Toggle *musicToggle, *soundToggle;
  GameObject *musicCross, *soundCross, *panelObj;

  // Wires the panel as a scene would, with crosses and panel hidden at first. The references must
  // be set before the single frame, because the panel's start code runs in it and already uses the
  // music source. The music is played only after that.
  explicit Menu(testing::TestEngine& t) : te(t) {
    World& w = te->world();
    music = &w.create("Music").addComponent<AudioSource>();
    music->clip = Assets::get().find<AudioClip>("beep");  // the music: any clip, looping
    music->loop = true;
    click = &w.create("Click").addComponent<AudioSource>();
    click->clip = Assets::get().find<AudioClip>("beep");
    musicToggle = &w.create("MusicToggle").addComponent<Toggle>();
    soundToggle = &w.create("SoundToggle").addComponent<Toggle>();
    musicCross = &w.create("MusicCross");
    soundCross = &w.create("SoundCross");
    musicCross->setActive(false);
    soundCross->setActive(false);
    panelObj = &w.create("Panel");
    panelObj->setActive(false);
    GameObject& o = w.create("Settings");
    panel = &o.addComponent<SettingPanel>();
    panel->musicToggle = musicToggle;
    panel->soundToggle = soundToggle;
    panel->musicCross = musicCross;
    panel->soundCross = soundCross;
    panel->MainMenuAudio = music;
    panel->buttonSound = click;
    panel->settingPanelObj = panelObj;
    te.frames(1);
    music->Play();
  }
  // Changes the toggle silently and then calls the handler by hand, so the handler runs once and
  // sees the new isOn value.
  void flip(Toggle* t, void (SettingPanel::*handler)()) {
    t->setIsOnWithoutNotify(!t->isOn);
    (panel->*handler)();
  }
};

TEST(AudioSwitches, SoundOffLeavesTheMusicAudibleAndMusicOffLeavesTheSound) {
  testing::TestEngine te;
  Menu m(te);
  Mixer& mixer = te->service<Mixer>();
  EXPECT_TRUE(m.music->ignoreListenerVolume) << "the panel sets it at start";

  m.flip(m.soundToggle, &SettingPanel::onSoundToggle);
  EXPECT_EQ(AudioListener::volume(), 0.0f);
  EXPECT_TRUE(m.soundCross->activeSelf());
  EXPECT_FALSE(m.music->mute);
  EXPECT_FALSE(SettingPanel::isMusicStopped);
  // With the click stopped, whatever the mixer still puts out can only be the music.
  m.click->Stop();
  EXPECT_GT(peak(mixer, 0.2), 0.01f) << "the music plays on with the sound off";
  m.music->Stop();
  peak(mixer, 0.05);  // its fade-out
  m.click->Play();
  EXPECT_LT(peak(mixer, 0.1), 1e-4f) << "the click is silent";

  // Sound goes back on before the music goes off, so the last measurement hears the click at full
  // listener volume with only the music muted.
  m.flip(m.soundToggle, &SettingPanel::onSoundToggle);
  m.flip(m.musicToggle, &SettingPanel::onMusicToggle);
  EXPECT_EQ(AudioListener::volume(), 1.0f);
  EXPECT_TRUE(m.music->mute);
  EXPECT_TRUE(m.musicCross->activeSelf());
  EXPECT_TRUE(SettingPanel::isMusicStopped);
  m.click->Play();
  EXPECT_GT(peak(mixer, 0.1), 0.01f) << "the click is heard with the music off";
}

TEST(AudioSwitches, MusicOffInTheMenuStartsTheLevelMusicMutedAndARestartTurnsBothOn) {
  {
    // The inner block ends this engine before the fresh one is built. The music flag and the
    // listener volume are static, so they outlive a cleared world, and the checks after the block
    // show that a new engine starts with both back on.
    testing::TestEngine te;
    Menu m(te);
    m.flip(m.musicToggle, &SettingPanel::onMusicToggle);
    m.flip(m.soundToggle, &SettingPanel::onSoundToggle);
    // The level: a new scene's music under a SettingsHandler.
    te->world().clear(false);
    auto& music = te->world().create("GameManager").addComponent<AudioSource>();
    auto& handler = te->world().create("Music").addComponent<SettingsHandler>();
    // Assigned before the frame runs, since the handler mutes this source during that frame.
    handler.gamePlayMusic = &music;
    te.frames(1);
    EXPECT_TRUE(music.mute);
    EXPECT_TRUE(music.ignoreListenerVolume);
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    // Back in the menu, its panel shows both switches off.
    te->world().clear(false);
    Menu again(te);
    EXPECT_FALSE(again.musicToggle->isOn);
    EXPECT_FALSE(again.soundToggle->isOn);
    EXPECT_TRUE(again.music->mute);
  }
  testing::TestEngine fresh;  // a new run of the game
  Menu m(fresh);
  EXPECT_FALSE(SettingPanel::isMusicStopped);
  EXPECT_TRUE(m.musicToggle->isOn);
  EXPECT_TRUE(m.soundToggle->isOn);
  EXPECT_EQ(AudioListener::volume(), 1.0f);
}

TEST(ScreenResolutionHandler, MatchesWidthOrHeightByAspectRatioOnEveryScaler) {
  struct Case {
    int w, h;
    std::optional<float> match;  // nullopt: the scene's 0.5 stays
  } cases[] = {{1920, 1080, 0.8f}, {2340, 1080, 1.0f}, {2160, 1080, 1.0f}, {1600, 1000, 0.0f},
               {1500, 1000, std::nullopt}, {1024, 768, std::nullopt}, {1080, 1920, std::nullopt}};
  // The ratios are 1.78 for 0.8, 2.17 and 2.0 for 1.0, and 1.6 for 0.0, while 1.5, 1.33 and 0.56
  // leave the scaler alone. The starting 0.5 differs from each value the handler sets, so an
  // untouched scaler can be told from a changed one.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    testing::TestEngine te;
    te->setScreenSize(c.w, c.h);
    auto& shown = te->world().create("Canvas").addComponent<CanvasScaler>();
    GameObject& hidden = te->world().create("Hidden");
    auto& off = hidden.addComponent<CanvasScaler>();
    hidden.setActive(false);
    shown.matchWidthOrHeight = off.matchWidthOrHeight = 0.5f;
    // No frame is run after this line, so the handler has to do its work as it is added, and both
    // scalers must exist by then.
    te->world().create("Screen").addComponent<ScreenResolutionHandler>();
    EXPECT_FLOAT_EQ(shown.matchWidthOrHeight, c.match.value_or(0.5f));
    EXPECT_FLOAT_EQ(off.matchWidthOrHeight, c.match.value_or(0.5f)) << "inactive scalers too";
    bool logged = false;
    // Looks for one line that begins with the ratio label and contains this case's width and
    // height. The printed ratio itself is not checked, so its number format may change.
    for (auto& t : te.logTexts("info"))
      logged |= t.rfind("Aspect Ratio : ", 0) == 0 &&
                t.find(" , width : " + std::to_string(c.w) + " , height : " + std::to_string(c.h)) != std::string::npos;
    EXPECT_TRUE(logged);
  }
}

TEST(GUIManager, DrawsTheMinimapInTheUpperLeftCornerForTheCurrentScreen) {
  // The rectangle is a share of the screen: 3% of the width and 5% of the height for the corner,
  // 18% by 28% for the size. At 1280 x 720 that gives 38.4, 36, 230.4 and 201.6.
  UiRect r = GUIManager::minimapRect(1280, 720);
  EXPECT_FLOAT_EQ(r.min.x, 38.4f);
  EXPECT_FLOAT_EQ(r.min.y, 36.0f);
  EXPECT_FLOAT_EQ(r.width(), 230.4f);
  EXPECT_FLOAT_EQ(r.height(), 201.6f);

  testing::TestEngine te;
  te->world().create("MiniMap").addComponent<GUIManager>();
  te.frames(1);
  auto drawn = te->service<UiSystem>().immediateTextures();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].texture, "minimap");
  // The screen size has not been set in this test, so this equality relies on the test engine
  // starting at 1280 x 720.
  EXPECT_EQ(drawn[0].screenRect, r);
  te->setScreenSize(1920, 1080);  // the window was resized
  te.frames(1);
  drawn = te->service<UiSystem>().immediateTextures();
  ASSERT_EQ(drawn.size(), 1u);
  // The same shares at the new size: 3% of 1920 is 57.6 and 28% of 1080 is 302.4. The rectangle
  // therefore has to be worked out again after a resize, not kept from the start.
  EXPECT_FLOAT_EQ(drawn[0].screenRect.min.x, 57.6f);
  EXPECT_FLOAT_EQ(drawn[0].screenRect.height(), 302.4f);

  // It steps aside for a panel that would lie under it.
  GameObject& pause = te->world().create("PausePanel");
  te->world().findByPath("MiniMap")->getComponent<GUIManager>()->hiddenWhile = {&pause};
  te.frames(1);
  EXPECT_TRUE(te->service<UiSystem>().immediateTextures().empty());
  pause.setActive(false);
  te.frames(1);
  EXPECT_EQ(te->service<UiSystem>().immediateTextures().size(), 1u);
}

// The map's camera draws at the size the map is shown at, in its own proportions,
// and never larger than the scene made its picture, as the window changes size.
TEST(GUIManager, TheMapsCameraDrawsAtTheSizeTheMapIsShown) {
  testing::TestEngine te;
  Camera& cam = te->world().create("MiniMapCamera").addComponent<Camera>();
  cam.targetTexture = "minimap";
  cam.targetWidth = 320;
  cam.targetHeight = 280;
  te->world().create("MiniMap").addComponent<GUIManager>();
  struct Case {
    int w, h, pictureW, pictureH;
  };
  // The expected heights follow from the rounded width and the picture's 320:280 proportions. A
  // width of 230.4 becomes 230, and 230 * 280 / 320 = 201.25 gives 201, although the map is shown
  // 201.6 high. At 640 wide, 115 gives 100.6 and so 101.
  const Case cases[] = {
      {1280, 720, 230, 201},   // shown at 230 x 202
      {2560, 1440, 320, 280},  // shown larger than the scene's picture: kept at that
      {640, 360, 115, 101},
      {1280, 720, 230, 201},   // back again
  };
  // All sizes run on one camera, and their order matters. After shrinking to 115 the picture must
  // grow back to 230, so the upper limit has to be the scene's original 320 x 280 and not the
  // camera's current size.
  for (const Case& c : cases) {
    te->setScreenSize(c.w, c.h);
    te.frames(1);
    EXPECT_EQ(cam.targetWidth, c.pictureW) << c.w << "x" << c.h;
    EXPECT_EQ(cam.targetHeight, c.pictureH) << c.w << "x" << c.h;
  }
}

TEST(CursorLockHide, HidesThePointerAndKeepsItLocked) {
  testing::TestEngine te;
  te->world().create("Cursor").addComponent<CursorLockHide>();
  te.frames(1);
  EXPECT_FALSE(te->input().cursorVisible());
  // Releasing the lock by hand and running one more frame shows that the component locks the
  // pointer again, not just once at start.
  te->input().setCursorLocked(false);
  te.frames(1);
  EXPECT_TRUE(te->input().cursorLocked());
}

TEST(SettingsFile, RemembersTheSwitchesWindowAndKeysAcrossLaunches) {
  testing::TempDir dir;
  // Each call builds a new engine on the same data folder. The first one is destroyed at the end
  // of its block, so the second can learn the window size and keys only from the saved file.
  auto launch = [&] {
    EngineConfig cfg;
    cfg.dataDir = dir.path;
    return std::make_unique<Engine>(std::move(cfg));
  };
  {
    auto e = launch();
    auto& s = e->service<SettingsFile>();
    s.applyAtLaunch();
    SettingPanel::isMusicStopped = true;
    // The sound switch is saved from the listener volume, which this test leaves alone, so the
    // next launch is expected to find it at 1.
    s.rememberAudio();
    s.rememberWindow(false, 1600, 900);
    EXPECT_TRUE(s.bindKey(5, Key::N));  // nitro on N
  }
  auto e = launch();
  auto& s = e->service<SettingsFile>();
  s.applyAtLaunch();
  EXPECT_TRUE(SettingPanel::isMusicStopped);
  EXPECT_EQ(AudioListener::volume(), 1.0f);
  EXPECT_EQ(s.windowWidth.value_or(0), 1600);
  EXPECT_EQ(s.windowHeight.value_or(0), 900);
  // The fallback is the opposite of the expected value, so a missing entry fails the check as
  // surely as a wrong one. The zeros for the window size work the same way.
  EXPECT_EQ(s.fullscreen.value_or(true), false);
  EXPECT_EQ(s.keys().key(5), Key::N);
  // Game code keeps asking for the default key, LeftShift, and the input layer translates the
  // physical N into it. Rebinding therefore needs no change where keys are read.
  e->input().setPhysicalKey(Key::N, true);
  EXPECT_TRUE(e->input().getKey(Key::LeftShift)) << "the bound key presses nitro";
}

TEST(SettingsFile, ADamagedFileIsMovedAsideAndBadValuesKeepTheirDefaults) {
  testing::TempDir dir;
  auto launch = [&] {
    EngineConfig cfg;
    cfg.dataDir = dir.path;
    return std::make_unique<Engine>(std::move(cfg));
  };
  const auto file = std::filesystem::path(dir.path) / "settings.json";
  // The text stops in the middle of a word, so it cannot be parsed at all. The temporary stream
  // closes the file at the end of the statement, before the engine opens it.
  std::ofstream(file) << "{\"music\": fa";
  {
    auto e = launch();
    EXPECT_TRUE(e->service<SettingsFile>().music);
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".bad")) << "kept for the player to look at";
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  // This file parses, so each entry is judged alone: a number for music, a width of 3 and Escape
  // are refused, the unknown key is skipped, and sound and brake are still taken. It also loads
  // without a version entry.
  std::ofstream(file) << R"({"music": 0, "sound": false, "windowWidth": 3, "keys": {"nitro": "Escape", "x": "N",
                              "brake": "B"}})";
  auto e = launch();
  // The values are checked without calling applyAtLaunch, because the file is read by the time the
  // service is available.
  auto& s = e->service<SettingsFile>();
  EXPECT_TRUE(s.music) << "not a boolean";
  EXPECT_FALSE(s.sound);
  EXPECT_FALSE(s.windowWidth.has_value()) << "too small a window";
  EXPECT_EQ(s.keys().key(5), Key::LeftShift) << "Escape cannot be taken";
  EXPECT_EQ(s.keys().key(4), Key::B);
}

}  // namespace
}  // namespace sd
