// The baseline for trivial_suite_program.cpp: a process that does nothing.
int main() {}
