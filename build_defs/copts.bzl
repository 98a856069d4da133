"""Compiler options shared by every C++ target of this workspace."""

load("@rules_cc//cc:defs.bzl", "cc_library")

# The language level and the warning set of the CMake build (kiv_warnings in
# cmake/project_options.cmake), for the libraries, programs and tests alike.
# Warnings stay warnings here, so that a newer compiler cannot break a
# dependent's build; CI adds -Werror.
#
# g++ 12 reports false overlaps in inlined std::string concatenation at -O2
# (-Wrestrict on "literal" + std::string&&), GCC bug 105329, so g++ builds
# without -Wrestrict. CMake turns it off for g++ before 13 only; a Bazel
# target cannot see the compiler's version, so here it is off for every
# toolchain but clang, which has no such warning and rejects the option.
KIV_COPTS = [
    "-std=c++20",
    "-Wall",
    "-Wextra",
    "-Wpedantic",
    "-Wshadow",
    "-Wconversion",
    "-Wsign-conversion",
] + select({
    str(Label("//build_defs:clang")): [],
    "//conditions:default": ["-Wno-restrict"],
})

def kiv_library(name, deps = [], linkopts = [], generated_hdrs = []):
    """One library of this workspace, laid out as the CMake build lays it out.

    include/ holds the public headers (included as "kiv/..."); internal/ holds
    the sources and the internal headers, reachable from this library's own
    sources only, as a private include folder, so that a dependent that
    reaches into them fails to build. `generated_hdrs` are public headers
    that a rule of the package writes below include/.
    """
    repository = native.repository_name()
    root = "" if repository == "@" else "external/" + repository.lstrip("@") + "/"
    cc_library(
        name = name,
        srcs = native.glob(["internal/**/*.cpp", "internal/**/*.h"]),
        hdrs = native.glob(["include/**/*.h"]) + generated_hdrs,
        strip_include_prefix = "include",
        copts = KIV_COPTS + ["-I" + root + native.package_name() + "/internal"],
        linkopts = linkopts,
        visibility = ["//visibility:public"],
        deps = deps,
    )
