// The shield's table of the windows it has subclassed: an open table, looked up in a few probes
// from the window's hash, rather than window properties, which cost Wine a request to its server
// on every message. Portable, so that it is tested natively.
//
// A record is claimed, changed and freed on its window's own thread only; another thread may look
// a window up, and then reads its key whole (each key is one atomic word). A window beyond the
// table's room has no record.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace shield {

template <typename Handle, typename Record, std::size_t Size, std::size_t Probes = 8>
class WindowTable {
  static_assert(std::has_single_bit(Size) && Size >= 2 && Size <= (std::size_t{1} << 31), "a power of two");

 public:
  static constexpr std::size_t kSize = Size;
  static constexpr int kBits = std::countr_zero(Size);

  // The top kBits of a multiplicative hash; the handle's lowest bit is the same for every window.
  static std::size_t Home(Handle window) noexcept {
    const auto bits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window) >> 1);
    return static_cast<std::size_t>((bits * 2654435761u) >> (32 - kBits));
  }

  Record* Find(Handle window) noexcept {
    if (window == nullptr || window == Freed()) return nullptr;
    for (std::size_t probe = 0; probe < Probes; ++probe) {
      const std::size_t at = (Home(window) + probe) % Size;
      const Handle key = keys_[at].load(std::memory_order_acquire);
      if (key == window) return &records_[at];
      if (key == nullptr) return nullptr;
    }
    return nullptr;
  }

  // A place for the window, its record as new; none when its probes are all taken.
  Record* Claim(Handle window) noexcept {
    for (std::size_t probe = 0; probe < Probes; ++probe) {
      const std::size_t at = (Home(window) + probe) % Size;
      for (Handle free : {static_cast<Handle>(nullptr), Freed()}) {
        if (keys_[at].compare_exchange_strong(free, window, std::memory_order_acq_rel)) {
          records_[at] = Record{};
          return &records_[at];
        }
      }
    }
    return nullptr;
  }

  // Free again; a look-up walks on past it.
  void Free(Record& record) noexcept { keys_[IndexOf(record)].store(Freed(), std::memory_order_release); }

  // The record at a place and its window, for a walk over the table; none when the place is free.
  Record* At(std::size_t index, Handle& window) noexcept {
    window = keys_[index % Size].load(std::memory_order_acquire);
    return window == nullptr || window == Freed() ? nullptr : &records_[index % Size];
  }

  Handle WindowOf(const Record& record) const noexcept {
    return keys_[IndexOf(record)].load(std::memory_order_acquire);
  }
  std::size_t IndexOf(const Record& record) const noexcept { return static_cast<std::size_t>(&record - records_); }

 private:
  static Handle Freed() noexcept { return reinterpret_cast<Handle>(~std::uintptr_t{0}); }

  std::atomic<Handle> keys_[Size] = {};
  Record records_[Size] = {};
};

}  // namespace shield
