# KIV_SOURCE_ROOT: the folder that the harness's failure reports and case
# listings name source files relative to.
#
# kiv::harness gives every target that links it
# -fmacro-prefix-map=<KIV_SOURCE_ROOT of that target>/=, so a case written in
# <root>/tests/cases.cpp reports "tests/cases.cpp:12:5". The property is
# looked up on the linking target, then on its directory and the directories
# above, then globally; the global default is the top-level source folder of
# the build that loads this file, which is the consumer's own when kiv_cli
# comes through find_package, add_subdirectory or FetchContent. Override it
# for one target or one directory tree (a folder, without a trailing slash):
#
#   set_property(TARGET my_cases PROPERTY KIV_SOURCE_ROOT "${PROJECT_SOURCE_DIR}")
#   set_property(DIRECTORY PROPERTY KIV_SOURCE_ROOT "${PROJECT_SOURCE_DIR}")
#
# An empty value turns the mapping off: paths stay as the compiler saw them.

define_property(TARGET PROPERTY KIV_SOURCE_ROOT INHERITED
  BRIEF_DOCS "Folder that harness reports name source files relative to"
  FULL_DOCS "See kiv_source_root.cmake.")
define_property(DIRECTORY PROPERTY KIV_SOURCE_ROOT INHERITED
  BRIEF_DOCS "Folder that harness reports name source files relative to"
  FULL_DOCS "See kiv_source_root.cmake.")
define_property(GLOBAL PROPERTY KIV_SOURCE_ROOT
  BRIEF_DOCS "Folder that harness reports name source files relative to"
  FULL_DOCS "See kiv_source_root.cmake.")

get_property(_kiv_source_root_set GLOBAL PROPERTY KIV_SOURCE_ROOT SET)
if(NOT _kiv_source_root_set)
  set_property(GLOBAL PROPERTY KIV_SOURCE_ROOT "${CMAKE_SOURCE_DIR}")
endif()
unset(_kiv_source_root_set)
