// The worker's side of a mailbox (case_mailbox.h), in the worker's own
// memory: what it handed over and the scheduler may not have taken yet,
// entries and texts, kept as a copy, so that after each case it can tell
// whether the case wrote over any of it, and put it back when it did. The
// results of earlier cases then survive the case that overwrote them, and
// the scheduler learns which case that was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "execute/case_execution.h"
#include "execute/case_mailbox.h"

namespace kiv::harness::detail {

class MailboxWriter {
 public:
  // Before the first case: the mailbox's key is read once, here.
  explicit MailboxWriter(Mailbox& mailbox);

  MailboxEntry& next_entry() { return mailbox_.entry(given_); }
  // Entries given and not taken yet.
  std::uint64_t waiting() const { return given_ - taken(); }
  bool all_taken() const { return taken() == given_; }
  // Whether the next case's result fits: a free entry, and room for texts
  // up to the limit. The texts start again from the beginning of the area
  // when every entry has been taken. Called between cases, when what the
  // scheduler says it took can be believed: the copies of those go.
  bool room_for_a_case();

  // Hands over a record, sealed: `start` for a case that begins (the
  // scheduler announces it and watches its deadline), `give` for one that
  // is done.
  void start(MailboxEntry& entry, const CaseRecord& record);
  void give(MailboxEntry& entry, const CaseRecord& record);
  // Keeps the texts of `execution`, and the processes the case left
  // (encoded), for `record`, each cut at the limit; room_for_a_case() made
  // room for them.
  void keep_texts(CaseRecord& record, const Execution& execution, std::string_view leaks);
  // Whether the shared memory still says everything this writer handed
  // over that the scheduler may still read: the count, the entries and
  // their texts.
  bool intact() const;
  // Writes all of that back.
  void restore();
  // Tells the scheduler of the process's suite tear-downs (TearDownNote).
  void tell_tear_down(TearDownNote::Kind kind, std::span<const std::string> texts) {
    mailbox_.tell_tear_down(key_, kind, texts);
  }

 private:
  // As the scheduler said; never more than was given.
  std::uint64_t taken() const;
  std::uint32_t keep_text(std::string_view text, std::uint32_t& size);
  void hand_over(MailboxEntry& entry, EntryState state, const CaseRecord& record);
  std::string_view kept_text(std::uint32_t offset, std::uint32_t size) const;
  // The kept positions: from kept_from_ up to here.
  std::uint64_t kept_end() const { return given_ + (running_ ? 1 : 0); }
  std::size_t kept_texts_begin() const;
  // The kept positions as runs of entries that lie side by side, here and
  // in the mailbox: `each(first index, count)`.
  template <typename Each>
  void each_kept_run(Each&& each) const;

  Mailbox& mailbox_;
  const std::uint64_t key_;
  std::uint64_t given_ = 0;
  std::uint64_t kept_from_ = 0;  // the first entry the scheduler may not have taken
  bool running_ = false;         // the entry at given_ says a case runs
  std::size_t text_used_ = 0;
  // By position, as the mailbox's entries, and where the texts of each
  // entry's case begin.
  std::unique_ptr<MailboxEntry[]> kept_;
  std::unique_ptr<std::uint32_t[]> kept_texts_begins_;
  std::string kept_texts_;  // the text area up to text_used_
};

}  // namespace kiv::harness::detail
