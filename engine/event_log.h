// The events stream (--events): one JSON object a line for everything worth
// checking from outside. Every line carries t (game time), rt (real time), frame
// and type; the schema is documented in app/README.md. Also the debug log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sd {

// A value already written as JSON (a list or an object), copied into the line as it is.
struct EventJson {
  std::string json;
};

using EventValue = std::variant<std::nullptr_t, bool, int64_t, double, std::string, EventJson>;

struct EventField {
  std::string_view name;
  EventValue value;
  EventField(std::string_view n, bool v) : name(n), value(v) {}
  EventField(std::string_view n, int v) : name(n), value(int64_t{v}) {}
  EventField(std::string_view n, int64_t v) : name(n), value(v) {}
  EventField(std::string_view n, uint64_t v) : name(n), value(static_cast<int64_t>(v)) {}
  EventField(std::string_view n, float v) : name(n), value(double{v}) {}
  EventField(std::string_view n, double v) : name(n), value(v) {}
  EventField(std::string_view n, const char* v) : name(n), value(std::string(v)) {}
  EventField(std::string_view n, std::string v) : name(n), value(std::move(v)) {}
  EventField(std::string_view n, std::string_view v) : name(n), value(std::string(v)) {}
  EventField(std::string_view n, EventJson v) : name(n), value(std::move(v)) {}
};

class Clock;

class EventLog {
 public:
  // Where lines go: a file (or stdout), and/or kept in memory (tests).
  // False (with a line on stderr) when the file cannot be opened for writing.
  bool openFile(const std::string& pathOrDash);
  // Flushes the file; "" when every line reached it, else the reason they did not
  // (a full disk): a run whose stream was lost must not look like a good one.
  std::string finish();
  void setRecording(bool on) { recording_ = on; }
  void setClock(const Clock* c) { clock_ = c; }
  ~EventLog();

  void emit(std::string_view type, std::initializer_list<EventField> fields);
  void emit(std::string_view type, const std::vector<EventField>& fields);
  bool enabled() const { return out_ != nullptr || recording_ || !listeners_.empty(); }

  // Debug log: info lines go to the stream only (and to stderr when verbose);
  // errors also to stderr.
  void info(std::string_view text);
  void error(std::string_view text);
  void setVerbose(bool v) { verbose_ = v; }

  // Recorded lines (when recording), each a JSON object text.
  const std::vector<std::string>& lines() const { return lines_; }
  void clearLines() { lines_.clear(); }
  // Recorded lines whose "type" is `type`.
  std::vector<std::string> linesOfType(std::string_view type) const;
  // Listener for every emitted line (type, json line).
  void addListener(std::function<void(std::string_view type, const std::string& line)> fn) {
    listeners_.push_back(std::move(fn));
  }
  void setQuietErrors(bool q) { quietErrors_ = q; }

 private:
  FILE* out_ = nullptr;
  bool ownsFile_ = false;
  int writeError_ = 0;  // errno of the first failed write
  bool recording_ = false;
  bool quietErrors_ = false;
  bool verbose_ = false;
  const Clock* clock_ = nullptr;
  std::vector<std::string> lines_;
  std::vector<std::function<void(std::string_view, const std::string&)>> listeners_;
};

// JSON string escaping for hand-written lines.
void appendJsonString(std::string& out, std::string_view s);

}  // namespace sd
