// The same cases linked into a position-independent executable.
extern "C" int kiv_plugin_run(int argc, char** argv);

int main(int argc, char** argv) {
  return kiv_plugin_run(argc, argv);
}
