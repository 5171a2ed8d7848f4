# One CTest test per GoogleTest suite: the cases of a suite share one process
# (and one GL context), while CTest still spreads the suites over the cores.
# CTest lists the suites of each test program when it starts, again only
# after the program was rebuilt.

set(QS_LIST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/list_suites.cmake)

# What every test of a label runs with. The sanitizer build stops at the first
# report; Mesa leaks a few bytes when a context goes away, so leaks are
# checked wherever no context is made (the unit tests).
function(qs_label_environment label out)
  set(environment "")
  if(QS_SANITIZE)
    set(leaks 0)
    if(label STREQUAL "unit")
      set(leaks 1)
    endif()
    set(environment "ASAN_OPTIONS=detect_leaks=${leaks}" "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  endif()
  set(${out} "${environment}" PARENT_SCOPE)
endfunction()

# Labels a test added with add_test in the current folder and gives it its
# label's environment.
function(qs_label_test name label)
  qs_label_environment(${label} environment)
  set_property(TEST ${name} PROPERTY LABELS ${label})
  if(environment)
    set_property(TEST ${name} PROPERTY ENVIRONMENT ${environment})
  endif()
endfunction()

# qs_add_suite_tests(TARGET LABEL [FIXTURES_REQUIRED fixture]): the tests
# are named TARGET.Suite and run in the target's build folder.
function(qs_add_suite_tests target label)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "FIXTURES_REQUIRED" "")
  qs_label_environment(${label} environment)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  string(CONCAT content
    "set(binary [==[$<TARGET_FILE:${target}>]==])\n"
    "set(list_file [==[${list_file}]==])\n"
    "if(NOT EXISTS \"\${list_file}\" OR NOT \"\${list_file}\" IS_NEWER_THAN \"\${binary}\"\n"
    "   OR NOT \"\${list_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "  include([==[${QS_LIST_SUITES_SCRIPT}]==])\n"
    "  qs_write_suite_tests(\"\${binary}\" \"\${list_file}\" [==[${target}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "    [==[${label}]==] [==[${arg_FIXTURES_REQUIRED}]==] [==[${environment}]==])\n"
    "endif()\n"
    "include(\"\${list_file}\")\n")
  file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
