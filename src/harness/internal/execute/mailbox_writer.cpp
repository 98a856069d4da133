/*
 * Writes case results into shared memory and keeps a private twin of each entry and text, so that
 * damage can be found and undone. Between cases room_for_a_case() drops what was taken; then
 * start() marks the next entry as running, keep_texts() stores the case's texts and give() fills
 * the same entry again and raises the count. intact() compares the kept range with the shared
 * memory, and restore() copies it back.
 */
#include "execute/mailbox_writer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "execute/failure_list.h"
#include "kiv/text/utf8.h"

namespace kiv::harness::detail {
namespace {

constexpr std::string_view cut_note_line =
    "\n... (cut: the process modes keep 1 MiB of each message and report)\n";
static_assert(cut_note_line.substr(0, Mailbox::cut_note.size()) == Mailbox::cut_note);
// A text cut at the limit must still fit the largest size once the longer note is added.
static_assert(cut_note_line.size() <= Mailbox::max_text_size - Mailbox::text_limit);

// The number of bytes of `text` to keep under `limit`: not ending inside
// a UTF-8 character.
std::size_t cut_point(std::string_view text, std::size_t limit) {
  return text::utf8_prefix(text, limit).size();
}

// Compared byte for byte with what the shared memory holds.
static_assert(std::has_unique_object_representations_v<MailboxEntry>);

// The state last, so that the scheduler, which reads it first, finds the
// rest written.
void copy_entry(const MailboxEntry& from, MailboxEntry& to) {
  // intact() compares whole entries, so this field must hold the same value on both sides.
  to.unused = 0;
  to.position = from.position;
  to.seal = from.seal;
  to.record = from.record;
  to.state.store(from.state.load(std::memory_order_relaxed), std::memory_order_release);
}

}  // namespace

// The arrays start unfilled: hand_over() writes a position before it joins the kept range, and
// nothing outside that range is read.
MailboxWriter::MailboxWriter(Mailbox& mailbox)
    : mailbox_(mailbox),
      key_(mailbox.key_),
      kept_(std::make_unique_for_overwrite<MailboxEntry[]>(Mailbox::capacity)),
      kept_texts_begins_(std::make_unique_for_overwrite<std::uint32_t[]>(Mailbox::capacity)) {}

bool MailboxWriter::room_for_a_case() {
  // Moves forward only: a taken count lower than one seen before does not bring old positions
  // back.
  kept_from_ = std::max(kept_from_, taken());
  if (all_taken()) {
    text_used_ = 0;
    kept_texts_.clear();
  }
  return waiting() < Mailbox::capacity &&
         Mailbox::text_capacity - text_used_ >= Mailbox::entry_text_room;
}

void MailboxWriter::hand_over(MailboxEntry& entry, EntryState state, const CaseRecord& record) {
  const std::size_t index = given_ % Mailbox::capacity;
  // Noted once per position. If start() finds text_used_ at 500 and the texts add 120, give() sees
  // 620, but the case's texts still begin at 500.
  if (!running_) kept_texts_begins_[index] = static_cast<std::uint32_t>(text_used_);
  MailboxEntry& kept = kept_[index];
  kept.unused = 0;
  kept.position = given_;
  kept.record = record;
  // Sealed over the private copy of the texts, not over the shared bytes.
  kept.seal =
      seal_of(key_, given_, state, record, kept_text(record.message_offset, record.message_size),
              kept_text(record.report_offset, record.report_size),
              kept_text(record.sections_offset, record.sections_size),
              kept_text(record.failures_offset, record.failures_size),
              kept_text(record.leaks_offset, record.leaks_size));
  kept.state.store(state, std::memory_order_relaxed);
  copy_entry(kept, entry);
}

void MailboxWriter::start(MailboxEntry& entry, const CaseRecord& record) {
  hand_over(entry, EntryState::running, record);
  running_ = true;
}

void MailboxWriter::give(MailboxEntry& entry, const CaseRecord& record) {
  hand_over(entry, EntryState::done, record);
  running_ = false;
  // The count goes up after the entry is written, and its release order lets a reader that
  // acquires it see that entry.
  mailbox_.given_.store(++given_, std::memory_order_release);
}

std::uint32_t MailboxWriter::keep_text(std::string_view text, std::uint32_t& size) {
  std::string_view note;
  if (text.size() > Mailbox::text_limit) {
    // Looks at the last byte before the cut, so that a text ending in a newline still ends in one.
    note = text.back() == '\n' ? cut_note_line : Mailbox::cut_note;
    text = text.substr(0, cut_point(text, Mailbox::text_limit));
  }
  // room_for_a_case() made room for four texts this long.
  if (text.size() + note.size() > Mailbox::text_capacity - text_used_) {
    size = 0;
    return 0;
  }
  const auto offset = static_cast<std::uint32_t>(text_used_);
  char* const at = mailbox_.texts_ + text_used_;
  text.copy(at, text.size());
  note.copy(at + text.size(), note.size());
  // The private copy grows by the same bytes, so one offset serves both areas.
  kept_texts_.append(text).append(note);
  size = static_cast<std::uint32_t>(text.size() + note.size());
  text_used_ += size;
  return offset;
}

void MailboxWriter::keep_texts(CaseRecord& record, const Execution& execution,
                               std::string_view leaks) {
  record.message_offset = keep_text(execution.message, record.message_size);
  record.report_offset = keep_text(execution.report, record.report_size);
  record.sections_offset =
      keep_text(encode_section_failures(execution.section_failures), record.sections_size);
  // Encoded under the same limit, so keep_text() does not cut it; a cut would break the sizes that
  // decoded_failures() reads by.
  record.failures_offset =
      keep_text(encoded_failures(execution.failures, Mailbox::text_limit), record.failures_size);
  record.leaks_offset = keep_text(leaks, record.leaks_size);
}

std::string_view MailboxWriter::kept_text(std::uint32_t offset, std::uint32_t size) const {
  if (offset > kept_texts_.size() || size > kept_texts_.size() - offset) return {};
  return std::string_view(kept_texts_).substr(offset, size);
}

std::size_t MailboxWriter::kept_texts_begin() const {
  // With nothing kept the range starts at its own end, and comparing or copying it touches no
  // bytes.
  return kept_from_ < kept_end() ? kept_texts_begins_[kept_from_ % Mailbox::capacity] : text_used_;
}

// At most two runs: the kept positions are never more than the entries.
template <typename Each>
void MailboxWriter::each_kept_run(Each&& each) const {
  // With 8 entries and positions 6 to 10 kept, the count is 5: first indexes 6 and 7, then 0 to 2.
  std::uint64_t count = kept_end() - kept_from_;
  std::size_t first = kept_from_ % Mailbox::capacity;
  while (count > 0) {
    const std::size_t run = std::min<std::uint64_t>(count, Mailbox::capacity - first);
    each(first, run);
    count -= run;
    first = 0;
  }
}

bool MailboxWriter::intact() const {
  // The taken count belongs to the scheduler and may rise at any time, so it is only checked
  // against its upper bound.
  if (mailbox_.given_.load(std::memory_order_relaxed) != given_ ||
      mailbox_.taken_.load(std::memory_order_relaxed) > given_) {
    return false;
  }
  bool same = true;
  each_kept_run([&](std::size_t first, std::size_t count) {
    same = same &&
           std::memcmp(&mailbox_.entries_[first], &kept_[first], count * sizeof(MailboxEntry)) == 0;
  });
  if (!same) return false;
  const std::size_t begin = kept_texts_begin();
  return std::memcmp(mailbox_.texts_ + begin, kept_texts_.data() + begin, text_used_ - begin) == 0;
}

void MailboxWriter::restore() {
  // Texts go back first, then the entries that point to them, then the count.
  const std::size_t begin = kept_texts_begin();
  std::memcpy(mailbox_.texts_ + begin, kept_texts_.data() + begin, text_used_ - begin);
  each_kept_run([&](std::size_t first, std::size_t count) {
    for (std::size_t index = first; index < first + count; ++index) {
      copy_entry(kept_[index], mailbox_.entries_[index]);
    }
  });
  mailbox_.given_.store(given_, std::memory_order_release);
}

std::uint64_t MailboxWriter::taken() const {
  // Without the bound, an overwritten count above given_ would make waiting() wrap to a huge
  // number.
  return std::min(mailbox_.taken_.load(std::memory_order_acquire), given_);
}

}  // namespace kiv::harness::detail
