// Which selected cases belong to one shard of a run spread over several
// processes or machines. A case's shard depends on its name alone, so that
// adding or removing a case moves no other.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/slices.h"
#include "plan/selection.h"

namespace kiv::harness::detail {

// FNV-1a, 64 bits: offset basis 0xCBF29CE484222325, prime 0x100000001B3,
// over the bytes of `name`.
constexpr std::uint64_t name_hash(std::string_view name) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (const char character : name) {
    hash ^= static_cast<unsigned char>(character);
    hash *= 0x100000001B3u;
  }
  return hash;
}

constexpr bool in_shard(std::string_view name, Shard shard) {
  return name_hash(name) % shard.total == shard.index;
}

// Keeps the planned cases of `shard`, in their order; the others count as
// filtered out.
void keep_shard(Plan& plan, Shard shard);

}  // namespace kiv::harness::detail
