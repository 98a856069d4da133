"""Compiler options shared by every C++ target of this workspace."""

# The language level and the warning set of the CMake build
# (cmake/project_options.cmake). Warnings stay warnings here, so that a newer
# compiler cannot break a dependent's build; CI adds -Werror.
KIV_COPTS = [
    "-std=c++20",
    "-Wall",
    "-Wextra",
    "-Wpedantic",
    "-Wshadow",
    "-Wconversion",
    "-Wsign-conversion",
]
