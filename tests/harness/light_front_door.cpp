// A test file on the front door alone, without <string>: every part that
// kiv/harness.h offers compiles here, and none of the standard headers that
// would make each test file slow to compile comes along. Compiling it is
// the test.
//
// With MISUSE set, it uses what needs more than the front door, and the
// compiler must say what to include: 1 calls diagnostic() without
// <string>, 2 run_in_child without kiv/harness/child_process.h, 3 gives a
// fixture a set_up_suite that is not static.
#include "kiv/harness.h"

#if defined(__GLIBCXX__)
#if defined(_BASIC_STRING_H) || defined(_GLIBCXX_CHRONO_H) || defined(_SHARED_PTR_H) ||           \
    defined(_UNIQUE_PTR_H) || defined(_GLIBCXX_OSTREAM) || defined(_GLIBCXX_SSTREAM) ||           \
    defined(_GLIBCXX_STD_FUNCTION_H) || defined(_GLIBCXX_REGEX) || defined(_GLIBCXX_FS_PATH_H) || \
    defined(_STL_VECTOR_H) || defined(_STREAM_ITERATOR_H) || defined(_GLIBCXX_VARIANT)
#error "kiv/harness.h includes a heavy standard header"
#endif
#endif

#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

namespace light {

enum class Mode { quiet, loud };

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Row {
  std::string_view name;
  int value;
};
constexpr Row rows[] = {{"one", 1}, {"two", 2}};

struct Counter {
  int count = 0;
};

// Suite hooks, one returning an Outcome.
struct Shared {
  static void set_up_suite() { opened = true; }
  static kiv::harness::Outcome tear_down_suite() {
    return opened ? kiv::harness::Outcome::success() : kiv::harness::Outcome::failure("not open");
  }
  static inline bool opened = false;
};

struct Negative : std::exception {
  const char* what() const noexcept override { return "negative"; }
};

int twice(int value) {
  if (value < 0) throw Negative{};
  return 2 * value;
}

void every_check() {
  const int numbers[] = {1, 2};
  const std::optional<int> some = 3;
  kiv::harness::require_eq(twice(2), 4);
  kiv::harness::check_ne(Mode::quiet, Mode::loud);
  kiv::harness::require_lt(1U, 2);
  kiv::harness::check_eq("text", std::string_view("text"));
  kiv::harness::require_eq(Point{1, 2}, Point{1, 2});
  kiv::harness::check_eq(some, std::optional<int>{3});
  kiv::harness::require_eq(numbers[0], 1);
  kiv::harness::require_near(0.1 + 0.2, 0.3, kiv::harness::absolute_tolerance(1e-9));
  kiv::harness::check_contains("a needle here", "needle");
  KIV_REQUIRE_EQ(twice(3), 6);
  KIV_CHECK_GE(twice(3), 6);
  KIV_CHECK_NEAR(0.5, 0.5, kiv::harness::relative_tolerance(0.01));
  KIV_REQUIRE(some.has_value());
  kiv::harness::require_eq(kiv::harness::require_some(some), 3);
  kiv::harness::require_throws<Negative>([] { twice(-1); }, "negative");
  kiv::harness::check_no_throw([] { twice(1); });
  kiv::harness::check_death([] { std::abort(); }, "");
  const kiv::harness::Context note("a note");
  const kiv::harness::Context labelled("numbers", numbers);
  KIV_CONTEXT(twice(5));
  if (twice(0) != 0) kiv::harness::add_failure("zero doubled is not zero");
}

const kiv::harness::Registered checks = kiv::harness::test("light::checks", [] { every_check(); });
const kiv::harness::Registered with_fixture =
    kiv::harness::test<Counter>("light::with_fixture", [](Counter& counter) {
      ++counter.count;
      return counter.count == 1 ? kiv::harness::Outcome::success()
                                : kiv::harness::Outcome::failure("a fixture used twice");
    });
const kiv::harness::Registered shared =
    kiv::harness::test<Shared>("light::shared", [](Shared&) { KIV_REQUIRE(Shared::opened); });
const kiv::harness::Registered status = kiv::harness::test("light::status", [] { return 0; });
const kiv::harness::Registered table = kiv::harness::table(
    "light::table", rows,
    [](const Row& row) { kiv::harness::require_eq(twice(row.value), 2 * row.value); });

#if MISUSE == 1
void shows() {
  kiv::harness::fail(kiv::harness::diagnostic(Point{1, 2}));
}
#elif MISUSE == 2
void runs() {
  const auto child = kiv::harness::run_in_child([] { return 0; });
  static_cast<void>(child);
}
#elif MISUSE == 3
struct NotStatic {
  void set_up_suite() {}
};
const kiv::harness::TestCase not_static =
    kiv::harness::test<NotStatic>("light::not_static", [](NotStatic&) {});
#endif

}  // namespace light
