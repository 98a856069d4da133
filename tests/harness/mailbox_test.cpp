// The sealed mailbox of the process modes, written and read in one
// process: what the scheduler believes of an entry a case wrote over, and
// what the worker's copy puts back.
#include "execute/case_mailbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "execute/failure_list.h"
#include "execute/mailbox_writer.h"
#include "execute/record_seal.h"
#include "os/leaked_processes.h"

namespace {

using kiv::harness::CaseFailure;
using kiv::harness::detail::CaseRecord;
using kiv::harness::detail::decode_leaked_processes;
using kiv::harness::detail::decoded_failures;
using kiv::harness::detail::encode_leaked_processes;
using kiv::harness::detail::encoded_failures;
using kiv::harness::detail::EntryRead;
using kiv::harness::detail::Execution;
using kiv::harness::detail::LeakedProcess;
using kiv::harness::detail::Mailbox;
using kiv::harness::detail::MailboxEntry;
using kiv::harness::detail::MailboxWriter;

// Each test plays both sides in one process: a MailboxWriter gives cases as a worker would, and
// read() looks at them as the scheduler would. The mailbox is reset under the fixture's key before
// the test body builds its writer.
struct MailboxTest : ::testing::Test {
  void SetUp() override {
    mailbox = Mailbox::create();
    // Leaves SetUp before reset() would go through a null pointer; gtest then skips the test body.
    ASSERT_NE(mailbox, nullptr);
    mailbox->reset(key);
  }
  void TearDown() override { Mailbox::destroy(mailbox); }

  // A failed case with its message and report, as a worker gives it.
  void give_failure(MailboxWriter& writer, std::uint32_t index, const std::string& message,
                    std::string_view leaks = {}) {
    // Value-initialised, so the fields not set below start at zero.
    CaseRecord record{};
    record.plan_index = index;
    record.ran = 1;
    record.failed = 1;
    writer.start(writer.next_entry(), record);
    // The report and the single failure are built from the message, so any text read back tells
    // which case it belongs to.
    writer.keep_texts(
        record,
        Execution{
            true, message, false, "report of " + message, false, {}, {{"file.cpp:3:5", message}}},
        leaks);
    writer.give(writer.next_entry(), record);
  }

  // Asks with the fixture's key; a test that wants another key calls the mailbox itself.
  EntryRead read(std::uint64_t position) const { return mailbox->read(position, key); }

  // Drawn when the fixture is built and constant from then on, so read() still asks with this key
  // after a test has reset the mailbox under another.
  const std::uint64_t key = kiv::harness::detail::fresh_seal_key();
  Mailbox* mailbox = nullptr;
};

TEST_F(MailboxTest, AnEntryWrittenOverReadsAsBrokenUntilTheWorkerPutsItBack) {
  MailboxWriter writer(*mailbox);
  ASSERT_TRUE(writer.room_for_a_case());
  give_failure(writer, 0, "first");
  // The quote and the colon in the second name check that the encoding keeps such characters apart
  // from its own.
  const std::vector<LeakedProcess> leaked{{42, "sleep"}, {43, "a\"b:c"}};
  give_failure(writer, 1, "second", encode_leaked_processes(leaked));
  // A copy of the whole entry, sealed for position 0. The last scribble puts it at position 1,
  // where it must be refused although nothing inside it was changed.
  const MailboxEntry first = mailbox->entry(0);
  // Random bytes, zeros, small numbers, and a sealed entry moved to
  // another position.
  const auto scribbles = {
      +[](MailboxEntry& entry, const MailboxEntry&) { std::memset(&entry, 0x5a, sizeof entry); },
      +[](MailboxEntry& entry, const MailboxEntry&) { std::memset(&entry.record, 0, 8); },
      +[](MailboxEntry& entry, const MailboxEntry&) { entry.record.plan_index = 2; },
      +[](MailboxEntry& entry, const MailboxEntry& other) {
        std::memcpy(&entry, &other, sizeof entry);
      },
  };
  // Each round starts from what the last restore() put back, so damage that one round left behind
  // would show in the next.
  for (const auto scribble : scribbles) {
    scribble(mailbox->entry(1), first);
    EXPECT_EQ(read(1).kind, EntryRead::Kind::unreadable);
    EXPECT_FALSE(writer.intact());
    writer.restore();
    EXPECT_TRUE(writer.intact());
    const EntryRead back = read(1);
    ASSERT_EQ(back.kind, EntryRead::Kind::done);
    EXPECT_EQ(back.record.plan_index, 1u);
    EXPECT_EQ(back.message, "second");
    EXPECT_EQ(back.report, "report of second");
    EXPECT_EQ(decoded_failures(back.failures),
              (std::vector<CaseFailure>{{"file.cpp:3:5", "second"}}));
    const std::vector<LeakedProcess> left = decode_leaked_processes(back.leaks);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[1].pid, 43);
    EXPECT_EQ(left[1].name, "a\"b:c");
  }
  // Damage and repair at position 1 leave the neighbours alone: 0 keeps its case, and 2, which was
  // not written, is empty rather than unreadable.
  EXPECT_EQ(read(0).message, "first");
  EXPECT_EQ(read(2).kind, EntryRead::Kind::empty);
}

TEST_F(MailboxTest, TextsWrittenOverBreakTheirEntryAndArePutBack) {
  MailboxWriter writer(*mailbox);
  ASSERT_TRUE(writer.room_for_a_case());
  give_failure(writer, 0, "a message");
  const EntryRead given = read(0);
  // Stops the test if the entry is not done, since its message_offset is used as an index below.
  ASSERT_EQ(given.kind, EntryRead::Kind::done);
  // The text area lies after the entries: overwrite the message's bytes
  // through the reader's own view of where they are.
  char* const texts = reinterpret_cast<char*>(mailbox) + sizeof(Mailbox) - Mailbox::text_capacity;
  // Turns "a message" into "A message" and leaves the entry's own bytes alone, so the refusal
  // below shows that the seal covers the texts as well.
  texts[given.record.message_offset] = 'A';
  EXPECT_EQ(read(0).kind, EntryRead::Kind::unreadable);
  EXPECT_FALSE(writer.intact());
  writer.restore();
  EXPECT_EQ(read(0).message, "a message");
}

TEST_F(MailboxTest, AnEntryOfTheLastRoundReadsAsNotWrittenYet) {
  MailboxWriter writer(*mailbox);
  // Fills every entry once. Telling the mailbox index + 1 plays the scheduler's part: after the
  // case at index 0, one entry has been taken.
  for (std::uint32_t index = 0; index < Mailbox::capacity; ++index) {
    ASSERT_TRUE(writer.room_for_a_case());
    give_failure(writer, index, "m");
    mailbox->tell_taken(index + 1);
  }
  // Positions go on counting past the capacity while the entries are used again. This one still
  // holds a finished case of the round before, which must read as empty, not as done.
  EXPECT_EQ(read(Mailbox::capacity).kind, EntryRead::Kind::empty);
  ASSERT_TRUE(writer.room_for_a_case());
  give_failure(writer, Mailbox::capacity, "next round");
  EXPECT_EQ(read(Mailbox::capacity).message, "next round");
  EXPECT_TRUE(writer.intact());
}

TEST_F(MailboxTest, EntriesOfAnEarlierProcessAreNotBelieved) {
  {
    // The inner scope ends this writer before the reads, as if its process were gone.
    MailboxWriter writer(*mailbox);
    ASSERT_TRUE(writer.room_for_a_case());
    give_failure(writer, 0, "earlier");
  }
  // Under a foreign key it is enough that the entry is not done; which other kind it reads as is
  // left open.
  EXPECT_NE(mailbox->read(0, kiv::harness::detail::fresh_seal_key()).kind, EntryRead::Kind::done);
  mailbox->reset(kiv::harness::detail::fresh_seal_key());
  EXPECT_EQ(read(0).kind, EntryRead::Kind::empty);
}

}  // namespace

TEST(FailureListTest, FailuresComeBackOneByOneWhateverTheirBytes) {
  // The explicit length carries the last message past its inner nul: 17 counts the 16 characters
  // written and the literal's closing nul.
  const std::vector<CaseFailure> failures{
      {"a.cpp:1:2", "2 3\nlooks like a header"},
      {"", ""},
      {"b c.cpp:9:9", std::string("nul \0 and\n10 20\n", 17)},
  };
  const std::string text = encoded_failures(failures, Mailbox::text_limit);
  EXPECT_EQ(decoded_failures(text), failures);
  EXPECT_TRUE(decoded_failures("").empty());
  // A text that is not whole gives what it holds before the fault.
  const std::vector<CaseFailure> broken = decoded_failures(text.substr(0, text.size() - 4));
  // The cut falls in the last failure, so the first two come back whole and a note takes the
  // third's place.
  ASSERT_EQ(broken.size(), 3u);
  EXPECT_EQ(broken[1], failures[1]);
  EXPECT_NE(broken[2].message.find("could not be read back"), std::string::npos);
}

TEST(FailureListTest, FailuresOverTheLimitAreCountedInALastOne) {
  // Each failure holds 9 + 100 characters, so 1000 of them are far over the limit of 10000 and at
  // most 91 can fit.
  const std::vector<CaseFailure> failures(1000, CaseFailure{"x.cpp:1:1", std::string(100, 'm')});
  const std::string text = encoded_failures(failures, 10000);
  EXPECT_LE(text.size(), 10000u);
  const std::vector<CaseFailure> kept = decoded_failures(text);
  // Shows that the space is put to use, and makes the index size() - 2 below valid.
  ASSERT_GT(kept.size(), 10u);
  EXPECT_EQ(kept[kept.size() - 2], failures.front());
  // The last element is the note, so size() - 1 failures were kept: with 80 elements, 79 are real
  // and the note must count 921 more.
  EXPECT_NE(kept.back().message.find(std::to_string(1000 - (kept.size() - 1)) + " more failures"),
            std::string::npos);
}
