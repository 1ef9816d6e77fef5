// Positions of a 1-based table by key, for the tables a run searches
// thousands of times: open addressing over twice the table's size, and a
// chain through the positions that hold the same key (a damaged state may
// hold a key twice).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dos/table.h"
#include "linkstat/state.h"

namespace linkstat {

class KeyIndex {
 public:
  static constexpr std::size_t kPositions = kStateTableSize;

  KeyIndex() { heads_.fill(0); }
  // The position added last with the key, or 0.
  int First(std::int32_t key) const { return heads_[Slot(key)]; }
  // The position added with the key before this one, or 0.
  int Next(int position) const { return next_(position); }
  bool Contains(std::int32_t key) const { return First(key) != 0; }
  // position: 1..kPositions.
  void Add(std::int32_t key, int position) {
    const std::size_t slot = Slot(key);
    keys_[slot] = key;
    next_(position) = heads_[slot];
    heads_[slot] = static_cast<std::int16_t>(position);
  }

 private:
  static constexpr std::size_t kSlots = 2048;
  static_assert(kSlots >= 2 * kPositions);
  // The slot of the key, or the empty one where it would go.
  std::size_t Slot(std::int32_t key) const {
    std::size_t slot = (static_cast<std::uint32_t>(key) * 2654435761u) >> 21;
    while (heads_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) % kSlots;
    return slot;
  }
  std::array<std::int32_t, kSlots> keys_{};
  std::array<std::int16_t, kSlots> heads_;  // 0: empty
  dos::FixedTable<std::int16_t, kPositions> next_{"KeyIndex", 0};
};

}  // namespace linkstat
