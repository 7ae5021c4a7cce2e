// Any bytes as JSON: a value or an error, never a crash, however deep.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "engine/value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    sd::Value v = sd::parseJson(text);
    (void)v.dump();
  } catch (const std::exception&) {
  }
  return 0;
}
