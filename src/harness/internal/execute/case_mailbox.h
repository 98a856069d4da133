// Where a case's process leaves its results: memory shared with the
// scheduler, mapped before the fork. A result written there survives
// whatever the case does to its descriptors, and the scheduler can read
// the results of a worker that died after giving them. The worker appends
// entries in the order it runs its cases; the scheduler takes them in the
// same order. Texts (messages, reports, failure lists) go to an area that starts again
// from its beginning once the scheduler has taken every entry; each text
// is kept up to `Mailbox::text_limit`, and a worker waits before its next
// case until the area has room for texts of that size.
//
// The case runs in the process that writes the mailbox and may overwrite
// it. So each entry is sealed (record_seal.h) with a key of the process's
// own, over its position, its record and its texts, and the scheduler
// believes only an entry whose seal holds; the worker keeps a copy of
// everything it handed over and not seen taken (mailbox_writer.h), checks
// after each case that the shared memory still says it, and where it does
// not, writes it back and blames the case that just ran.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "execute/case_execution.h"

namespace kiv::harness::detail {

enum class EntryState : std::uint32_t { free = 0, running, done };

// An entry's state, read and written atomically. A plain value, so that
// the zero pages of a new mailbox are its entries' first state (free)
// without a page being touched.
class SharedState {
 public:
  EntryState load(std::memory_order order) const {
    return std::atomic_ref<EntryState>(value_).load(order);
  }
  void store(EntryState state, std::memory_order order) {
    std::atomic_ref<EntryState>(value_).store(state, order);
  }

 private:
  mutable EntryState value_;
};

// What the worker says about one case. Flags are bytes (0 or 1), not
// bool, so that the scheduler may read whatever a case left there.
struct CaseRecord {
  std::uint32_t plan_index;
  std::uint8_t ran;  // 0: an ignored case, reported without running
  std::uint8_t failed;
  std::uint8_t message_is_note;
  // The worker found its mailbox changed while the case ran: the case
  // overwrote it (and fails for that alone).
  std::uint8_t overwrote;
  // Ended by kiv::harness::skip: reported ignored, the message its reason.
  std::uint8_t skipped;
  std::uint8_t unused[7];
  // Nanoseconds: by the pacing clock (os/clock.h), when the case started
  // (for deadlines) and, by the run's clock, when it started and how long
  // it ran.
  std::int64_t since_ns;
  std::int64_t started_ns;
  std::int64_t time_ns;
  // What the case wrote: this range of the capture file.
  std::uint64_t output_begin;
  std::uint64_t output_end;
  std::uint32_t message_offset;
  std::uint32_t message_size;
  std::uint32_t report_offset;
  std::uint32_t report_size;
  // A case with sections: its failed passes (encode_section_failures).
  std::uint32_t sections_offset;
  std::uint32_t sections_size;
  // The failures one by one (failure_list.h).
  std::uint32_t failures_offset;
  std::uint32_t failures_size;
  // The processes the case left running (encode_leaked_processes).
  std::uint32_t leaks_offset;
  std::uint32_t leaks_size;
};

// Its record, position and seal are written by the worker before the
// state says so; left as they are in a new mailbox (zero) until then. The
// scheduler only reads entries: a worker's entry is replaced by the one
// `Mailbox::capacity` positions on, which its position tells apart.
struct MailboxEntry {
  SharedState state;
  std::uint32_t unused;
  std::uint64_t position;
  std::uint64_t seal;
  CaseRecord record;
};

// An entry as the scheduler reads it.
struct EntryRead {
  enum class Kind : unsigned char {
    empty,       // nothing written there yet
    unreadable,  // its seal does not hold: being written, or overwritten
    running,
    done,
  } kind = Kind::empty;
  CaseRecord record{};
  std::string message;
  std::string report;
  std::string sections;
  std::string failures;
  std::string leaks;
};

// The seal of an entry with these contents.
std::uint64_t seal_of(std::uint64_t key, std::uint64_t position, EntryState state,
                      const CaseRecord& record, std::string_view message, std::string_view report,
                      std::string_view sections, std::string_view failures, std::string_view leaks);

// The failed passes of a case with sections as one text of the area, each
// "SIZE:MESSAGE" and "SIZE:REPORT", and back: nothing for a text that does
// not read so (cut at the area's limit), whose case then reports its
// failure whole.
std::string encode_section_failures(const std::vector<SectionFailure>& failures);
std::vector<SectionFailure> decode_section_failures(std::string_view text);

// What a process says of its fixtures' suite tear-downs, which run after
// its last case: sealed as an entry is, at a position no entry takes.
struct TearDownNote {
  enum class Kind : std::uint32_t {
    none = 0,  // no tear-down began (or the note is not readable)
    running,   // `texts`: the fixture whose tear-down runs, then the failures so far
    done,      // `texts`: the failures
    unreadable,
  } kind = Kind::none;
  std::vector<std::string> texts;
};

class Mailbox {
 public:
  static constexpr std::size_t capacity = 4096;
  static constexpr std::size_t text_capacity = std::size_t{16} << 20;
  // The most of a message, and of a report, that an entry keeps; a longer
  // one keeps its beginning (up to a whole UTF-8 character) and the note,
  // and still ends a line if it did.
  static constexpr std::size_t text_limit = std::size_t{1} << 20;
  static constexpr std::string_view cut_note =
      "\n... (cut: the process modes keep 1 MiB of each message and report)";
  static constexpr std::size_t max_text_size = text_limit + cut_note.size() + 1;
  // What an entry's texts may take: the room a worker waits for before
  // each case, so that one entry always fits in an emptied area.
  static constexpr std::size_t entry_text_room = 5 * max_text_size;
  static_assert(entry_text_room <= text_capacity / 3);

  // Maps a new mailbox, touching only its first page; nullptr when memory
  // cannot be had.
  static Mailbox* create();
  // Unmaps it (in the process that calls it).
  static void destroy(Mailbox* mailbox);

  // Back to empty, for a new process whose entries are sealed with `key`
  // (the scheduler, between processes).
  void reset(std::uint64_t key);

  MailboxEntry& entry(std::uint64_t position) { return entries_[position % capacity]; }
  // The entries given, as the worker last said (a hint: the case may have
  // overwritten it).
  std::uint64_t given_hint() const { return given_.load(std::memory_order_acquire); }
  // The entry at `position`, believed only when sealed with `key` (the
  // scheduler's own copy).
  EntryRead read(std::uint64_t position, std::uint64_t key) const;
  void tell_taken(std::uint64_t taken) { taken_.store(taken, std::memory_order_release); }
  // A text of the area; empty where `offset` and `size` do not fit it.
  std::string text(std::uint32_t offset, std::uint32_t size) const;
  static bool text_fits(std::uint32_t offset, std::uint32_t size) {
    return size <= max_text_size && offset <= text_capacity - size;
  }

  // The room of a tear-down note's texts: a text that does not fit is cut
  // to what does, with `tear_down_cut_note`, and ends the note.
  static constexpr std::size_t tear_down_text_capacity = std::size_t{64} << 10;
  static constexpr std::string_view tear_down_cut_note =
      "\n... (cut: a process tells 64 KiB of its suite tear-downs)";
  // Written by the process (with its key), read by the scheduler once it
  // has ended.
  void tell_tear_down(std::uint64_t key, TearDownNote::Kind kind,
                      std::span<const std::string> texts);
  TearDownNote read_tear_down(std::uint64_t key) const;

 private:
  friend class MailboxWriter;
  Mailbox() = default;

  std::atomic<std::uint64_t> given_{0};
  std::atomic<std::uint64_t> taken_{0};
  // The key of the process that writes now, which it copies before its
  // first case.
  std::uint64_t key_ = 0;
  // What the process said of its tear-downs (tell_tear_down).
  mutable std::uint32_t tear_down_kind_;  // TearDownNote::Kind, read and written atomically
  std::uint32_t tear_down_size_;
  std::uint64_t tear_down_seal_;
  char tear_down_text_[tear_down_text_capacity];
  MailboxEntry entries_[capacity];
  char texts_[text_capacity];
};

// What all workers of a run share: the next case to take and whether to
// take any more.
struct WorkQueue {
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> stop{false};
  // Set by the scheduler before it sleeps; a worker that needs it (its
  // results pile up, or it waits for room) clears it and wakes the
  // scheduler.
  std::atomic<bool> scheduler_sleeping{false};
  // Pacing-clock nanoseconds when a worker first took a case; 0 before.
  std::atomic<std::int64_t> cases_started_ns{0};

  static WorkQueue* create();
  static void destroy(WorkQueue* queue);
};

}  // namespace kiv::harness::detail
