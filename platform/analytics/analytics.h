// Analytics: progression events (start / complete / fail with a text), appended
// as JSON lines to analytics.jsonl in the player's data folder and mirrored to
// the events stream as {"type":"analytics","status":...,"text":...}.
#pragma once

#include <string>
#include <string_view>

namespace sd {

enum class ProgressionStatus { Start, Complete, Fail };

class Analytics {
 public:
  // Opens the log in the engine's data folder (idempotent; a run without a data
  // folder only mirrors to the events stream).
  static void initialize();
  static void progression(ProgressionStatus status, std::string_view text);
  static const char* statusName(ProgressionStatus s);
};

}  // namespace sd
