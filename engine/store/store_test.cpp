// Behaviour every Store must share: defaults, type mismatch, overwrite, remove,
// listing and the write observer. Run over the in-memory and the SQLite store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>

#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"

namespace sd {
namespace {

namespace fs = std::filesystem;

struct MemoryMaker {
  std::unique_ptr<Store> make() { return std::make_unique<MemoryStore>(); }
};

struct SqliteMaker {
  fs::path dir;
  std::unique_ptr<Store> make() {
    std::string pattern = (fs::temp_directory_path() / "sd_store_XXXXXX").string();
    dir = mkdtemp(pattern.data());
    std::string error;
    auto s = SqliteStore::open(dir / "progress.db", &error);
    EXPECT_EQ(error, "");
    return s;
  }
  ~SqliteMaker() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

template <typename Maker>
class StoreContract : public ::testing::Test {
 protected:
  void SetUp() override {
    store = maker.make();
    ASSERT_NE(store, nullptr);
  }
  void TearDown() override { store.reset(); }  // before the maker removes the folder
  Maker maker;
  std::unique_ptr<Store> store;
};

using Makers = ::testing::Types<MemoryMaker, SqliteMaker>;
TYPED_TEST_SUITE(StoreContract, Makers);

TYPED_TEST(StoreContract, AbsentAndMismatchedKeysReadAsTheDefault) {
  Store& s = *this->store;
  s.setInt("Coins", 1500);
  s.setString("Vehicle", "Firebrand");

  struct Case {
    const char* key;
    int32_t intDefault;
    int32_t intRead;
    const char* stringDefault;
    std::string stringRead;
  };
  const Case cases[] = {
      {"Missing", 0, 0, "", ""},
      {"Missing", 1, 1, "x", "x"},
      {"Coins", 7, 1500, "x", "x"},         // an int read as a string
      {"Vehicle", 7, 7, "x", "Firebrand"},  // a string read as an int
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.getInt(c.key, c.intDefault), c.intRead);
    EXPECT_EQ(s.getString(c.key, c.stringDefault), c.stringRead);
  }
  EXPECT_EQ(s.getInt("Missing"), 0);
  EXPECT_EQ(s.getString("Missing"), "");
  EXPECT_TRUE(s.has("Coins"));
  EXPECT_FALSE(s.has("Missing"));
}

TYPED_TEST(StoreContract, WritesOverwriteRemoveAndList) {
  Store& s = *this->store;
  std::vector<std::string> observed;
  s.setWriteObserver([&](const std::string& key, const StoreValue& v) {
    observed.push_back(key + "=" +
                       (std::holds_alternative<int32_t>(v) ? std::to_string(std::get<int32_t>(v))
                                                           : "'" + std::get<std::string>(v) + "'"));
  });

  s.setInt("b", std::numeric_limits<int32_t>::min());
  s.setInt("a", std::numeric_limits<int32_t>::max());
  s.setInt("c", 1);
  s.setString("c", "now text");  // the type follows the last write
  s.setString("d", std::string_view("nul\0inside", 10));
  s.remove("a");
  s.remove("never there");

  EXPECT_EQ(s.getInt("c", -1), -1);
  EXPECT_EQ(s.getString("d"), std::string("nul\0inside", 10));
  auto all = s.entries();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].key, "b");
  EXPECT_EQ(all[0].value, StoreValue(std::numeric_limits<int32_t>::min()));
  EXPECT_EQ(all[1].key, "c");
  EXPECT_EQ(all[1].value, StoreValue(std::string("now text")));
  EXPECT_EQ(all[2].key, "d");
  EXPECT_EQ(observed,
            (std::vector<std::string>{"b=-2147483648", "a=2147483647", "c=1", "c='now text'",
                                      "d='" + std::string("nul\0inside", 10) + "'"}));

  s.clear();
  EXPECT_TRUE(s.entries().empty());
  EXPECT_FALSE(s.has("b"));
}

}  // namespace
}  // namespace sd
