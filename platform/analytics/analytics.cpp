/*
 * Appends each progression event to a log file as one JSON line, then emits the same status and
 * text on the events stream. The log is an engine service, so initialize() merely opens it early
 * and progression() opens it otherwise. With no live engine both return without effect; with no
 * open file only the stream gets the event.
 */
#include "platform/analytics/analytics.h"

#include <cstdio>
#include <ctime>

#include "engine/engine.h"

namespace sd {

namespace {
// The log file of the live engine, opened on first use and kept for the run.
struct AnalyticsLog {
  explicit AnalyticsLog(Engine& e) {
    if (e.dataDir().empty()) return;
    file = std::fopen((e.dataDir() / "analytics.jsonl").string().c_str(), "a");
    if (!file) logError("analytics: cannot append to " + (e.dataDir() / "analytics.jsonl").string());
  }
  ~AnalyticsLog() {
    if (file) std::fclose(file);
  }
  // A copy would close the same FILE a second time.
  AnalyticsLog(const AnalyticsLog&) = delete;
  AnalyticsLog& operator=(const AnalyticsLog&) = delete;
  FILE* file = nullptr;
};
}  // namespace

const char* Analytics::statusName(ProgressionStatus s) {
  switch (s) {
    case ProgressionStatus::Start: return "start";
    case ProgressionStatus::Complete: return "complete";
    case ProgressionStatus::Fail: return "fail";
  }
  return "?";
}

void Analytics::initialize() {
  if (Engine::current()) engine().service<AnalyticsLog>();
}

void Analytics::progression(ProgressionStatus status, std::string_view text) {
  if (!Engine::current()) return;
  AnalyticsLog& log = engine().service<AnalyticsLog>();
  if (log.file) {
    std::string line = "{\"time\":" + std::to_string(static_cast<long long>(std::time(nullptr))) +
                       ",\"status\":\"" + statusName(status) + "\",\"text\":";
    appendJsonString(line, text);
    line += "}\n";
    std::fputs(line.c_str(), log.file);
    // Flushing per event keeps lines already written if the game later crashes.
    std::fflush(log.file);
  }
  emitEvent("analytics", {{"status", statusName(status)}, {"text", text}});
}

}  // namespace sd
