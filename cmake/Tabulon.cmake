# Shared build settings and the helpers that every folder uses.
include_guard(GLOBAL)

add_library(tabulon_options INTERFACE)
target_include_directories(tabulon_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(tabulon_options INTERFACE -Wall -Wextra)
target_compile_definitions(tabulon_options INTERFACE _FILE_OFFSET_BITS=64)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The locking rules written down with platform/rtl/ThreadAnnotations.h are checked.
  target_compile_options(tabulon_options INTERFACE -Wthread-safety)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 warns of overlapping copies inside libstdc++'s own string code when it inlines
  # std::string operations at -O2 (a known false positive, not our code): pages of it would bury
  # any real warning of a Release build. Only that one is switched off.
  target_compile_options(tabulon_options INTERFACE -Wno-restrict)
endif()

option(TABULON_WERROR "Make every compiler warning an error (the test build sets it)" OFF)
if(TABULON_WERROR)
  target_compile_options(tabulon_options INTERFACE -Werror)
endif()

if(TABULON_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(tabulon_options INTERFACE ${_san})
  target_link_options(tabulon_options INTERFACE ${_san})
endif()
if(TABULON_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TABULON_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  # Coverage feedback for libFuzzer in every library; the fuzz targets link -fsanitize=fuzzer.
  target_compile_options(tabulon_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

find_package(PkgConfig REQUIRED)

# tabulon_library(<name> [DEPS <targets or libs>...] [EXCLUDE <file names>...])
# Makes a static library of every .cpp/.c file in the calling folder (not its subfolders).
function(tabulon_library name)
  cmake_parse_arguments(T "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(_x IN LISTS T_EXCLUDE)
    list(REMOVE_ITEM _srcs ${CMAKE_CURRENT_SOURCE_DIR}/${_x})
  endforeach()
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_link_libraries(${name} PUBLIC tabulon_options ${T_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE tabulon_options ${T_DEPS})
  endif()
endfunction()

# tabulon_tests(<name> LIBS <targets>... [ENV <VAR=value>...] [EXTRA_SOURCES files...])
# One GoogleTest executable of every *_test.cpp in the calling folder, registered with CTest.
function(tabulon_tests name)
  cmake_parse_arguments(T "" "" "LIBS;ENV;EXTRA_SOURCES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs} ${T_EXTRA_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TABULON_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${T_ENV}" TIMEOUT 600)
endfunction()
