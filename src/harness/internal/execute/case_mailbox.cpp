#include "execute/case_mailbox.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <type_traits>

#include "kiv/text/utf8.h"

namespace kiv::harness::detail {
namespace {

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic_ref<EntryState>::is_always_lock_free);
// A new mailbox is its mapping's zero pages: nothing to write into them.
static_assert(std::is_trivially_default_constructible_v<MailboxEntry>);
static_assert(std::is_trivially_copyable_v<CaseRecord>);
static_assert(static_cast<std::uint32_t>(EntryState::free) == 0);
static_assert(std::atomic<bool>::is_always_lock_free);

// Shared between the scheduler and its children; pages are only taken
// as they are touched.
void* map_shared(std::size_t size) {
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

constexpr std::string_view cut_note_line =
    "\n... (cut: the process modes keep 1 MiB of each message and report)\n";
static_assert(cut_note_line.substr(0, Mailbox::cut_note.size()) == Mailbox::cut_note);
static_assert(cut_note_line.size() <= Mailbox::max_text_size - Mailbox::text_limit);

// The number of bytes of `text` to keep under `limit`: not ending inside
// a UTF-8 character.
std::size_t cut_point(std::string_view text, std::size_t limit) {
  return text::utf8_prefix(text, limit).size();
}

}  // namespace

Mailbox* Mailbox::create() {
  void* memory = map_shared(sizeof(Mailbox));
  return memory == nullptr ? nullptr : new (memory) Mailbox;
}

void Mailbox::destroy(Mailbox* mailbox) {
  if (mailbox == nullptr) return;
  mailbox->~Mailbox();
  munmap(mailbox, sizeof(Mailbox));
}

void Mailbox::reset(std::uint64_t taken) {
  // Taken entries are free already: only those not taken yet, and the one
  // a process was writing, may be in use (all of them, if the count was
  // overwritten).
  const std::uint64_t given = given_hint();
  const std::uint64_t in_use =
      given >= taken ? std::min<std::uint64_t>(given - taken + 1, capacity) : capacity;
  for (std::uint64_t k = 0; k < in_use; ++k) {
    entry(taken + k).state.store(EntryState::free, std::memory_order_relaxed);
  }
  given_.store(0);
  taken_.store(0);
}

void Mailbox::take(std::uint64_t position) {
  entry(position).state.store(EntryState::free, std::memory_order_release);
  tell_taken(position + 1);
}

std::string Mailbox::text(std::uint32_t offset, std::uint32_t size) const {
  if (!text_fits(offset, size)) return {};
  return std::string(texts_ + offset, size);
}

bool MailboxWriter::room_for_a_case() {
  if (all_taken()) text_used_ = 0;
  return waiting() < Mailbox::capacity &&
         Mailbox::text_capacity - text_used_ >= Mailbox::entry_text_room;
}

void MailboxWriter::start(MailboxEntry& entry, const CaseRecord& record) {
  entry.record = record;
  entry.state.store(EntryState::running, std::memory_order_release);
}

void MailboxWriter::give(MailboxEntry& entry, const CaseRecord& record) {
  entry.record = record;
  entry.state.store(EntryState::done, std::memory_order_release);
  mailbox_.given_.store(++given_, std::memory_order_release);
}

std::uint32_t MailboxWriter::keep_text(std::string_view text, std::uint32_t& size) {
  std::string_view note;
  if (text.size() > Mailbox::text_limit) {
    note = text.back() == '\n' ? cut_note_line : Mailbox::cut_note;
    text = text.substr(0, cut_point(text, Mailbox::text_limit));
  }
  // room_for_a_case() made room for two texts this long.
  if (text.size() + note.size() > Mailbox::text_capacity - text_used_) {
    size = 0;
    return 0;
  }
  const auto offset = static_cast<std::uint32_t>(text_used_);
  char* const at = mailbox_.texts_ + text_used_;
  text.copy(at, text.size());
  note.copy(at + text.size(), note.size());
  size = static_cast<std::uint32_t>(text.size() + note.size());
  text_used_ += size;
  return offset;
}

void MailboxWriter::keep_texts(CaseRecord& record, const Execution& execution) {
  record.message_offset = keep_text(execution.message, record.message_size);
  record.report_offset = keep_text(execution.report, record.report_size);
}

bool MailboxWriter::intact(const MailboxEntry& entry) const {
  return entry.state.load(std::memory_order_relaxed) == EntryState::running &&
         mailbox_.given_.load(std::memory_order_relaxed) == given_ &&
         mailbox_.taken_.load(std::memory_order_relaxed) <= given_;
}

std::uint64_t MailboxWriter::taken() const {
  return std::min(mailbox_.taken_.load(std::memory_order_acquire), given_);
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

}  // namespace kiv::harness::detail
