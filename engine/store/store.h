// The player's persistent key/value store: coins, hearts, progress, ownership.
//
// Values are 32-bit integers or strings under string keys. Reads never fail: an
// absent key, or a key holding the other type, reads as the caller's default.
// Every write is durable when the call returns (a killed process loses nothing
// that was acknowledged). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sd {

using StoreValue = std::variant<int32_t, std::string>;

struct StoreEntry {
  std::string key;
  StoreValue value;
};

class Store {
 public:
  using WriteObserver = std::function<void(const std::string& key, const StoreValue& value)>;

  virtual ~Store() = default;

  // Integer under `key`; `def` when absent or when the key holds a string.
  virtual int32_t getInt(std::string_view key, int32_t def = 0) const = 0;
  // String under `key`; `def` when absent or when the key holds an integer.
  virtual std::string getString(std::string_view key, std::string_view def = {}) const = 0;
  virtual void setInt(std::string_view key, int32_t value) = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  virtual bool has(std::string_view key) const = 0;
  // Writes several entries as one: after a crash either all of them are saved or
  // none (a purchase must never take the coins without giving the item).
  virtual void setMany(const std::vector<StoreEntry>& entries) {
    Transaction t(*this);
    for (const StoreEntry& e : entries) {
      if (auto* i = std::get_if<int32_t>(&e.value))
        setInt(e.key, *i);
      else
        setString(e.key, std::get<std::string>(e.value));
    }
  }

  // Every write made while a Transaction lives is saved as one when the outermost
  // one ends: a kill in between keeps none of them. Reads see the new values at
  // once. Nests; code that pays from several places (an event and its listeners)
  // opens one around all of it.
  class Transaction {
   public:
    explicit Transaction(Store& s) : store_(s) { store_.beginTransaction(); }
    ~Transaction() { store_.endTransaction(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    Store& store_;
  };
  // Removes `key`; absent keys are ignored.
  virtual void remove(std::string_view key) = 0;
  // Every entry, sorted by key (for export and inspection).
  virtual std::vector<StoreEntry> entries() const = 0;
  // Removes every entry.
  virtual void clear() = 0;

  // Called after every successful write or remove (remove reports no value: the
  // observer is not called for removes). Used to mirror writes to the events stream.
  void setWriteObserver(WriteObserver o) { observer_ = std::move(o); }

 protected:
  virtual void beginTransaction() {}
  virtual void endTransaction() {}
  void notifyWrite(const std::string& key, const StoreValue& v) const {
    if (observer_) observer_(key, v);
  }

 private:
  WriteObserver observer_;
};

}  // namespace sd
