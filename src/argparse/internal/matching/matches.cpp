// Reading parse matches: every read takes the value out.
#include "kiv/argparse/matches.h"
#include "concat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "declare/defects.h"
#include "matching/match_entry.h"

namespace kiv::argparse {
namespace {

using detail::MatchEntry;

// The kind whose values take_one<T> hands out as T.
template <class T>
constexpr const ValueKind& kKindOf = kinds::Text;
template <>
constexpr const ValueKind& kKindOf<std::uint64_t> = kinds::U64;
template <>
constexpr const ValueKind& kKindOf<std::uint32_t> = kinds::U32;
template <>
constexpr const ValueKind& kKindOf<std::filesystem::path> = kinds::Path;
template <>
constexpr const ValueKind& kKindOf<bool> = kinds::Flag;

// Converts an entry without changing it. Numbers and flags come from `number`, the other types
// from `text`. The result owns its characters, so it does not depend on the argument vector.
template <class T>
T value_of(const MatchEntry& entry) {
  // `is_integral_v` is also true for bool, so the flag case is chosen first; 0 reads as false and
  // any other number as true.
  if constexpr (std::is_same_v<T, bool>) {
    return entry.number != 0;
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(entry.number);  // range checked when matched
  } else {
    return T(entry.text);
  }
}

// Stops the program unless `declared` is read as `taken` (the same row, or a
// copy of it in another shared object).
[[gnu::noinline, gnu::cold]] void check_kind(const Command& command, std::string_view id,
                                             const ValueKind& declared, const ValueKind& taken) {
  if (same_kind(taken_kind(declared), taken)) return;
  const std::string rule =
      detail::concat({"declared as ", declared.name, ", read as ", taken.name});
  detail::read_defect(command.name(), id, rule);
}

// A value of argument `arg` at `level` that is still there to take.
bool untaken_value(const MatchEntry& e, std::size_t level, std::size_t arg) {
  // All levels share one array and argument indexes restart with each command, so index 0 at level
  // 0 and index 0 at level 1 are different arguments; both numbers must agree.
  return e.level == level && e.arg == arg && !e.taken;
}

}  // namespace

Matches::Matches(std::shared_ptr<MatchEntry[]> entries, std::size_t count, std::size_t level,
                 const Command* command)
    : entries_(std::move(entries)), count_(count), level_(level), command_(command) {}

// The source's count drops to 0 along with its array, so later scans of it find nothing instead of
// reading through a null pointer. Its command and level stay readable.
Matches::Matches(Matches&& other) noexcept
    : entries_(std::move(other.entries_)),
      count_(std::exchange(other.count_, 0)),
      level_(other.level_),
      command_(other.command_) {}

Matches& Matches::operator=(Matches&& other) noexcept {
  entries_ = std::move(other.entries_);
  count_ = std::exchange(other.count_, 0);
  level_ = other.level_;
  command_ = other.command_;
  return *this;
}

Matches::~Matches() = default;

const Command& Matches::command() const {
  return *command_;
}

// Finds the first untaken level mark exactly one level down: from level 0 it looks for a mark at
// level 1 and ignores one at level 2. The pointer leads into the shared array, so the caller can
// set `taken` through it.
MatchEntry* Matches::find_subcommand() const {
  for (std::size_t i = 0; i < count_; ++i) {
    MatchEntry& e = entries_.get()[i];
    if (e.arg == detail::kLevelMark && e.level == level_ + 1 && !e.taken) return &e;
  }
  return nullptr;
}

std::optional<std::string_view> Matches::subcommand_name() const {
  const MatchEntry* e = find_subcommand();
  if (e == nullptr) return std::nullopt;
  return e->text;
}

// The child gets the same array and count with the level raised by one; no entry is copied.
// Sharing ownership keeps the entries alive even if the parent goes first. Once the mark is taken,
// `subcommand_name` and a second call here both return nothing.
std::optional<Subcommand> Matches::take_subcommand() {
  MatchEntry* e = find_subcommand();
  if (e == nullptr) return std::nullopt;
  e->taken = true;
  return Subcommand{e->text, Matches(entries_, count_, level_ + 1, e->command)};
}

// The position in the command's argument list is the number that entries carry in `arg`, so this
// links an id to its entries. An unknown id ends in `read_defect`, which does not return.
std::size_t Matches::declared_index(std::string_view id) const {
  const std::span<const Arg> args = command_->arg_list();
  for (std::size_t i = 0; i < args.size(); ++i)
    if (args[i].id() == id) return i;
  detail::read_defect(command_->name(), id, "the command declares no argument with this id");
}

std::size_t Matches::declared_index(std::string_view id, const ValueKind& taken) const {
  const std::size_t index = declared_index(id);
  const ValueKind& declared = command_->arg_list()[index].kind();
  // The same row is the common case; the rest, out of line, keeps it short.
  if (&taken_kind(declared) != &taken) check_kind(*command_, id, declared, taken);
  return index;
}

std::size_t Matches::untaken_count(std::size_t arg) const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    const MatchEntry& e = entries_.get()[i];
    if (untaken_value(e, level_, arg)) ++n;
  }
  return n;
}

// Takes the earliest remaining value in array order and leaves later ones for the next read.
const MatchEntry* Matches::take_next(std::size_t arg) {
  for (std::size_t i = 0; i < count_; ++i) {
    MatchEntry& e = entries_.get()[i];
    if (untaken_value(e, level_, arg)) {
      e.taken = true;
      return &e;
    }
  }
  return nullptr;
}

bool Matches::given(std::string_view id) const {
  const std::size_t arg = declared_index(id);
  for (std::size_t i = 0; i < count_; ++i) {
    const MatchEntry& e = entries_.get()[i];
    // `taken` is deliberately not tested, so the answer stays true after the value has been read.
    if (e.level == level_ && e.arg == arg && !e.from_default) return true;
  }
  return false;
}

template <class T>
std::optional<T> Matches::take_one(std::string_view id) {
  const MatchEntry* e = take_next(declared_index(id, kKindOf<T>));
  if (e == nullptr) return std::nullopt;
  return value_of<T>(*e);
}

// One pass to count and one to take, so that a long list costs time in
// proportion to its length.
template <class T>
std::optional<std::vector<T>> Matches::take_all(std::string_view id) {
  const std::size_t arg = declared_index(id, kKindOf<T>);
  const std::size_t n = untaken_count(arg);
  if (n == 0) return std::nullopt;
  std::vector<T> values;
  values.reserve(n);
  for (std::size_t i = 0; i < count_; ++i) {
    MatchEntry& e = entries_.get()[i];
    if (!untaken_value(e, level_, arg)) continue;
    e.taken = true;
    values.push_back(value_of<T>(e));
  }
  return values;
}

// The template bodies are visible only in this source file, so other files can link only against
// the types listed here. A new type needs a line for `take_one` and one for `take_all`.
template std::optional<std::string> Matches::take_one<std::string>(std::string_view);
template std::optional<std::uint64_t> Matches::take_one<std::uint64_t>(std::string_view);
template std::optional<std::uint32_t> Matches::take_one<std::uint32_t>(std::string_view);
template std::optional<std::filesystem::path> Matches::take_one<std::filesystem::path>(
    std::string_view);
template std::optional<bool> Matches::take_one<bool>(std::string_view);

template std::optional<std::vector<std::string>> Matches::take_all<std::string>(std::string_view);
template std::optional<std::vector<std::uint64_t>> Matches::take_all<std::uint64_t>(
    std::string_view);
template std::optional<std::vector<std::uint32_t>> Matches::take_all<std::uint32_t>(
    std::string_view);
template std::optional<std::vector<std::filesystem::path>> Matches::take_all<std::filesystem::path>(
    std::string_view);
template std::optional<std::vector<bool>> Matches::take_all<bool>(std::string_view);

}  // namespace kiv::argparse
