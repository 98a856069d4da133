// Cases of every kind with tags, for the end-to-end tests of tags and
// filter expressions: plain, ignored and integration cases, a table whose
// rows carry tags of their own, typed cases and cases added at run time,
// with one more file for file(GLOB). BAD_TAG adds a case with a tag that is
// not a tag's text, MANY_TAGS one with more tags than a case takes.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "kiv/harness.h"
#include "kiv/harness/add_case.h"
#include "kiv/harness/typed_test.h"

namespace {

const kiv::harness::Registered alpha = kiv::harness::test("alpha", [] {});
const kiv::harness::Registered alpha_beta =
    kiv::harness::test("alpha_beta", [] {}).with_kind(kiv::harness::Kind::doc);
const kiv::harness::Registered db_reads =
    kiv::harness::test("db_reads", [] {}).with_tags("db", "slow");
const kiv::harness::Registered net_fetch = kiv::harness::test("net::fetch", [] {})
                                               .with_kind(kiv::harness::Kind::integration)
                                               .with_tags("net");
const kiv::harness::Registered net_later =
    kiv::harness::test("net::later", [] {}).mark_ignored("no network here").with_tags("net");
const kiv::harness::Registered odd_name = kiv::harness::test("odd(paren)*star", [] {});

struct Row {
  std::string_view name;
  std::vector<std::string_view> tags;
};
const std::vector<Row> rows{{"a", {"db"}}, {"b", {}}, {"c", {"fast", "db"}}};
const kiv::harness::Registered table =
    kiv::harness::table("rows", rows, [](const Row&) {}).with_tags("table");

const kiv::harness::Registered sizes = kiv::harness::typed_test<int, char>("sizes", []<class T> {
                                         kiv::harness::require_eq(sizeof(T) > 0, true);
                                       }).with_tags("typed");

}  // namespace

int main(int argc, char** argv) {
  kiv::harness::add_case("added::one", [] {}).with_tags("added", "db");
  if (std::getenv("BAD_TAG") != nullptr) {
    kiv::harness::add_case("added::bad", [] {}).with_tags("has space");
  }
  if (std::getenv("MANY_TAGS") != nullptr) {
    kiv::harness::add_case("added::many", [] {})
        .with_tags("t1", "t2", "t3", "t4", "t5")
        .with_tags("t6", "t7", "t8", "t9");
  }
  return kiv::harness::run(argc, argv, {});
}
