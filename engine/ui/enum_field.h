// Enum fields of UI components, readable from scene files by name ("center",
// "radial") or by number.
#pragma once

#include <cstddef>
#include <iterator>

#include "engine/registry.h"

namespace sd::detail {
// The index of `v` among `names` (case-insensitive), or `v` itself when it is an
// integer in range. Throws LoadError naming the accepted values otherwise.
int readEnumValue(const Value& v, const char* const* names, size_t count);
}  // namespace sd::detail

// Declares how enum E is read: SD_UI_ENUM_FIELD(TextAlign, "left", "center", "right").
// Use at namespace sd scope, after E is complete.
#define SD_UI_ENUM_FIELD(E, ...)                                                         \
  template <>                                                                            \
  struct FieldCodec<E> {                                                                 \
    static void read(E& out, const Value& v, LoadContext&) {                             \
      static const char* const names[] = {__VA_ARGS__};                                  \
      out = static_cast<E>(::sd::detail::readEnumValue(v, names, std::size(names)));     \
    }                                                                                    \
  }
