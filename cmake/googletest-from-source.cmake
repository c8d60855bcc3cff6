# GoogleTest / GoogleMock for the current build.
#
#   include(${PROJECT_SOURCE_DIR}/cmake/googletest-from-source.cmake)
#   target_link_libraries(my_test PRIVATE GTest::gmock_main)
#
# Native builds use the installed packages (find_package(GTest)). When cross
# compiling, or when no installed GTest is found, GoogleTest and GoogleMock are
# built from Debian's sources (package googletest, /usr/src/googletest) as
# static libraries, excluded from "all" so only what tests link is compiled.
# Either way the targets are GTest::gtest, GTest::gtest_main, GTest::gmock and
# GTest::gmock_main (plus the older GTest::GTest / GTest::Main), and
# GTest_FOUND is TRUE. include(GoogleTest) is done too, for
# gtest_discover_tests().

include_guard(GLOBAL)

set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest source tree used when GTest is built from source")

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()

if(NOT GTest_FOUND OR NOT TARGET GTest::gmock_main)
  if(NOT EXISTS "${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR
      "GoogleTest sources not found in ${GOOGLETEST_SOURCE_DIR} "
      "(install the Debian package googletest, or set GOOGLETEST_SOURCE_DIR)")
  endif()

  # A function, so the settings below stay local to the GoogleTest directory.
  function(_googletest_from_source)
    set(BUILD_GMOCK ON)
    set(INSTALL_GTEST OFF)
    set(BUILD_SHARED_LIBS OFF)     # static: test .exe files need no gtest DLL
    set(gtest_build_tests OFF)
    set(gtest_build_samples OFF)
    set(gmock_build_tests OFF)
    # GoogleTest's option() calls run under cmake_minimum_required(3.5);
    # make them honour the variables above instead of caching their defaults.
    set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
    # The project's -Werror is for the project's code, not for GoogleTest.
    foreach(var CMAKE_C_FLAGS CMAKE_CXX_FLAGS)
      string(REGEX REPLACE "(^| )-Werror( |$)" " " ${var} "${${var}}")
    endforeach()
    set(system_kw)
    if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.25)
      # Headers become system headers for consumers, as with installed GTest,
      # so the project's warning flags do not apply to them.
      set(system_kw SYSTEM)
    endif()
    # Same for a -Werror given with add_compile_options(): the new directory
    # copies this directory's COMPILE_OPTIONS, so hide it for that moment.
    get_directory_property(saved_options COMPILE_OPTIONS)
    set(options ${saved_options})
    list(REMOVE_ITEM options -Werror)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${options}")
    add_subdirectory("${GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest"
                     EXCLUDE_FROM_ALL ${system_kw})
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${saved_options}")
  endfunction()
  _googletest_from_source()

  # GoogleTest 1.12 defines the GTest:: aliases itself; older trees do not.
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
  if(NOT TARGET GTest::GTest)
    add_library(GTest::GTest ALIAS gtest)
  endif()
  if(NOT TARGET GTest::Main)
    add_library(GTest::Main ALIAS gtest_main)
  endif()
  set(GTest_FOUND TRUE)
  set(GTEST_FOUND TRUE)
endif()

include(GoogleTest)
