// Where a case's process leaves its results: memory shared with the
// scheduler, mapped before the fork. A result written there survives
// whatever the case does to its descriptors, and the scheduler can read
// the results of a worker that died after giving them. The worker appends
// entries in the order it runs its cases; the scheduler takes them in the
// same order and frees them. Texts (messages and reports) go to an area
// that is reused once the scheduler has taken every entry.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/case_execution.h"

namespace harness {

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

// Written by the worker before it gives the entry; left as they are in a
// new mailbox (zero) until then.
struct MailboxEntry {
  SharedState state;
  std::uint32_t plan_index;
  bool ran;  // false: an ignored case, reported without running
  bool failed;
  bool message_is_note;
  // Steady-clock nanoseconds: when the case started (for deadlines) and,
  // by the run's clock, how long it ran.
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

class Mailbox {
 public:
  static constexpr std::size_t capacity = 4096;
  static constexpr std::size_t text_capacity = std::size_t{16} << 20;

  // Maps a new mailbox, touching only its first page; nullptr when memory
  // cannot be had.
  static Mailbox* create();
  static void destroy(Mailbox* mailbox);

  // Back to empty, for a new process (the scheduler, between processes).
  void reset();

  // The worker's side.
  std::uint64_t given() const { return given_.load(std::memory_order_relaxed); }
  std::uint64_t waiting() const { return given() - taken_.load(std::memory_order_acquire); }
  bool full() const { return waiting() >= capacity; }
  // Whether the scheduler has taken every entry, so texts and capture may
  // start again from the beginning.
  bool all_taken() const { return taken_.load(std::memory_order_acquire) == given(); }
  MailboxEntry& next_entry() { return entries_[given() % capacity]; }
  // Keeps the texts of `execution` in `entry`, shortened when the area is full.
  void keep_texts(MailboxEntry& entry, const Execution& execution);
  // Marks the next entry done and hands it over.
  void give();

  // The scheduler's side: the oldest entry not taken yet.
  std::uint64_t taken() const { return taken_.load(std::memory_order_relaxed); }
  MailboxEntry& oldest() { return entries_[taken() % capacity]; }
  std::string text(std::uint32_t offset, std::uint32_t size) const;
  // Frees the oldest entry.
  void take();

 private:
  Mailbox() = default;
  std::uint32_t keep_text(std::string_view text, std::uint32_t& size);

  std::atomic<std::uint64_t> given_{0};
  std::atomic<std::uint64_t> taken_{0};
  std::size_t text_used_ = 0;  // the worker's alone
  MailboxEntry entries_[capacity];
  char texts_[text_capacity];
};

// What all workers of a run share: the next case to take and whether to
// take any more.
struct WorkQueue {
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> stop{false};
  // Set by the scheduler before it sleeps; a worker whose mailbox fills
  // up clears it and wakes the scheduler.
  std::atomic<bool> scheduler_sleeping{false};
  // Steady-clock nanoseconds when a worker first took a case; 0 before.
  std::atomic<std::int64_t> cases_started_ns{0};

  static WorkQueue* create();
  static void destroy(WorkQueue* queue);
};

}  // namespace harness
