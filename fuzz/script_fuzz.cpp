// Any bytes as a --script file: actions or a ScriptError naming the line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    for (const sd::ScriptAction& a : sd::parseScript(text, "fuzz.script")) {
      // What the runner relies on: every time it will wait for is a real one.
      if (!std::isfinite(a.at) || a.at < 0) std::abort();
      if (a.arg && a.arg->isNumber() && !std::isfinite(a.arg->asNumber())) std::abort();
    }
  } catch (const sd::ScriptError&) {
  }
  return 0;
}
