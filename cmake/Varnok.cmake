# Shared build rules: one place for warnings, platform choice, static linking and test registration.

# The backends of this system: os/<VARNOK_OS> serves the OS contracts, ui/<VARNOK_UI> the
# component layer's widget-set port (the user interface); tests/<VARNOK_UI> tests the latter.
# Each backend folder defines the same targets, so nothing above chooses again.
if(WIN32)
  set(VARNOK_OS win32)
  set(VARNOK_UI win32)
else()
  set(VARNOK_OS linux)
  set(VARNOK_UI qt)
endif()

if(VARNOK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# The libFuzzer build (preset "fuzz", clang only): every library gets coverage hooks and the
# sanitizers; only the targets in fuzz/ link libFuzzer's own main().
option(VARNOK_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)
if(VARNOK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VARNOK_FUZZ needs clang (the preset \"fuzz\" chooses clang-14)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # One self-contained exe: no libgcc/libstdc++/winpthread DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

# The executable's size counts, its speed hardly: it works once a minute and on a click. Every
# page of its code that is read also stays resident, so on Linux size is memory as well.
# Optimised for size (after CMake's -O2/-O3, so this one wins); every function and datum in a
# section of its own so that the linker drops what nothing reaches. (Link-time optimisation
# would save more but crashes the Windows cross compiler.) The sanitizer and fuzzing builds keep
# their own flags.
if(NOT VARNOK_SANITIZE AND NOT VARNOK_FUZZ)
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo>:-Os> -ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()

# varnok_speed(<target>): the few libraries whose speed is measured (the decoding of a drive's
# answer, at every refresh) keep -O2 on Linux, where -Os makes them about 1.7 times slower.
function(varnok_speed target)
  if(NOT WIN32 AND NOT VARNOK_SANITIZE AND NOT VARNOK_FUZZ)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O2>)
  endif()
endfunction()

# Warnings as errors on our own targets only; third-party code keeps its own flags.
# varnok_warnings(<target> [BYTES]): BYTES marks code that takes bytes apart and puts them
# together (formats, drive blocks, the notification block), where every narrowing or change of
# sign must be written out as a cast.
function(varnok_warnings target)
  cmake_parse_arguments(ARG "BYTES" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Woverloaded-virtual -Werror)
  if(ARG_BYTES)
    target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
  endif()
endfunction()

# Test framework: Debian's packaged GoogleTest natively, its sources for the cross build.
if(VARNOK_TESTS AND NOT TARGET GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(t gtest gtest_main gmock gmock_main)
      if(NOT TARGET GTest::${t})
        add_library(GTest::${t} ALIAS ${t})
      endif()
    endforeach()
  else()
    find_package(GTest REQUIRED)
  endif()
endif()

# varnok_add_test(<name> SOURCES ... [LIBS ...] [ENV ...] [LABELS ...] [TIMEOUT s]
#                  [WORKING_DIRECTORY dir] [SKIP_REGULAR_EXPRESSION re])
# One ctest entry per test executable. With VARNOK_ONE_TEST_EXE (the Windows run under Wine,
# where every process start is expensive) each test becomes an object library instead, and
# tests/CMakeLists.txt links them all into one executable with one ctest entry.
option(VARNOK_ONE_TEST_EXE "Link all unit tests into one executable" OFF)
function(varnok_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;WORKING_DIRECTORY;SKIP_REGULAR_EXPRESSION"
                        "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  if(VARNOK_ONE_TEST_EXE)
    add_library(${name} OBJECT ${ARG_SOURCES})
    varnok_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest)
    set_property(GLOBAL APPEND PROPERTY VARNOK_TEST_OBJECTS ${name})
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  varnok_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  if(ARG_WORKING_DIRECTORY)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  foreach(property ENV LABELS SKIP_REGULAR_EXPRESSION)
    if(ARG_${property})
      set(ctest_property ${property})
      if(property STREQUAL "ENV")
        set(ctest_property ENVIRONMENT)
      endif()
      set_tests_properties(${name} PROPERTIES ${ctest_property} "${ARG_${property}}")
    endif()
  endforeach()
endfunction()
