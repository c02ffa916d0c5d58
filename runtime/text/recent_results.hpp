#pragma once
// The last few results of a pure function of a text, for hot paths that see
// the same few texts call after call (a page's origin and the app's address,
// read on every call). Not shared between threads: keep one per thread.
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace veloro::runtime {

template <class Value, size_t Size = 4>
class RecentResults {
 public:
  // The result for `key`, computed by `compute(key)` when not among the last ones.
  template <class Compute>
  std::shared_ptr<const Value> get(std::string_view key, Compute&& compute) {
    for (const Entry& entry : entries_) {
      if (entry.value && entry.key == key) return entry.value;
    }
    auto value = std::make_shared<const Value>(compute(key));
    Entry& slot = entries_[next_];
    next_ = (next_ + 1) % Size;
    slot.key.assign(key);
    slot.value = value;
    return value;
  }

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<const Value> value;
  };
  std::array<Entry, Size> entries_{};
  size_t next_ = 0;
};

}  // namespace veloro::runtime
