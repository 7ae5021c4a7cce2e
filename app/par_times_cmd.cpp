/*
 * Runs one autopilot trial per level, in index order, and derives the gold, silver and bronze
 * times from each finishing time. An unfinished level does not stop the loop, so a single run
 * reports all the failures, but one such level is enough to keep the output file from being
 * written.
 */
#include "app/par_times_cmd.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "app/options.h"
#include "game/runs/level_trial.h"
#include "game/runs/run_records.h"

namespace sd {

int runParTimesCommand(const Options& o) {
  const runs::LevelFacts levels = runs::runnerLevels();
  if (levels.count == 0) {
    std::fprintf(stderr, "stuntdrive: RunnerScene has no levels\n");
    return 1;
  }
  std::vector<runs::ParTime> pars;
  int unfinished = 0;
  for (int i = 0; i < levels.count; ++i) {
    runs::TrialOptions t;
    t.level = i;
    t.seed = o.seed;
    const runs::TrialResult r = runs::runTrial(t);
    if (!r.finished) {
      std::fprintf(stderr, "stuntdrive: level %d (button %d): the autopilot did not finish: %s\n",
                   i, i + 1, r.failure.c_str());
      ++unfinished;
      // The empty entry keeps `pars[i]` in step with level `i`; it never reaches the file, because
      // `unfinished` ends the command first.
      pars.push_back({});
      continue;
    }
    pars.push_back(runs::parFromAutopilot(r.seconds));
    std::printf("level %2d: autopilot %7.3f s  gold %6.1f  silver %6.1f  bronze %6.1f\n", i,
                r.seconds, pars.back().gold, pars.back().silver, pars.back().bronze);
  }
  if (unfinished) {
    std::fprintf(stderr, "stuntdrive: %d level(s) not finished; %s not written\n", unfinished,
                 o.makeParTimes.c_str());
    return 1;
  }
  const std::string tmp = o.makeParTimes + ".tmp";
  {
    // The enclosing block closes the stream before the rename below moves the file into place.
    std::ofstream out(tmp, std::ios::trunc);
    out << runs::ParTimes::toJson(pars);
    if (!out) {
      std::fprintf(stderr, "stuntdrive: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), o.makeParTimes.c_str()) != 0) {
    std::fprintf(stderr, "stuntdrive: cannot write %s\n", o.makeParTimes.c_str());
    return 1;
  }
  std::printf("wrote the par times of %d levels to %s\n", levels.count, o.makeParTimes.c_str());
  return 0;
}

}  // namespace sd
