// Loads a shared object and runs its kiv_plugin_run with the rest of the
// command line: plugin_loader PLUGIN.so [ARGS...]. The object's path is the
// argv[0] it sees.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: plugin_loader PLUGIN.so [ARGS...]\n");
    return 2;
  }
  void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (plugin == nullptr) {
    std::fprintf(stderr, "plugin_loader: %s\n", dlerror());
    return 2;
  }
  using Entry = int (*)(int, char**);
  const auto entry = reinterpret_cast<Entry>(dlsym(plugin, "kiv_plugin_run"));
  if (entry == nullptr) {
    std::fprintf(stderr, "plugin_loader: %s\n", dlerror());
    return 2;
  }
  return entry(argc - 1, argv + 1);
}
