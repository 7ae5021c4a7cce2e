// `stuntdrive --make-par-times FILE`: drives every level of RunnerScene with the
// autopilot and writes the par times the medals are measured against. Run it
// (make par-times) whenever levels change, and commit the file.
#pragma once

namespace sd {

struct Options;

// Returns the exit code: 0 when every level was finished and the file written.
int runParTimesCommand(const Options& o);

}  // namespace sd
