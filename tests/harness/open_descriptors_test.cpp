/*
 * Checks the listing and the closing of descriptors against real ones. The fixture opens six on
 * /dev/null and sorts them, so that the tests can pick the lowest, the highest and those between
 * by index. Closing is tried in a forked child, which leaves the test process with its own
 * descriptors, and the parent waits for the child's verdict.
 */
#include "os/open_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

using kiv::harness::detail::close_descriptors_except;
using kiv::harness::detail::open_descriptors_above_standard;

// Reading the descriptor flags changes nothing and fails for a number that is not open.
bool is_open(int descriptor) {
  return fcntl(descriptor, F_GETFD) != -1;
}

class OpenDescriptorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < 6; ++k) {
      const int opened = open("/dev/null", O_RDONLY | O_CLOEXEC);
      // With a standard descriptor closed, open() would hand out its number, and the tests count
      // on all six lying above.
      ASSERT_GT(opened, STDERR_FILENO);
      opened_.push_back(opened);
    }
    std::sort(opened_.begin(), opened_.end());
  }
  void TearDown() override {
    for (const int descriptor : opened_) close(descriptor);
  }
  std::vector<int> opened_;
};

TEST_F(OpenDescriptorsTest, ListsWhatIsOpenAndNotWhatWasClosed) {
  close(opened_[2]);
  const std::vector<int> listed = open_descriptors_above_standard();
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  for (std::size_t k = 0; k < opened_.size(); ++k) {
    EXPECT_EQ(std::count(listed.begin(), listed.end(), opened_[k]), k == 2 ? 0 : 1) << k;
  }
  EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](int d) { return d <= 2; }), 0);
  // Keeps TearDown from closing this number a second time, when it might already belong to
  // something else.
  opened_.erase(opened_.begin() + 2);
}

// In a child, as the process modes use it: the kept ones at either end
// and in the middle of what is open stay, every other one above standard
// error goes, and the standard three stay.
TEST_F(OpenDescriptorsTest, ClosesAllButTheKeptInAChild) {
  const std::vector<int> kept = {opened_[0], opened_[2], opened_[3], opened_[5]};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close_descriptors_except(kept);
    int wrong = 0;
    for (std::size_t k = 0; k < opened_.size(); ++k) {
      const bool keep = std::find(kept.begin(), kept.end(), opened_[k]) != kept.end();
      if (is_open(opened_[k]) != keep) wrong |= 1 << k;
    }
    for (int standard = 0; standard <= STDERR_FILENO; ++standard) {
      if (!is_open(standard)) wrong |= 1 << (8 + standard);
    }
    // Unlike exit(), this skips the exit handlers and stream flushing the child inherited from the
    // test process.
    _exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bit k: the k-th descriptor, 8 + n: descriptor n";
}

}  // namespace
