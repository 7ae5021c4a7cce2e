// The game's sounds, synthesised: a table of named recipes, each a small
// function of oscillators, noise, filters and envelopes. Nothing is loaded from
// files, and every clip comes out the same on every run (seeded noise).
//
// The audio module registers makeClip() as the AudioClip asset provider, so
// Assets::get().find<AudioClip>("beep") (or a scene field "clip": "beep") gives
// the clip, rendered once per process. Music recipes are lazy: their clips know
// their length at once and render on first play (on a worker thread when a
// device is open).
//
// Clip names: engine, beep, beep_go, click, back_click, door_open, door_close,
// squeal, splash, explosion, chime_star, chime_heart, chime_nitro, checkpoint,
// nitro_burst, die, water_ambient, coins, fanfare, music1, music2, music3,
// race_music (the races' music).
// Loopable: engine, squeal, nitro_burst, water_ambient, music1-3, race_music.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace sd::synth {

struct Recipe {
  const char* name;
  int frames;     // length at 44100 Hz
  float peak;     // the rendered clip is scaled to exactly this peak
  bool loopable;  // made to repeat without a seam
  bool lazy;      // rendered on first use rather than when the clip is made
  std::vector<float> (*render)(int frames);
};

// Every recipe, in a fixed order.
const std::vector<Recipe>& recipes();
// The recipe named `name`, or nullptr.
const Recipe* findRecipe(std::string_view name);
// A new clip from a recipe (lazy recipes give a lazy clip).
std::shared_ptr<AudioClip> makeClip(const Recipe& r);
// A new clip by recipe name, or nullptr for an unknown name.
std::shared_ptr<AudioClip> makeClip(std::string_view name);

}  // namespace sd::synth
