// Any bytes as a `progress import` file: imported whole or refused whole, and
// what is imported is only what the game itself saves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "app/progress_cmd.h"
#include "engine/store/memory_store.h"
#include "game/progress/save_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sd::MemoryStore store({{"TotalCoins", int32_t{1500}}, {"UnlockPlayer0", int32_t{1}}});
  const auto before = store.entries();
  try {
    sd::storeFromJson(store, text, (size & 1) ? sd::ImportMode::Merge : sd::ImportMode::Replace);
  } catch (const std::runtime_error&) {
    if (store.entries().size() != before.size()) std::abort();  // a refusal changes nothing
    return 0;
  }
  for (const sd::StoreEntry& e : store.entries())
    if (!sd::progress::checkSaveEntry(e.key, e.value).empty()) std::abort();
  return 0;
}
