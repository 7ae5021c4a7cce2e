/*
 * Turns each event into one line of JSON and hands the same text to up to three places: the output
 * stream, the recorded lines and the listeners. The debug log goes through the same path, as
 * events of type "log". Writing goes on after a failed write, but the first error is kept until
 * finish() reports it or openFile() resets it.
 */
#include "engine/event_log.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "engine/clock.h"

namespace sd {

void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  // The loop variable must be unsigned: as signed chars, UTF-8 bytes from 0x80 up would count as
  // below 0x20 and be escaped instead of copied unchanged.
  for (unsigned char ch : s) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (ch < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  out += '"';
}

namespace {
// JSON has no NaN or infinity, so those become null. Whole numbers below 1e15 are written in full,
// others with six significant digits: 123.4568 comes out as 123.457.
void appendNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[32];
  if (v == std::floor(v) && std::abs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.6g", v);
  out += buf;
}

void appendValue(std::string& out, const EventValue& v) {
  if (std::holds_alternative<std::nullptr_t>(v))
    out += "null";
  else if (auto* b = std::get_if<bool>(&v))
    out += *b ? "true" : "false";
  else if (auto* i = std::get_if<int64_t>(&v))
    out += std::to_string(*i);
  else if (auto* d = std::get_if<double>(&v))
    appendNumber(out, *d);
  else if (auto* j = std::get_if<EventJson>(&v))
    out += j->json.empty() ? "null" : j->json;
  else
    appendJsonString(out, std::get<std::string>(v));
}
}  // namespace

// Any file opened earlier is closed first and its write error forgotten. An empty path just turns
// the output off and counts as success; stdout is used but not owned, so it is never closed here.
bool EventLog::openFile(const std::string& path) {
  if (ownsFile_ && out_) std::fclose(out_);
  ownsFile_ = false;
  out_ = nullptr;
  writeError_ = 0;
  if (path.empty()) return true;
  if (path == "-") {
    out_ = stdout;
    return true;
  }
  out_ = std::fopen(path.c_str(), "w");
  ownsFile_ = out_ != nullptr;
  if (!out_) {
    std::fprintf(stderr, "stuntdrive: cannot write events to %s (%s)\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

// Files are buffered, so a full disk may show up only in this flush. Call it before destruction,
// because the destructor ignores the result of fclose.
std::string EventLog::finish() {
  if (out_ && std::fflush(out_) != 0 && writeError_ == 0) writeError_ = errno ? errno : EIO;
  return writeError_ ? std::strerror(writeError_) : "";
}

EventLog::~EventLog() {
  if (ownsFile_ && out_) std::fclose(out_);
}

void EventLog::emit(std::string_view type, std::initializer_list<EventField> fields) {
  if (!enabled()) return;
  emit(type, std::vector<EventField>(fields));
}

void EventLog::emit(std::string_view type, const std::vector<EventField>& fields) {
  if (!enabled()) return;
  std::string line = "{\"t\":";
  appendNumber(line, clock_ ? std::round(clock_->time() * 1e4) / 1e4 : 0.0);
  line += ",\"rt\":";
  appendNumber(line, clock_ ? std::round(clock_->realTime() * 1e4) / 1e4 : 0.0);
  line += ",\"frame\":";
  line += std::to_string(clock_ ? clock_->frameCount() : 0);
  line += ",\"type\":";
  appendJsonString(line, type);
  for (const EventField& f : fields) {
    line += ',';
    appendJsonString(line, f.name);
    line += ':';
    appendValue(line, f.value);
  }
  line += '}';
  if (out_) {
    line += '\n';
    // Only stdout is flushed after each line; a file waits for its buffer to fill, finish() or
    // closing.
    const bool ok = std::fputs(line.c_str(), out_) >= 0 && (out_ != stdout || std::fflush(out_) == 0);
    if (!ok && writeError_ == 0) writeError_ = errno ? errno : EIO;
    // The newline belongs to the stream alone: recorded lines and listeners get the bare object.
    line.pop_back();
  }
  if (recording_) lines_.push_back(line);
  // Listeners run while this loop walks the vector, so one must not call addListener from here.
  for (auto& l : listeners_) l(type, line);
}

void EventLog::info(std::string_view text) {
  if (verbose_) std::fprintf(stderr, "stuntdrive: %.*s\n", static_cast<int>(text.size()), text.data());
  emit("log", {{"level", "info"}, {"text", text}});
}

void EventLog::error(std::string_view text) {
  if (!quietErrors_)
    std::fprintf(stderr, "stuntdrive: %.*s\n", static_cast<int>(text.size()), text.data());
  emit("log", {{"level", "error"}, {"text", text}});
}

std::vector<std::string> EventLog::linesOfType(std::string_view type) const {
  // The needle includes the closing quote, so "app" does not match a type such as "apple".
  std::string needle = "\"type\":";
  appendJsonString(needle, type);
  std::vector<std::string> out;
  for (auto& l : lines_)
    if (l.find(needle) != std::string::npos) out.push_back(l);
  return out;
}

}  // namespace sd
