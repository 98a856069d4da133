/*
 * Pins down what read_decimal accepts, first at compile time and then through a registered table
 * of cases. Each row gives a text, an inclusive maximum and a plus-sign rule, with the value or
 * the problem that must come back. One loop feeds the rows to the reader and compares problem,
 * ok() and value.
 */
#include "kiv/text/decimal.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "kiv/harness.h"

namespace {

using kiv::text::DecimalProblem;
using kiv::text::PlusSign;
using kiv::text::read_decimal;

// Constant command trees check their default values with the same reader.
static_assert(read_decimal("42").value == 42);
// 4294967296 is UINT32_MAX + 1, the smallest value this maximum must refuse.
static_assert(read_decimal("4294967296", UINT32_MAX).problem == DecimalProblem::too_large);

const kiv::harness::Registered decimals =
    kiv::harness::test("decimal::reads_left_to_right_and_names_the_first_problem", [] {
      struct Case {
        std::string_view text;
        std::uint64_t maximum;
        PlusSign plus;
        std::uint64_t value;
        DecimalProblem problem;
      };
      constexpr auto kMax = UINT64_MAX;
      constexpr auto kNo = PlusSign::refused;
      constexpr auto kPlus = PlusSign::allowed;
      // The last two rows fix the order of judgement: twenty nines pass UINT64_MAX before the x is
      // reached, so the problem is too_large, while in 1x999... the x comes first and gives
      // not_a_digit.
      const std::vector<Case> cases = {
          {"0", kMax, kNo, 0, DecimalProblem::none},
          {"007", kMax, kNo, 7, DecimalProblem::none},
          {"18446744073709551615", kMax, kNo, UINT64_MAX, DecimalProblem::none},
          {"18446744073709551616", kMax, kNo, 0, DecimalProblem::too_large},
          {"4294967295", UINT32_MAX, kNo, UINT32_MAX, DecimalProblem::none},
          {"5", 5, kNo, 5, DecimalProblem::none},
          {"7", 5, kNo, 0, DecimalProblem::too_large},  // one digit above a small maximum
          {"1", 0, kNo, 0, DecimalProblem::too_large},
          {"", kMax, kPlus, 0, DecimalProblem::empty},
          {"+7", kMax, kNo, 0, DecimalProblem::not_a_digit},
          {"+7", kMax, kPlus, 7, DecimalProblem::none},
          {"+", kMax, kPlus, 0, DecimalProblem::not_a_digit},
          {"++7", kMax, kPlus, 0, DecimalProblem::not_a_digit},
          {"-1", kMax, kPlus, 0, DecimalProblem::not_a_digit},
          {" 1", kMax, kNo, 0, DecimalProblem::not_a_digit},
          {"1 ", kMax, kNo, 0, DecimalProblem::not_a_digit},
          {"\xD9\xA3", kMax, kNo, 0, DecimalProblem::not_a_digit},  // an Arabic-Indic three
          {"99999999999999999999x", kMax, kNo, 0, DecimalProblem::too_large},
          {"1x99999999999999999999", kMax, kNo, 0, DecimalProblem::not_a_digit},
      };
      for (const Case& c : cases) {
        const kiv::text::DecimalReading reading = read_decimal(c.text, c.maximum, c.plus);
        KIV_CONTEXT(c.text);
        KIV_CONTEXT(c.maximum);
        kiv::harness::check_eq(reading.problem, c.problem);
        kiv::harness::check_eq(reading.ok(), c.problem == DecimalProblem::none);
        // Compared on success only, so the 0 in a failing row is a filler and promises nothing
        // about the reading's value.
        if (reading.ok()) kiv::harness::check_eq(reading.value, c.value);
      }
    });

}  // namespace
