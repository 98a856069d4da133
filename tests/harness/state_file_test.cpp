/*
 * Writes case records to a state file and reads them back, through the file itself and through
 * recorded_durations, which finds it by directory and program name. Each test works in a temporary
 * directory of its own. The other tests cover a file that does not exist and a write that cannot
 * succeed.
 */
#include "run/state_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>

namespace {

using kiv::harness::detail::CaseRecord;
using kiv::harness::detail::read_state_file;
using kiv::harness::detail::RecordedVerdict;
using kiv::harness::detail::StateRecords;
using namespace std::chrono_literals;

class StateFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "state_file_test.XXXXXX");
    // mkdtemp replaces the X's in the buffer it is given, so the pattern is a writable string and
    // holds the real path only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// Every byte a name may hold reads back as it was, and only the durations
// of runs that finished are durations.
TEST_F(StateFileTest, RecordsReadBackAsWritten) {
  std::string every_byte;
  // Starts at 1, leaving out the zero byte. The counter is an int because an unsigned char would
  // never reach 256.
  for (int byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  // The second name holds a backslash followed by x41 as plain characters; undoing escapes once
  // too often would turn them into an A.
  const StateRecords written{{
      CaseRecord{every_byte, RecordedVerdict::failed, 12ns},
      CaseRecord{"a \"quoted\" \\x41 name\n", RecordedVerdict::passed, 3s},
      CaseRecord{"", RecordedVerdict::timed_out, 0ns},
      CaseRecord{"never::ended", RecordedVerdict::unfinished, std::nullopt},
  }};
  const std::string path = kiv::harness::detail::state_file_path(dir_, "program");
  ASSERT_EQ(kiv::harness::detail::write_state_file(path, written), std::nullopt);
  const auto read = read_state_file(path);
  ASSERT_TRUE(std::holds_alternative<StateRecords>(read));
  const auto& cases = std::get<StateRecords>(read).cases;
  ASSERT_EQ(cases.size(), written.cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].name, written.cases[i].name);
    EXPECT_EQ(cases[i].verdict, written.cases[i].verdict);
    EXPECT_EQ(cases[i].duration, written.cases[i].duration);
  }
  const auto durations = kiv::harness::detail::recorded_durations(dir_, "program");
  // Three of the four records carry a duration: the timed-out one counts with its 0ns, the
  // unfinished one has none.
  EXPECT_EQ(durations.size(), 3u);
  EXPECT_EQ(durations.at(every_byte), 12ns);
  EXPECT_EQ(durations.at("a \"quoted\" \\x41 name\n"), 3s);
  EXPECT_FALSE(durations.contains("never::ended"));
  EXPECT_TRUE(kiv::harness::detail::recorded_durations(dir_, "other").empty());
}

TEST_F(StateFileTest, NoFileIsNoRecords) {
  // A missing file reads as an empty list of records and not as an error.
  const auto read = read_state_file(dir_ + "/missing.state");
  ASSERT_TRUE(std::holds_alternative<StateRecords>(read));
  EXPECT_TRUE(std::get<StateRecords>(read).cases.empty());
}

TEST_F(StateFileTest, AWriteThatFailsSaysWhyAndLeavesNoTemporaryFile) {
  const std::string path = dir_ + "/no/such/dir/program.state";
  const auto error = kiv::harness::detail::write_state_file(path, {});
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("cannot write the state file"), std::string::npos) << *error;
  // Also shows that the write did not create the missing parent directories.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
