/*
 * Passes results from a worker to the scheduler through a ring in shared memory. The worker fills
 * next_entry(), stores its texts and calls give(); the scheduler reads oldest() and its texts,
 * then calls take(). The two counters only grow until reset(), and their remainder by the capacity
 * picks the slot. Because take() publishes its count with release and the worker loads it with
 * acquire, a slot or the text area is reused only after the scheduler is done with it.
 */
#include "run/case_mailbox.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace harness {
namespace {

// An atomic that needs a lock may keep it in one process's private memory, where it would not hold
// off the other process.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic_ref<EntryState>::is_always_lock_free);
// A new mailbox is its mapping's zero pages: nothing to write into them.
static_assert(std::is_trivially_default_constructible_v<MailboxEntry>);
static_assert(static_cast<std::uint32_t>(EntryState::free) == 0);
static_assert(std::atomic<bool>::is_always_lock_free);

// Shared between the scheduler and its children; pages are only taken
// as they are touched.
void* map_shared(std::size_t size) {
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

constexpr std::string_view cut_note = "\n... (cut: the results area is full)";

}  // namespace

Mailbox* Mailbox::create() {
  void* memory = map_shared(sizeof(Mailbox));
  // Without parentheses after the type, the entries and texts are left alone; with them the whole
  // object would be zeroed first, touching all its pages.
  return memory == nullptr ? nullptr : new (memory) Mailbox;
}

void Mailbox::destroy(Mailbox* mailbox) {
  if (mailbox == nullptr) return;
  mailbox->~Mailbox();
  munmap(mailbox, sizeof(Mailbox));
}

void Mailbox::reset() {
  // Taken entries are free already: only those not taken yet, and the one
  // a process was writing, may be in use.
  const std::uint64_t in_use = std::min<std::uint64_t>(given() - taken() + 1, capacity);
  // With 7 given and 5 taken this frees slots 5, 6 and 7, the last being the one in progress. It
  // must run before the counters are cleared, as taken() locates the slots.
  for (std::uint64_t k = 0; k < in_use; ++k) {
    entries_[(taken() + k) % capacity].state.store(EntryState::free, std::memory_order_relaxed);
  }
  given_.store(0);
  taken_.store(0);
  text_used_ = 0;
}

// The cut note is 36 bytes long: with room for 100, a text of 200 keeps 64 bytes plus the note,
// and with room for 30 it keeps nothing and its size is 0.
std::uint32_t Mailbox::keep_text(std::string_view text, std::uint32_t& size) {
  const auto offset = static_cast<std::uint32_t>(text_used_);
  const std::size_t room = text_capacity - text_used_;
  const bool cut = text.size() > room;
  // Keep the beginning and say that the rest is missing.
  if (cut) text = text.substr(0, room > cut_note.size() ? room - cut_note.size() : 0);
  std::memcpy(texts_ + text_used_, text.data(), text.size());
  text_used_ += text.size();
  if (cut && text_capacity - text_used_ >= cut_note.size()) {
    std::memcpy(texts_ + text_used_, cut_note.data(), cut_note.size());
    text_used_ += cut_note.size();
  }
  size = static_cast<std::uint32_t>(text_used_ - offset);
  return offset;
}

void Mailbox::keep_texts(MailboxEntry& entry, const Execution& execution) {
  // Going back to the start any earlier would overwrite texts that waiting entries still point to.
  if (all_taken()) text_used_ = 0;
  entry.message_offset = keep_text(execution.message, entry.message_size);
  entry.report_offset = keep_text(execution.report, entry.report_size);
}

void Mailbox::give() {
  // The state comes first because next_entry() follows the counter: after the increment it would
  // be the following slot.
  next_entry().state.store(EntryState::done, std::memory_order_release);
  given_.store(given() + 1, std::memory_order_release);
}

std::string Mailbox::text(std::uint32_t offset, std::uint32_t size) const {
  // Offset and size come from memory that the case's process can write, so both are clamped to
  // keep the read inside the area.
  const std::size_t begin = std::min<std::size_t>(offset, text_capacity);
  return std::string(texts_ + begin, std::min<std::size_t>(size, text_capacity - begin));
}

void Mailbox::take() {
  // Freed before the count moves on, since the worker may refill the slot once it sees the new
  // count.
  oldest().state.store(EntryState::free, std::memory_order_release);
  taken_.store(taken() + 1, std::memory_order_release);
}

WorkQueue* WorkQueue::create() {
  void* memory = map_shared(sizeof(WorkQueue));
  return memory == nullptr ? nullptr : new (memory) WorkQueue;
}

void WorkQueue::destroy(WorkQueue* queue) {
  if (queue == nullptr) return;
  queue->~WorkQueue();
  munmap(queue, sizeof(WorkQueue));
}

}  // namespace harness
