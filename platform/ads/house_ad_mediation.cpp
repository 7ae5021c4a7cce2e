/*
 * Draws and times the banner, interstitial and rewarded video, with all running state in one State
 * record. onCreate() claims the instance, reads the settings and builds the three adverts
 * inactive; initialize() then starts a real-time delay before requests can be served. A
 * full-screen advert passes through open(), which stops game time, then onFrame(), which refreshes
 * or ends it, and close(), which restores time and reports the outcome. onLateFrame() holds the
 * time scale at 0 in between. A component that did not get the instance never becomes live, so its
 * requests are dropped.
 */
#include "platform/ads/house_ad_mediation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace sd {

namespace {

// Real-time comparisons tolerate the rounding of summed frame times.
constexpr double kEps = 1e-6;

// Shown in this order, one per interstitial. The index wraps at the array's size, so tips can be
// added or removed as long as one remains, since buildUi() uses the first.
const char* const kTips[] = {
    "Hold nitro on the straights and let go before the ramp.",
    "Land on all four wheels: a smooth landing keeps your speed.",
    "Save points give you a free restart. Drive through every one.",
    "Stars pay coins, hearts turn into coins: collect them all.",
    "Brake before the loop, throttle out of it.",
};

// Placement of a UI node. Anchors are fractions of the parent with y running downwards: {0, 1} to
// {1, 1} is the bottom edge and {1, 0} the top-right corner. Where the anchors span the parent,
// size is added to that span, so a negative value insets the node.
struct Box {
  glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, pos{0.0f}, size{100.0f};
};

Box centered(glm::vec2 pos, glm::vec2 size) { return {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size}; }
// The anchors cover the whole parent, so a size of zero means exactly as large as the parent.
Box stretched() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }

// The active flag goes in at creation, so a hidden screen is never active while its parts are
// being added.
GameObject& node(World& w, const std::string& name, GameObject& parent, const Box& b,
                 bool active = true) {
  GameObject& o = w.create(name, &parent, active);
  auto& r = o.addComponent<RectTransform>();
  r.anchorMin = b.anchorMin;
  r.anchorMax = b.anchorMax;
  r.pivot = b.pivot;
  r.anchoredPosition = b.pos;
  r.sizeDelta = b.size;
  return o;
}

Image& image(GameObject& o, glm::vec4 color, ImageShape shape = ImageShape::Rect,
             const std::string& texture = "") {
  auto& i = o.addComponent<Image>();
  i.color = color;
  i.shape = shape;
  i.texture = texture;
  return i;
}

Text& text(GameObject& o, const std::string& s, float size, bool bold = false) {
  auto& t = o.addComponent<Text>();
  t.text = s;
  t.fontSize = size;
  t.bold = bold;
  t.hAlign = HAlign::Center;
  t.vAlign = VAlign::Middle;
  return t;
}

// The promotion's artwork: a stunt car flying over a ramp, on a sunset poster.
// Returns the car, which the "video" animates.
GameObject& buildPoster(World& w, GameObject& parent, glm::vec2 pos) {
  GameObject& poster = node(w, "Poster", parent, centered(pos, {960, 460}));
  image(poster, {0.98f, 0.55f, 0.18f, 1}, ImageShape::Rounded).cornerRadius = 28;
  image(node(w, "Sky", poster, {{0, 0}, {1, 0.55f}, {0.5f, 0.5f}, {0, 0}, {-24, -24}}),
        {0.99f, 0.78f, 0.35f, 1}, ImageShape::Rounded);
  image(node(w, "Road", poster, {{0, 1}, {1, 1}, {0.5f, 1}, {0, -24}, {-48, 70}}),
        {0.18f, 0.18f, 0.2f, 1});
  image(node(w, "Ramp", poster, {{0, 1}, {0, 1}, {0, 1}, {60, -94}, {220, 60}}),
        {0.35f, 0.3f, 0.28f, 1}, ImageShape::Rounded);
  GameObject& car = node(w, "Car", poster, centered({60, -10}, {420, 200}));
  car.transform().setLocalEulerAngles({0, 0, -8});  // nose up: it is jumping
  image(node(w, "Body", car, centered({0, 30}, {420, 100})), {0.86f, 0.1f, 0.12f, 1},
        ImageShape::Rounded);
  GameObject& cabin = node(w, "Cabin", car, centered({-30, -40}, {220, 80}));
  image(cabin, {0.76f, 0.08f, 0.1f, 1}, ImageShape::Rounded);
  image(node(w, "Window", cabin, centered({0, 6}, {180, 50})), {0.6f, 0.82f, 0.95f, 1},
        ImageShape::Rounded);
  for (float x : {-130.0f, 130.0f}) {
    GameObject& wheel = node(w, x < 0 ? "WheelBack" : "WheelFront", car, centered({x, 80}, {110, 110}));
    image(wheel, {0.1f, 0.1f, 0.1f, 1}, ImageShape::Circle);
    image(node(w, "Hub", wheel, centered({0, 0}, {48, 48})), {0.7f, 0.7f, 0.72f, 1}, ImageShape::Circle);
  }
  // Three streaks behind the car, each 20 to the right of and 40 below the last: (-330, -40),
  // (-310, 0), (-290, 40).
  for (int i = 0; i < 3; ++i)
    image(node(w, "Speed" + std::to_string(i), poster,
               centered({-330.0f + 20.0f * static_cast<float>(i), -40.0f + 40.0f * static_cast<float>(i)},
                        {150, 10})),
          {1, 1, 1, 0.8f}, ImageShape::Rounded);
  return car;
}

}  // namespace

double HouseAdMediation::now() const { return engine().clock().realTime(); }

void HouseAdMediation::onCreate() {
  claimInstance();
  if (!isInstance()) return;  // a second one stays out of the way
  // Every availability test checks this flag, so it is set only once the instance is held.
  state_->live = true;
  loadConfig();
  buildUi();
}

void HouseAdMediation::loadConfig() {
  namespace fs = std::filesystem;
  fs::path path(configFile);
  if (configFile.empty()) return;
  // A relative name is looked up in the data folder, and without such a folder the defaults stand.
  // An absolute path is used as it is.
  if (path.is_relative()) {
    if (engine().dataDir().empty()) return;
    path = engine().dataDir() / path;
  }
  std::error_code ec;
  // With the error code, a failed check returns false instead of throwing, and so counts as no
  // file.
  if (!fs::exists(path, ec)) return;  // no file: the defaults, nothing to report
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  // The stream tests false when the file could not be opened; otherwise the parser supplies the
  // reason, or an empty string for success.
  std::string err = in ? parseHouseAdConfig(buf.str(), state_->config) : "cannot be read";
  if (!err.empty()) {
    state_->config = HouseAdConfig{};
    logError("adverts: " + path.string() + ": " + err + "; using the defaults");
  }
}

void HouseAdMediation::buildUi() {
  World& w = world();
  GameObject& canvasObj = w.create("AdCanvas", &gameObject());
  auto& canvas = canvasObj.addComponent<Canvas>();
  canvas.sortOrder = canvasOrder;
  auto& scaler = canvasObj.addComponent<CanvasScaler>();
  // Positions and sizes below are in units of a 1920 x 1080 screen; 0.5 weighs width and height
  // equally when the window has another shape.
  scaler.referenceResolution = {1920, 1080};
  scaler.matchWidthOrHeight = 0.5f;

  // Banner: a strip along the bottom edge. It lets presses through, so the
  // driving controls beneath it keep working.
  GameObject& banner = node(w, "Banner", canvasObj, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 96}}, false);
  image(banner, {0.08f, 0.1f, 0.2f, 0.94f}).raycastTarget = false;
  text(node(w, "Label", banner, stretched()), "STUNTDRIVE PRO  -  new stunt cars every week!", 36,
       true);
  state_->banner = &banner;

  // The button listeners hold this reference rather than a bare pointer, so a press that arrives
  // after the component has gone does nothing.
  Ref<HouseAdMediation> self(this);
  // Builds a close button for either screen. Both lead to closeAdvert(), which applies the rule of
  // whichever advert is up. The button and label are returned because the interstitial changes
  // them as it counts down; the rewarded screen's skip button stays the same, so its result is
  // dropped.
  auto makeClose = [&](GameObject& screen, const Box& b, const std::string& label, float size,
                       ImageShape shape) -> std::pair<Button*, Text*> {
    GameObject& o = node(w, "Close", screen, b);
    image(o, {0.95f, 0.95f, 0.95f, 1}, shape);
    auto& button = o.addComponent<Button>();
    button.addListener([self] {
      if (self) self->closeAdvert();
    });
    Text& t = text(node(w, "Label", o, stretched()), label, size, true);
    t.color = {0.1f, 0.1f, 0.12f, 1};
    t.shadow = false;
    return {&button, &t};
  };

  // Interstitial: the poster, a tip and the close button in the top-right corner.
  GameObject& inter = node(w, "Interstitial", canvasObj, stretched(), false);
  image(inter, {0.04f, 0.05f, 0.09f, 1});  // blocks every press behind it
  text(node(w, "Title", inter, centered({0, -420}, {1400, 110})), "STUNTDRIVE PRO TIPS", 76, true);
  buildPoster(w, inter, {0, -40});
  Text& tip = text(node(w, "Tip", inter, centered({0, 300}, {1300, 120})), kTips[0], 40);
  GameObject& ad = node(w, "AdLabel", inter, {{0, 0}, {0, 0}, {0, 0}, {24, 20}, {200, 40}});
  text(ad, "Advert", 26).hAlign = HAlign::Left;
  // The "3" is overwritten by refreshUi() as soon as the advert opens, with the seconds taken from
  // interstitialCloseDelay.
  auto [interClose, interLabel] = makeClose(
      inter, {{1, 0}, {1, 0}, {1, 0}, {-30, 30}, {96, 96}}, "3", 44, ImageShape::Circle);
  state_->interstitial = &inter;
  state_->interClose = interClose;
  state_->interCloseLabel = interLabel;
  state_->interTip = &tip;

  // Rewarded video: the poster with a countdown, a progress bar and a skip button.
  GameObject& rew = node(w, "Rewarded", canvasObj, stretched(), false);
  image(rew, {0.03f, 0.03f, 0.06f, 1});
  text(node(w, "Title", rew, centered({0, -420}, {1400, 110})), "STUNTDRIVE PRO", 76, true);
  state_->rewardCar = &buildPoster(w, rew, {0, -60});
  Text& countdown =
      text(node(w, "Countdown", rew, centered({0, 250}, {1000, 80})), "Reward in 10 s", 48, true);
  GameObject& bar = node(w, "ProgressBar", rew, centered({0, 330}, {960, 24}));
  image(bar, {0.25f, 0.25f, 0.3f, 1}, ImageShape::Rounded).cornerRadius = 12;
  Image& fill = image(node(w, "Fill", bar, stretched()), {0.3f, 0.85f, 0.35f, 1}, ImageShape::Rounded);
  fill.cornerRadius = 12;
  fill.fillMethod = FillMethod::Horizontal;
  fill.fillAmount = 0;
  makeClose(rew, {{1, 1}, {1, 1}, {1, 1}, {-30, -30}, {360, 80}}, "Skip (no reward)", 32,
            ImageShape::Rounded);
  state_->rewarded = &rew;
  state_->rewardCountdown = &countdown;
  state_->rewardProgress = &fill;
}

// --- requests -----------------------------------------------------------------

void HouseAdMediation::initialize(bool userConsent) {
  // Emitted before the guard, so repeated calls still appear in the stream although only the first
  // one starts the timer.
  emitEvent("ad", {{"kind", "init"}, {"consent", userConsent}});
  State& s = state_.value;
  if (!s.live || s.initializing || s.initialized) return;
  s.initializing = true;
  // The delay from ads.json wins over the component's own field.
  invokeReal(&HouseAdMediation::finishInitialization, config().initDelay.value_or(initDelay));
}

void HouseAdMediation::finishInitialization() {
  State& s = state_.value;
  s.initializing = false;
  // Set before the event is raised, so a listener can show an advert straight away.
  s.initialized = true;
  emitEvent("ad", {{"kind", "ready"}});
  onInitializationSuccess.raise();
}

void HouseAdMediation::showBanner(int placement, BannerView& view) {
  State& s = state_.value;
  bool shown = s.live && s.initialized && s.config.banner.at(placement);
  if (shown) {
    // A view gets its id on first use and keeps it. Ids start at 1 because 0 marks a view that has
    // none.
    if (view.id == 0) view.id = s.nextViewId++;
    // The strip belongs to the latest view. If view 1 shows a banner and then view 2 does, hiding
    // view 1 is logged with shown false and the strip stays.
    s.bannerViewId = view.id;
    s.bannerPlacement = placement;
    s.bannerVisible = true;
    if (GameObject* b = s.banner.get()) b->setActive(true);
  }
  emitRequest("banner", placement, shown);
}

void HouseAdMediation::hideBanner(BannerView& view) {
  State& s = state_.value;
  bool hidden = s.bannerVisible && view.id != 0 && view.id == s.bannerViewId;
  // Must come before the reset below, which clears the placement being reported.
  emitRequest("hide_banner", hidden ? s.bannerPlacement : -1, hidden);
  if (!hidden) return;
  s.bannerVisible = false;
  s.bannerPlacement = -1;
  if (GameObject* b = s.banner.get()) b->setActive(false);
}

bool HouseAdMediation::isInterstitialAvailable(int placement) {
  const State& s = state_.value;
  // fullScreenFree() covers both formats, so an interstitial also makes rewarded videos
  // unavailable while it is up, and the other way round.
  return s.live && s.initialized && fullScreenFree() && s.config.interstitial.at(placement);
}

void HouseAdMediation::showInterstitial(int placement) {
  // Decided once, before anything changes: the request line goes out first, and open() would make
  // the same question answer false.
  bool shown = isInterstitialAvailable(placement);
  emitRequest("interstitial", placement, shown);
  if (shown) open(Showing::Interstitial, placement);
}

bool HouseAdMediation::isRewardedVideoAvailable(int placement) {
  const State& s = state_.value;
  return s.live && s.initialized && fullScreenFree() && s.config.rewarded.at(placement);
}

void HouseAdMediation::loadRewardedVideo(int placement) {
  // House videos are part of the game: nothing to fetch.
  emitRequest("rewarded_load", placement);
}

void HouseAdMediation::showRewardedVideo(int placement) {
  bool shown = isRewardedVideoAvailable(placement);
  emitRequest("rewarded", placement, shown);
  if (shown) open(Showing::Rewarded, placement);
}

// --- the full-screen advert -----------------------------------------------------

void HouseAdMediation::open(Showing kind, int placement) {
  State& s = state_.value;
  s.showing = kind;
  s.placement = placement;
  s.shownAt = now();
  // Read before the scale is set to 0, or the value to come back to would be lost.
  s.savedTimeScale = engine().clock().timeScale();
  engine().setTimeScale(0);
  if (kind == Showing::Interstitial) {
    if (Text* t = s.interTip.get()) t->setText(kTips[s.tipIndex]);
    // With five tips, index 4 is followed by (4 + 1) % 5 = 0.
    s.tipIndex = (s.tipIndex + 1) % static_cast<int>(std::size(kTips));
  }
  if (GameObject* screen = (kind == Showing::Interstitial ? s.interstitial : s.rewarded).get())
    screen->setActive(true);
  // Fills in the countdown at once, so the screen does not show the previous advert's last state
  // until the next frame.
  refreshUi();
}

// The one way a full-screen advert ends, whether skipped, timed out or hidden with its object.
// Only completed = true leads to the reward event.
void HouseAdMediation::close(bool completed) {
  State& s = state_.value;
  Showing was = s.showing;
  if (was == Showing::None) return;
  // Cleared before anything else, so a nested call returns at the check above and a listener of
  // the completed event may open the next advert.
  s.showing = Showing::None;
  if (GameObject* screen = (was == Showing::Interstitial ? s.interstitial : s.rewarded).get())
    screen->setActive(false);
  engine().setTimeScale(s.savedTimeScale);
  emitEvent("ad", {{"kind", "closed"},
                   {"placement", s.placement},
                   {"advert", was == Showing::Interstitial ? "interstitial" : "rewarded"},
                   {"completed", completed}});
  if (completed) {
    // Raised after the game's time runs again: rewards move the game on.
    emitRequest("rewarded_completed", s.placement);
    onRewardedVideoCompleted.raise();
  }
}

void HouseAdMediation::closeAdvert() {
  // The button's own state is not enough here, because this method is also registered by name and
  // can be called without a press.
  if (state_->showing == Showing::None || !closeEnabled()) return;
  close(false);
}

double HouseAdMediation::shownFor() const {
  return state_->showing == Showing::None ? 0.0 : now() - state_->shownAt;
}

bool HouseAdMediation::closeEnabled() const {
  switch (state_->showing) {
    // The tolerance lets 2.9999999 s count as the full 3 s.
    case Showing::Interstitial: return shownFor() >= interstitialCloseDelay - kEps;
    case Showing::Rewarded: return true;
    case Showing::None: return false;
  }
  return false;
}

int HouseAdMediation::secondsLeft() const {
  double left = 0;
  if (state_->showing == Showing::Interstitial) left = interstitialCloseDelay - shownFor();
  if (state_->showing == Showing::Rewarded) left = rewardedLength - shownFor();
  // Rounds up, so with a delay of 3 s the label reads 3 at 0.4 s (2.6 left) and 1 at 2.2 s (0.8
  // left). Subtracting the tolerance makes it reach 0 at the moment closeEnabled() turns true, and
  // max() keeps it at 0 afterwards.
  return std::max(0, static_cast<int>(std::ceil(left - kEps)));
}

// A value in ads.json decides in either direction; without one, adverts close by themselves only
// when the run is headless and the field allows it. onFrame() asks this for interstitials alone,
// as a rewarded video ends by its own length.
bool HouseAdMediation::autoClosing() const {
  return state_->config.autoClose.value_or(headlessAutoClose && engine().headless());
}

void HouseAdMediation::refreshUi() {
  State& s = state_.value;
  if (s.showing == Showing::Interstitial) {
    bool usable = closeEnabled();
    if (Button* b = s.interClose.get()) b->setInteractable(usable);
    if (Text* t = s.interCloseLabel.get()) t->setText(usable ? "X" : std::to_string(secondsLeft()));
  } else if (s.showing == Showing::Rewarded) {
    if (Text* t = s.rewardCountdown.get())
      t->setText("Reward in " + std::to_string(secondsLeft()) + " s");
    if (Image* i = s.rewardProgress.get())
      i->setFillAmount(rewardedLength > 0 ? static_cast<float>(shownFor() / rewardedLength) : 1.0f);
    if (GameObject* car = s.rewardCar.get()) {
      // The "video": the car bounces along its jump.
      float t = static_cast<float>(shownFor());
      // abs() folds the sine into hops: y goes from 0 to -12 and back about every 1.26 s (pi /
      // 2.5). The tilt uses the plain sine and swings between -13 and -3 degrees.
      car->transform().setLocalPosition({0, -12 * std::abs(std::sin(t * 2.5f)), 0});
      car->transform().setLocalEulerAngles({0, 0, -8 + 5 * std::sin(t * 2.5f)});
    }
  }
}

void HouseAdMediation::onFrame() {
  State& s = state_.value;
  if (s.showing == Showing::None) return;
  // A video that has run its length closes as completed here, which is the only place that passes
  // true.
  if (s.showing == Showing::Rewarded && shownFor() >= rewardedLength - kEps) {
    close(true);
    // close() may have run listeners that opened another advert; open() has already refreshed that
    // one, so there is nothing left to draw.
    return;
  }
  if (s.showing == Showing::Interstitial && autoClosing() && closeEnabled()) {
    close(false);
    return;
  }
  refreshUi();
}

// Runs after onFrame() to catch a scale set during the frame. If 0.5 was saved and a scene sets 1,
// then 1 becomes the saved value and the clock goes back to 0.
void HouseAdMediation::onLateFrame() {
  State& s = state_.value;
  if (s.showing == Showing::None) return;
  float scale = engine().clock().timeScale();
  if (scale != 0.0f) {
    // Someone set the time scale under the advert: that is the value to come
    // back to, and the game stays stopped until the advert goes.
    s.savedTimeScale = scale;
    engine().setTimeScale(0);
  }
}

void HouseAdMediation::onDisable() {
  // Hidden with its object: the advert goes (unwatched) and the game runs again.
  if (Engine::current() && state_->showing != Showing::None) close(false);
}

void HouseAdMediation::onDestroy() {
  // Does nothing if onDisable() has already closed the advert, since showing is None by then.
  if (Engine::current() && state_->showing != Showing::None) close(false);
  releaseInstance();
}

// Makes the timings, settings file and canvas order available as named fields, and closeAdvert as
// a method callable by name. The strings are the names that data and scripts use, so renaming a
// member here means keeping its string or updating those users.
SD_COMPONENT(HouseAdMediation) {
  t.field("initDelay", &HouseAdMediation::initDelay);
  t.field("interstitialCloseDelay", &HouseAdMediation::interstitialCloseDelay);
  t.field("rewardedLength", &HouseAdMediation::rewardedLength);
  t.field("headlessAutoClose", &HouseAdMediation::headlessAutoClose);
  t.field("configFile", &HouseAdMediation::configFile);
  t.field("canvasOrder", &HouseAdMediation::canvasOrder);
  t.method("closeAdvert", &HouseAdMediation::closeAdvert);
}

}  // namespace sd
