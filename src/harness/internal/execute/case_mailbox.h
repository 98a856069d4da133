// Where a case's process leaves its results: memory shared with the
// scheduler, mapped before the fork. A result written there survives
// whatever the case does to its descriptors, and the scheduler can read
// the results of a worker that died after giving them. The worker appends
// entries in the order it runs its cases; the scheduler takes them in the
// same order and frees them. Texts (messages and reports) go to an area
// that starts again from its beginning once the scheduler has taken every
// entry; each text is kept up to `Mailbox::text_limit`, and a worker waits
// before its next case until the area has room for texts of that size.
//
// The case runs in the process that writes the mailbox and may overwrite
// it. So each side keeps what it relies on in its own memory (the worker
// how many entries it gave and where its texts end, the scheduler how
// many it took), the worker checks after each case that the shared part
// still says what it wrote, and the scheduler checks every entry before
// it believes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
  // Steady-clock nanoseconds: when the case started (for deadlines) and,
  // by the run's clock, when it started and how long it ran.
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
};

// Its record is written by the worker before the state says so; left as
// it is in a new mailbox (zero) until then.
struct MailboxEntry {
  SharedState state;
  CaseRecord record;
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
  static constexpr std::size_t entry_text_room = 2 * max_text_size;
  static_assert(entry_text_room <= text_capacity / 4);

  // Maps a new mailbox, touching only its first page; nullptr when memory
  // cannot be had.
  static Mailbox* create();
  // Unmaps it (in the process that calls it).
  static void destroy(Mailbox* mailbox);

  // Back to empty, for a new process (the scheduler, between processes;
  // `taken`: the entries it took from the last one).
  void reset(std::uint64_t taken);

  MailboxEntry& entry(std::uint64_t position) { return entries_[position % capacity]; }
  // The entries given, as the worker last said (a hint: the case may have
  // overwritten it).
  std::uint64_t given_hint() const { return given_.load(std::memory_order_acquire); }
  // The scheduler frees the entry at `position` and says how many it took.
  void take(std::uint64_t position);
  void tell_taken(std::uint64_t taken) { taken_.store(taken, std::memory_order_release); }
  // A text of the area; the scheduler checks `offset` and `size` first
  // (text_fits).
  std::string text(std::uint32_t offset, std::uint32_t size) const;
  static bool text_fits(std::uint32_t offset, std::uint32_t size) {
    return size <= max_text_size && offset <= text_capacity - size;
  }

 private:
  friend class MailboxWriter;
  Mailbox() = default;

  std::atomic<std::uint64_t> given_{0};
  std::atomic<std::uint64_t> taken_{0};
  MailboxEntry entries_[capacity];
  char texts_[text_capacity];
};

// The worker's side of a mailbox, in the worker's own memory.
class MailboxWriter {
 public:
  explicit MailboxWriter(Mailbox& mailbox) : mailbox_(mailbox) {}

  MailboxEntry& next_entry() { return mailbox_.entry(given_); }
  // Entries given and not taken yet.
  std::uint64_t waiting() const { return given_ - taken(); }
  bool all_taken() const { return taken() == given_; }
  // Whether the next case's result fits: a free entry, and room for texts
  // up to the limit. The texts start again from the beginning of the area
  // when every entry has been taken.
  bool room_for_a_case();

  // Hands over a record: `start` for a case that begins (the scheduler
  // announces it and watches its deadline), `give` for one that is done.
  void start(MailboxEntry& entry, const CaseRecord& record);
  void give(MailboxEntry& entry, const CaseRecord& record);
  // Keeps the texts of `execution` for `record`, each cut at the limit;
  // room_for_a_case() made room for them.
  void keep_texts(CaseRecord& record, const Execution& execution);
  // Whether the shared memory still says what this writer wrote there,
  // with `entry` running.
  bool intact(const MailboxEntry& entry) const;

 private:
  // As the scheduler said; never more than was given.
  std::uint64_t taken() const;
  std::uint32_t keep_text(std::string_view text, std::uint32_t& size);

  Mailbox& mailbox_;
  std::uint64_t given_ = 0;
  std::size_t text_used_ = 0;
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
  // Steady-clock nanoseconds when a worker first took a case; 0 before.
  std::atomic<std::int64_t> cases_started_ns{0};

  static WorkQueue* create();
  static void destroy(WorkQueue* queue);
};

}  // namespace kiv::harness::detail
