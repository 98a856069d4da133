// A check value over what a child hands over through shared memory: a
// keyed hash, so that a record that a case's process overwrote (with
// random bytes, zeros, small numbers or a copy of another record) reads as
// broken rather than as a result. The key is each process's own; not
// secret from a case that goes looking for it, which is not the fault this
// guards against.
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv::harness::detail {

class Seal {
 public:
  explicit Seal(std::uint64_t key) : state_(mix(key ^ 0x243f6a8885a308d3u)) {}

  void add(std::uint64_t word) { state_ = mix(state_ ^ word); }
  // Its size too, so that where one text ends and the next begins counts.
  void add(std::string_view bytes);
  std::uint64_t value() const { return mix(state_ ^ 0x13198a2e03707344u); }

 private:
  static std::uint64_t mix(std::uint64_t value);

  std::uint64_t state_;
};

// A key for the next child: different from the last one in this process,
// and from one a child of an earlier run left in reused memory.
std::uint64_t fresh_seal_key();

}  // namespace kiv::harness::detail
