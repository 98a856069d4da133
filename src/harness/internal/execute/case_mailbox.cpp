/*
 * Keeps results in anonymous memory shared by the scheduler and the processes it forks, and reads
 * them back with suspicion, since a case under test can overwrite that memory. Entries and the
 * tear-down note each carry a state, published and read atomically, and a seal computed from a key
 * and the contents. A reader copies the data, recomputes the seal over its copy and reports
 * anything that does not match as unreadable. Reset clears the states and sets the next key before
 * a mailbox is used again.
 */
#include "execute/case_mailbox.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <new>
#include <type_traits>

#include "execute/record_seal.h"

namespace kiv::harness::detail {
namespace {

// Atomics that are not lock-free may use a lock in one process's own memory, which would not hold
// off another process.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic_ref<EntryState>::is_always_lock_free);
// A new mailbox is its mapping's zero pages: nothing to write into them.
static_assert(std::is_trivially_default_constructible_v<MailboxEntry>);
static_assert(std::is_trivially_copyable_v<CaseRecord>);
// Sealed, and compared with a copy, byte for byte: no padding.
static_assert(std::has_unique_object_representations_v<CaseRecord>);
// Fresh anonymous pages are zero, so an entry nobody has written reads as free.
static_assert(static_cast<std::uint32_t>(EntryState::free) == 0);
static_assert(std::atomic<bool>::is_always_lock_free);

// Shared between the scheduler and its children; pages are only taken
// as they are touched.
void* map_shared(std::size_t size) {
  // MAP_SHARED makes a child's writes visible to the scheduler; a private mapping would be copied
  // on write after the fork.
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

}  // namespace

Mailbox* Mailbox::create() {
  void* memory = map_shared(sizeof(Mailbox));
  // No parentheses after the type: value-initialising could write zeros over the whole mapping and
  // so touch every page.
  return memory == nullptr ? nullptr : new (memory) Mailbox;
}

void Mailbox::destroy(Mailbox* mailbox) {
  if (mailbox == nullptr) return;
  mailbox->~Mailbox();
  // The object was built by placement new in mapped memory, so it is destroyed by hand and
  // unmapped, never deleted.
  munmap(mailbox, sizeof(Mailbox));
}

// Writer and reader must add the same parts in the same order. Position and state are included, so
// an entry copied to another place, or whose state alone was changed, no longer matches.
std::uint64_t seal_of(std::uint64_t key, std::uint64_t position, EntryState state,
                      const CaseRecord& record, std::string_view message, std::string_view report,
                      std::string_view sections, std::string_view failures,
                      std::string_view leaks) {
  Seal seal(key);
  seal.add(position);
  seal.add(static_cast<std::uint64_t>(state));
  seal.add(std::string_view(reinterpret_cast<const char*>(&record), sizeof record));
  seal.add(message);
  seal.add(report);
  seal.add(sections);
  seal.add(failures);
  seal.add(leaks);
  return seal.value();
}

// Each part is written as its size, a colon and its bytes, so it may itself hold colons or digits:
// "hello" and "abc" become "5:hello3:abc".
std::string encode_section_failures(const std::vector<SectionFailure>& failures) {
  std::string text;
  for (const SectionFailure& failure : failures) {
    for (const std::string* part : {&failure.message, &failure.report}) {
      text += std::to_string(part->size()) + ":" + *part;
    }
  }
  return text;
}

std::vector<SectionFailure> decode_section_failures(std::string_view text) {
  std::vector<SectionFailure> failures;
  const auto take = [&text](std::string& part) {
    const std::size_t colon = text.find(':');
    // At most ten digits, so the sum below cannot overflow a 64-bit size.
    if (colon == 0 || colon == std::string_view::npos || colon > 10) return false;
    std::size_t size = 0;
    for (const char digit : text.substr(0, colon)) {
      if (digit < '0' || digit > '9') return false;
      size = size * 10 + static_cast<std::size_t>(digit - '0');
    }
    text.remove_prefix(colon + 1);
    if (size > text.size()) return false;
    part = std::string(text.substr(0, size));
    text.remove_prefix(size);
    return true;
  };
  while (!text.empty()) {
    SectionFailure failure;
    // One malformed part discards the whole list, including failures already decoded.
    if (!take(failure.message) || !take(failure.report)) return {};
    failures.push_back(std::move(failure));
  }
  return failures;
}

void Mailbox::reset(std::uint64_t key) {
  // The last process's entries read as empty, not as broken ones of this
  // one (all of them, if the count was overwritten).
  const std::uint64_t given = given_hint();
  // The minimum is taken before adding one, so a count of UINT64_MAX cannot wrap to zero. A count
  // of 5 clears six entries; one at or beyond the capacity clears them all.
  const std::uint64_t used = std::min<std::uint64_t>(given, capacity - 1) + 1;
  for (std::uint64_t k = 0; k < used; ++k) {
    entry(k).state.store(EntryState::free, std::memory_order_relaxed);
  }
  given_.store(0);
  taken_.store(0);
  std::atomic_ref<std::uint32_t>(tear_down_kind_).store(0, std::memory_order_relaxed);
  // A plain write, so no other process may be using the mailbox during a reset.
  key_ = key;
}

namespace {

std::uint64_t tear_down_seal(std::uint64_t key, std::uint32_t kind, std::string_view text) {
  Seal seal(key);
  seal.add(UINT64_MAX);  // no entry's position
  seal.add(kind);
  seal.add(text);
  return seal.value();
}

}  // namespace

// Each text as its size, ':' and itself.
void Mailbox::tell_tear_down(std::uint64_t key, TearDownNote::Kind kind,
                             std::span<const std::string> texts) {
  constexpr std::size_t room = tear_down_text_capacity;
  constexpr std::size_t size_room = 16;  // a size and its colon, at most
  std::string told;
  for (const std::string& text : texts) {
    if (told.size() + size_room + text.size() <= room) {
      told += std::to_string(text.size()) + ':' + text;
      continue;
    }
    // A cut is made only if at least one byte of the text fits beside its size and the cut note.
    // With 100 bytes left and a 20-byte note, 64 bytes are kept; later texts are dropped.
    if (told.size() + size_room + tear_down_cut_note.size() >= room) break;
    std::string cut = text.substr(0, room - told.size() - size_room - tear_down_cut_note.size());
    cut += tear_down_cut_note;
    told += std::to_string(cut.size()) + ':' + cut;
    break;
  }
  // Marked unreadable while it is written, so that a half-written note
  // never reads as the one before it.
  std::atomic_ref<std::uint32_t> state(tear_down_kind_);
  state.store(static_cast<std::uint32_t>(TearDownNote::Kind::unreadable),
              std::memory_order_release);
  told.copy(tear_down_text_, told.size());
  tear_down_size_ = static_cast<std::uint32_t>(told.size());
  // Sealed with the final kind, not the unreadable one stored meanwhile; the release store below
  // then publishes size, text and seal together.
  tear_down_seal_ = tear_down_seal(key, static_cast<std::uint32_t>(kind), told);
  state.store(static_cast<std::uint32_t>(kind), std::memory_order_release);
}

TearDownNote Mailbox::read_tear_down(std::uint64_t key) const {
  TearDownNote note;
  const std::uint32_t kind =
      std::atomic_ref<std::uint32_t>(tear_down_kind_).load(std::memory_order_acquire);
  if (kind == 0) return note;
  note.kind = TearDownNote::Kind::unreadable;
  // Copied once and checked before use, so a later change in shared memory cannot enlarge the
  // read.
  const std::uint32_t size = tear_down_size_;
  if (size > tear_down_text_capacity) return note;
  const std::string told(tear_down_text_, size);
  if (kind > static_cast<std::uint32_t>(TearDownNote::Kind::done) ||
      tear_down_seal_ != tear_down_seal(key, kind, told)) {
    return note;
  }
  std::vector<std::string> texts;
  std::string_view rest = told;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    std::size_t text_size = 0;
    if (colon == std::string_view::npos ||
        std::from_chars(rest.data(), rest.data() + colon, text_size).ptr != rest.data() + colon ||
        text_size > rest.size() - colon - 1) {
      return note;
    }
    texts.emplace_back(rest.substr(colon + 1, text_size));
    rest.remove_prefix(colon + 1 + text_size);
  }
  // A note that something is running must carry a text; without one it stays unreadable.
  if (kind == static_cast<std::uint32_t>(TearDownNote::Kind::running) && texts.empty()) {
    return note;
  }
  note.kind = static_cast<TearDownNote::Kind>(kind);
  note.texts = std::move(texts);
  return note;
}

EntryRead Mailbox::read(std::uint64_t position, std::uint64_t key) const {
  const MailboxEntry& entry = entries_[position % capacity];
  const EntryState state = entry.state.load(std::memory_order_acquire);
  EntryRead read;
  if (state == EntryState::free) return read;
  read.kind = EntryRead::Kind::unreadable;
  if (state != EntryState::running && state != EntryState::done) return read;
  // Each part read once, then checked: the writer may be at it.
  read.record = entry.record;
  const std::uint64_t written_for = entry.position;
  const std::uint64_t seal = entry.seal;
  // A running entry's texts are not read, so its seal must have been made with empty ones.
  if (state == EntryState::done) {
    read.message = text(read.record.message_offset, read.record.message_size);
    read.report = text(read.record.report_offset, read.record.report_size);
    read.sections = text(read.record.sections_offset, read.record.sections_size);
    read.failures = text(read.record.failures_offset, read.record.failures_size);
    read.leaks = text(read.record.leaks_offset, read.record.leaks_size);
  }
  if (seal != seal_of(key, written_for, state, read.record, read.message, read.report,
                      read.sections, read.failures, read.leaks)) {
    return read;
  }
  if (written_for != position) {
    // One round of the entries earlier: not written again yet.
    if (written_for < position && (position - written_for) % capacity == 0) read = {};
    return read;
  }
  read.kind = state == EntryState::running ? EntryRead::Kind::running : EntryRead::Kind::done;
  return read;
}

std::string Mailbox::text(std::uint32_t offset, std::uint32_t size) const {
  // Offset and size come from shared memory and are checked before they form a range. The empty
  // text returned otherwise still goes through the seal check in read.
  if (!text_fits(offset, size)) return {};
  return std::string(texts_ + offset, size);
}

WorkQueue* WorkQueue::create() {
  // Must be mapped before the processes that share it are forked: an anonymous mapping has no name
  // by which they could open it later.
  void* memory = map_shared(sizeof(WorkQueue));
  return memory == nullptr ? nullptr : new (memory) WorkQueue;
}

void WorkQueue::destroy(WorkQueue* queue) {
  if (queue == nullptr) return;
  queue->~WorkQueue();
  munmap(queue, sizeof(WorkQueue));
}

}  // namespace kiv::harness::detail
