/*
 * Turns the text of ads.json into settings, or into a one-line reason why it is bad. Values gather
 * in a local HouseAdConfig that starts from the defaults, and it is copied to the caller only when
 * every key has passed, so an early return leaves the caller's settings alone.
 */
#include "platform/ads/house_ad_config.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "engine/value.h"

namespace sd {

namespace {

// Placement keys are plain decimal integers ("0", "12", "-1"); nothing else.
bool parsePlacement(const std::string& key, int& out) {
  if (key.empty()) return false;
  const char* end = key.data() + key.size();
  auto [ptr, ec] = std::from_chars(key.data(), end, out);
  // from_chars stops at the first character it cannot use, so "12a" yields 12 with ptr on the "a";
  // the end test rejects it. A number too large for int is reported through ec.
  return ec == std::errc() && ptr == end;
}

std::string readAvailability(const std::string& kind, const Value& v, AdAvailability& out) {
  if (v.isBool()) {
    out.byDefault = v.asBool();
    out.placements.clear();
    return "";
  }
  if (!v.isObject()) return "\"" + kind + "\" must be true, false or an object of placements";
  // Starts with byDefault true, so {"2": false} turns off placement 2 and leaves the others on.
  AdAvailability a;
  for (auto& [key, val] : v.members()) {
    if (!val.isBool()) return "\"" + kind + "\"." + key + " must be true or false";
    if (key == "default") {
      a.byDefault = val.asBool();
      continue;
    }
    int placement = 0;
    if (!parsePlacement(key, placement))
      return "\"" + kind + "\" has a key '" + key + "' that is not a placement number";
    a.placements[placement] = val.asBool();
  }
  out = a;
  return "";
}

}  // namespace

std::string parseHouseAdConfig(const std::string& text, HouseAdConfig& out) {
  Value root;
  try {
    root = parseJson(text);
  } catch (const std::exception& e) {
    return std::string("not valid JSON: ") + e.what();
  }
  if (!root.isObject()) return "the file must hold one JSON object";
  HouseAdConfig c;
  for (auto& [key, v] : root.members()) {
    std::string err;
    if (key == "initDelay") {
      // NaN compares false with 0, so the sign test alone would let it through.
      if (!v.isNumber() || !std::isfinite(v.asNumber()) || v.asNumber() < 0)
        return "\"initDelay\" must be a number of seconds, 0 or more";
      c.initDelay = v.asNumber();
    } else if (key == "autoClose") {
      if (!v.isBool()) return "\"autoClose\" must be true or false";
      c.autoClose = v.asBool();
    } else if (key == "banner") {
      err = readAvailability(key, v, c.banner);
    } else if (key == "interstitial") {
      err = readAvailability(key, v, c.interstitial);
    } else if (key == "rewarded") {
      err = readAvailability(key, v, c.rewarded);
    } else {
      return "unknown key \"" + key + "\"";
    }
    if (!err.empty()) return err;
  }
  out = c;
  return "";
}

}  // namespace sd
