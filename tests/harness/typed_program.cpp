// Typed cases: one body made a case per type, one type failing, and a
// fixture made afresh for each type.
#include <string>
#include <vector>

#include "kiv/harness.h"
#include "kiv/harness/typed_test.h"

namespace {

const kiv::harness::Registered doubles =
    kiv::harness::typed_test<int, double, std::string>("doubles", []<class T> {
      const T one = [] {
        if constexpr (std::is_same_v<T, std::string>) {
          return T("1");
        } else {
          return T(1);
        }
      }();
      // "1" + "1" is "11", not two: the string case fails.
      kiv::harness::require_eq(one + one, [] {
        if constexpr (std::is_same_v<T, std::string>) {
          return T("2");
        } else {
          return T(2);
        }
      }());
    });

template <class T>
struct Stack {
  std::vector<T> items;
};

const kiv::harness::Registered pushes =
    kiv::harness::typed_test<Stack, unsigned int, char>("pushes", []<class T>(Stack<T>& stack) {
      KIV_REQUIRE(stack.items.empty());  // a fresh fixture for each type
      stack.items.push_back(T{});
      kiv::harness::require_eq(stack.items.size(), std::size_t{1});
    });

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv);
}
