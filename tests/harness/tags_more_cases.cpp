// A case in a file of its own, which file(GLOB) tells from the others.
#include "kiv/harness.h"

namespace {

const kiv::harness::Registered other_file_case =
    kiv::harness::test("other_file_case", [] {}).with_tags("slow");

}  // namespace
