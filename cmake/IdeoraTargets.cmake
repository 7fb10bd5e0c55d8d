# One helper makes every library so that flags stay the same everywhere.

option(IDEORA_TSAN "Build with ThreadSanitizer (not together with IDEORA_SANITIZE)" OFF)
# GCC 12 reports false -Warray-bounds on std::string concatenation once the standard headers are
# precompiled, so only clang builds (the sanitizer pass) use them by default.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  option(IDEORA_PCH "Precompile the standard, GoogleTest and Qt headers once per target" ON)
else()
  option(IDEORA_PCH "Precompile the standard, GoogleTest and Qt headers once per target" OFF)
endif()

# A sanitized process takes most of a second to start, which per test would outweigh the tests.
if(IDEORA_SANITIZE)
  option(IDEORA_TEST_PER_PROGRAM "Run each test program whole as one test" ON)
else()
  option(IDEORA_TEST_PER_PROGRAM "Run each test program whole as one test" OFF)
endif()

# A cold build spends most of its time compiling the same inline code of the headers into every
# unit; compiling each library's and test program's sources in batches of eight shares that work.
# Off by default, as an incremental build then recompiles a whole batch for one changed source.
option(IDEORA_UNITY "Compile the libraries and test programs in batches of sources" OFF)
include(IdeoraUnitySkip)
function(ideora_unity target)
  if(NOT IDEORA_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(file IN LISTS IDEORA_UNITY_SKIP)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} PROPERTIES
                                SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# moc reads only a target's own headers, none that a build makes, so a target's moc and sources
# need not wait for the libraries it links: a cold build then keeps every core busy instead of
# working through the layers one library at a time.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Subsystems built without Qt; every other one reaches Qt's headers through the view.
set(IDEORA_CORE_SUBSYSTEMS framework planning mapmodel)

# Most of a unit's compile time is spent parsing the standard library, GoogleTest and Qt headers
# it includes. Targets of one kind (libraries or test programs, with or without Qt) share one
# precompiled header, made by a small target of that kind's flags that holds nothing else: a
# header per target cost about as much as compiling the targets' sources. ccache keeps working
# through the scripts' sloppiness.
function(ideora_pch_headers out)
  cmake_parse_arguments(ARG "TEST;QT" "" "" ${ARGN})
  set(headers <algorithm> <cstdint> <functional> <map> <memory> <set> <string> <unordered_map>
              <vector>)
  if(ARG_TEST)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  if(ARG_QT)
    list(APPEND headers <QtCore/QObject> <QtCore/QString> <QtGui/QImage> <QtGui/QPainter>
                <QtWidgets/QWidget>)
  endif()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# What a header's maker and its users must agree on beyond their own flags: clang refuses a header
# made without threads in a unit that has them, which some system libraries' flags switch on.
function(ideora_pch_options target)
  target_compile_options(${target} PRIVATE -pthread)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# The target that makes one kind's header. It takes the flags its users must share with it (the
# optimisation level comes from the folder it is made in, as for its users).
function(ideora_pch_host host)
  cmake_parse_arguments(ARG "TEST;QT" "" "OPTIONS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/ideora_pch_host.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Only makes the shared precompiled header.\nnamespace {}\n")
  endif()
  add_library(${host} OBJECT ${source})
  ideora_apply_flags(${host})
  target_compile_options(${host} PRIVATE ${ARG_OPTIONS})
  if(ARG_QT)
    target_link_libraries(${host} PRIVATE Qt6::Widgets)
  endif()
  if(ARG_TEST)
    target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
  endif()
  set(kind)
  if(ARG_TEST)
    list(APPEND kind TEST)
  endif()
  if(ARG_QT)
    list(APPEND kind QT)
  endif()
  ideora_pch_headers(headers ${kind})
  target_precompile_headers(${host} PRIVATE ${headers})
  ideora_pch_options(${host})
endfunction()

function(ideora_precompile target folder)
  if(NOT IDEORA_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  set(kind)
  set(host ideora_pch)
  set(options)
  if(ARG_TEST)
    list(APPEND kind TEST)
    string(APPEND host _test)
  else()
    string(APPEND host _lib)
    if(IDEORA_FUZZ)
      set(options -fsanitize=fuzzer-no-link)
    endif()
  endif()
  if(NOT folder IN_LIST IDEORA_CORE_SUBSYSTEMS)
    list(APPEND kind QT)
    string(APPEND host _qt)
  endif()
  if(NOT TARGET ${host})
    ideora_pch_host(${host} ${kind} OPTIONS ${options})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
  ideora_pch_options(${target})
endfunction()

function(ideora_apply_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(IDEORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(IDEORA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(IDEORA_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# ideora_library(<folder> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [QT])
# Builds every source under <folder>/ into the static library ideora_<folder>.
function(ideora_library folder)
  cmake_parse_arguments(ARG "QT" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  set(target ideora_${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  ideora_apply_flags(${target})
  ideora_precompile(${target} ${folder})
  ideora_unity(${target})
  # Coverage for the fuzzer, in the libraries only: the same build serves the fuzz targets, which
  # link the fuzzer, and the unit tests, which do not.
  if(IDEORA_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# ideora_test(<folder> [QT] [SHARDS n] [ALONE pattern...] [DEPS ...]): one GoogleTest executable
# per library. Run whole, a program that takes minutes under the sanitizers is split into n parts
# that CTest runs side by side, and its tests that take most of that time (GoogleTest patterns)
# run as one test of their own that starts first, so that no part is left running alone at the
# end. Run whole, the programs also run at the lowest priority: the window tests beside them
# (tests/CMakeLists.txt) mostly wait on the display, and then get the processor at once.
function(ideora_test folder)
  cmake_parse_arguments(ARG "QT" "SHARDS" "DEPS;ALONE" ${ARGN})
  set(target ${folder}_tests)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ideora_${folder} ideora_test_support ${ARG_DEPS}
                        GTest::gtest GTest::gmock)
  if(ARG_QT)
    target_link_libraries(${target} PRIVATE ideora_test_main_qt)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  else()
    target_link_libraries(${target} PRIVATE ideora_test_main)
  endif()
  target_compile_definitions(${target} PRIVATE IDEORA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                             IDEORA_SHARED_FIXTURES="${PROJECT_SOURCE_DIR}/../shared/fixtures")
  ideora_apply_flags(${target})
  ideora_precompile(${target} ${folder} TEST)
  ideora_unity(${target})
  set(rest)
  if(IDEORA_TEST_PER_PROGRAM AND ARG_ALONE)
    list(JOIN ARG_ALONE ":" alone)
    add_test(NAME ${target}.long COMMAND nice -n 19 $<TARGET_FILE:${target}> --gtest_brief=1
                                         --gtest_filter=${alone})
    set_tests_properties(${target}.long PROPERTIES TIMEOUT 1800 ENVIRONMENT
                         "QT_QPA_PLATFORM=offscreen" COST 180)
    set(rest --gtest_filter=-${alone})
  endif()
  if(IDEORA_TEST_PER_PROGRAM AND ARG_SHARDS)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${target}.${i} COMMAND nice -n 19 $<TARGET_FILE:${target}> --gtest_brief=1
                                           ${rest})
      set_tests_properties(${target}.${i} PROPERTIES TIMEOUT 1800 ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}"
        COST 100)
    endforeach()
  elseif(IDEORA_TEST_PER_PROGRAM)
    add_test(NAME ${target} COMMAND nice -n 19 $<TARGET_FILE:${target}> --gtest_brief=1 ${rest})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1800)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
