#include "kiv/harness/exception_checks.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace kiv::harness {

// The implementation of the public names uses the library's internals.
using namespace detail;
namespace detail {
namespace {

std::string demangled(const char* mangled) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

std::string type_name(const std::type_info& type) {
  return demangled(type.name());
}

std::string describe_current_exception() {
  try {
    throw;
  } catch (const std::exception& thrown) {
    return type_name(typeid(thrown)) + ": " + diagnostic(std::string_view(thrown.what()));
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return (type != nullptr ? type_name(*type) : std::string("an unknown type")) +
           " (not a std::exception: no message)";
  }
}

std::string message_lacks_text(const std::type_info& type, std::string_view message,
                               std::string_view text) {
  return "the call threw " + type_name(type) +
         " as expected, but its message does not contain the text\nmessage: " +
         diagnostic(message) + "\n   text: " + diagnostic(text);
}

}  // namespace detail
}  // namespace kiv::harness
