/*
 * Keeps pointers to listeners, not copies: a listener must outlive its use through the list, and
 * one added twice appears twice.
 */
#include "authoring/listener_registry.h"

namespace kiv::harness {
namespace {

std::vector<Listener*>& listeners() {
  static auto& registered = *new std::vector<Listener*>;
  return registered;
}

}  // namespace

void add_listener(Listener& listener) {
  listeners().push_back(&listener);
}

const std::vector<Listener*>& detail::registered_listeners() {
  return listeners();
}

}  // namespace kiv::harness
