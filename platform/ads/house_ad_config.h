// The settings of the desktop house adverts, read from ads.json in the player's
// data folder (a missing file means the defaults: every advert available).
//
//   {
//     "initDelay": 1.0,                      seconds of real time until ready (>= 0)
//     "banner": true,                        per kind: true / false for every placement,
//     "interstitial": {"2": false},          or an object of placement -> bool with an
//     "rewarded": {"default": false, "0": true}   optional "default" (else true)
//     "autoClose": false                     close adverts without the player (bots, demos)
//   }
//
// Every key is optional. Anything else (an unknown key, a wrong type, a negative
// delay, text that is not JSON) makes the whole file count as bad: the caller
// logs the reason and uses the defaults, so a typo never half-applies.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace sd {

// Whether an advert kind can be served, per placement.
struct AdAvailability {
  bool byDefault = true;
  std::map<int, bool> placements;
  bool at(int placement) const {
    auto it = placements.find(placement);
    return it == placements.end() ? byDefault : it->second;
  }
};

struct HouseAdConfig {
  std::optional<double> initDelay;  // unset: the component's own field
  AdAvailability banner, interstitial, rewarded;
  std::optional<bool> autoClose;    // unset: close by itself only in headless runs
};

// Parses the text of ads.json into `out`. Returns "" on success, else one line
// saying what is wrong (and leaves `out` untouched).
std::string parseHouseAdConfig(const std::string& text, HouseAdConfig& out);

}  // namespace sd
