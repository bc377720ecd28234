# GoogleTest for both builds and one way to register a test executable.
include_guard(GLOBAL)

# Native: Debian's libgtest-dev. Windows: built from Debian's googletest
# source package with the cross compiler.
macro(talvora_provide_googletest)
  if(CMAKE_CROSSCOMPILING)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/_googletest" EXCLUDE_FROM_ALL)
    foreach(lib gtest gtest_main gmock gmock_main)
      if(NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
      endif()
    endforeach()
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endmacro()

# talvora_add_gtest(<target> <sources...> [LIBS <libs...>] [LABELS <labels...>])
# Native test cases are registered one by one; a Windows test executable is
# one CTest test run through the emulator (Wine), which keeps the number of
# Wine processes per run small.
function(talvora_add_gtest target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME win.${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(win.${target} PROPERTIES LABELS "windows;${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
  else()
    # Discovered cases take their labels from the directory: the discovery
    # script flattens PROPERTIES, so a list value there would be torn apart.
    gtest_discover_tests(${target} TEST_PREFIX "${target}." DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    set_property(DIRECTORY APPEND PROPERTY LABELS native ${ARG_LABELS})
  endif()
endfunction()
