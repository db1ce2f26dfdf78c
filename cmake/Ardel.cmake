# Build conventions shared by every folder.

add_compile_options(-ffp-contract=off -fno-fast-math)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>)
# g++ 12's flow analysis at -O2 and above reports libstdc++ string concatenation (-Wrestrict,
# -Wstringop-overflow) and variant-like unions (-Wmaybe-uninitialized) falsely; the Debug build,
# where CI treats warnings as errors, keeps all three.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict> $<$<COMPILE_LANGUAGE:CXX>:-Wno-stringop-overflow>
                      $<$<COMPILE_LANGUAGE:CXX>:-Wno-maybe-uninitialized>)
endif()
# A test tree links over a hundred executables with full debug information: compressed, the
# sections take a fraction of the disk, and debuggers and symbolizers read them as before.
add_link_options(-Wl,--compress-debug-sections=zlib)
if(ARDEL_WERROR)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
if(ARDEL_SANITIZE)
  # Without UBSan's null and alignment checks: they sit on every member access, and each site's
  # descriptor, kept once per unit for every inline function, made up most of each executable
  # (over half the test tree's disk). A null dereference still stops under AddressSanitizer, and
  # x86-64 reads unaligned data as it is.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  # Position-dependent executables: the sanitizers' instrumented globals then need no dynamic
  # relocations, which otherwise take a quarter of each test executable.
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all -no-pie)
endif()
if(ARDEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(ARDEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Instruction-set files: a source named FooSse41.cpp, FooAvx2.cpp, FooFma.cpp, FooPclmul.cpp, FooF16c.cpp or FooBmi2.cpp
# holds kernels for that extension and is compiled with it enabled; the code around it picks
# them only after asking cpuFeatures(). Only x86-64 has such files, so another target stops
# here with the file's name rather than deep inside its intrinsics.
function(ardel_instruction_set_options sources)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    set(options "")
    if(stem MATCHES "Sse2$")
      set(options "-msse2")
    elseif(stem MATCHES "Sse41$")
      set(options "-msse4.1")
    elseif(stem MATCHES "Avx2$")
      set(options "-mavx2")
    elseif(stem MATCHES "Fma$")
      set(options "-mavx2;-mfma")
    elseif(stem MATCHES "Pclmul$")
      set(options "-msse4.1;-mpclmul")
    elseif(stem MATCHES "F16c$")
      set(options "-mavx;-mf16c")
    elseif(stem MATCHES "Bmi2$")
      set(options "-mbmi2")
    endif()
    if(options)
      if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        message(FATAL_ERROR "${source} holds x86-64 kernels; this build targets ${CMAKE_SYSTEM_PROCESSOR}")
      endif()
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${options}")
    endif()
  endforeach()
endfunction()

# ardel_library(<target> [SUBDIRS <dir>...] [DEPS <public deps>...] [PRIVATE_DEPS <deps>...])
# One static library from the folder's *.cpp (and those of the named subfolders, such as the
# Linux layer). Headers are included by their path from the project root:
#   #include "framework/core/String.h"
function(ardel_library name)
  cmake_parse_arguments(A "" "" "SUBDIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(dir IN LISTS A_SUBDIRS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${more})
  endforeach()
  if(NOT sources)
    # A folder whose first sources are still to come builds as an empty library.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  ardel_instruction_set_options("${sources}")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY ARDEL_LIBRARIES "${name}|${folder}")
endfunction()

# The *.cpp of a tests or bench folder (the current one when none is named) and of the named
# subfolders, which mirror those of a library that groups its files by concern.
function(ardel_folder_sources out folder)
  if(NOT folder)
    set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  foreach(dir IN LISTS ARGN)
    file(GLOB more CONFIGURE_DEPENDS ${folder}/${dir}/*.cpp)
    list(APPEND sources ${more})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# For each library, adds the folder that mirrors it below the current one: through the
# folder's own CMakeLists.txt when it has one, else by calling <default>(<library> FOLDER ..)
# when a default is named.
function(ardel_add_mirrored_folders default)
  get_property(libraries GLOBAL PROPERTY ARDEL_LIBRARIES)
  foreach(entry IN LISTS libraries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 library)
    list(GET parts 1 folder)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    if(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir} ${CMAKE_CURRENT_BINARY_DIR}/${folder})
    elseif(default AND EXISTS ${dir})
      cmake_language(CALL ${default} ${library} FOLDER ${dir})
    endif()
  endforeach()
endfunction()

# How long CTest lets one test run: a guard against a hang, not a measure. Heavy cases (random
# runs, encoders) take minutes under the sanitizers on a loaded machine.
set(ARDEL_TEST_TIMEOUT 1800)

# ardel_tests(<library> [NAME <executable>] [LIBS <extra libs>...] [FOLDER <tests folder>]
#             [SUBDIRS <subfolder>...])
# One GoogleTest executable (<library>_tests unless named) from the test folder's *.cpp and
# those of the named subfolders, each test registered with CTest and labelled with the
# library's name (ctest -L). Tests find their data under tests/data and can call tools such as
# /usr/bin/python3.
function(ardel_tests library)
  cmake_parse_arguments(A "" "FOLDER;NAME" "LIBS;SUBDIRS" ${ARGN})
  ardel_folder_sources(sources "${A_FOLDER}" ${A_SUBDIRS})
  if(NOT sources)
    return()
  endif()
  set(exe ${library}_tests)
  if(A_NAME)
    set(exe ${A_NAME})
  endif()
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${library} ${A_LIBS} ardel_test_support GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT ${ARDEL_TEST_TIMEOUT} LABELS ${library} ENVIRONMENT "ARDEL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# ardel_bench(<library> [NAME <executable>] [LIBS <peer libs>...] [FOLDER <bench folder>]
#             [SUBDIRS <subfolder>...])
# One Google Benchmark executable (<library>_bench unless named) from the folder's *.cpp and
# those of the named subfolders. Benchmarks are named "Case:impl[/args]"; the shared main
# prints, for every case, each peer's time as a ratio of ours.
function(ardel_bench library)
  cmake_parse_arguments(A "" "FOLDER;NAME" "LIBS;SUBDIRS" ${ARGN})
  ardel_folder_sources(sources "${A_FOLDER}" ${A_SUBDIRS})
  if(NOT sources)
    return()
  endif()
  set(exe ${library}_bench)
  if(A_NAME)
    set(exe ${A_NAME})
  endif()
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${library} ${A_LIBS} ardel_bench_main benchmark::benchmark Threads::Threads)
endfunction()

# ardel_fuzzer(<name> <source> LIBS <libs>...)
# With ARDEL_FUZZ a libFuzzer binary; otherwise a replay binary run by CTest over the kept
# inputs in tests/data/fuzz/<name>/ (every input that once crashed a parser stays there).
# Either runs with a private HOME (fuzz/support/PrivateHome.cpp).
function(ardel_fuzzer name source)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  set(exe fuzz_${name})
  add_executable(${exe} ${source} ${PROJECT_SOURCE_DIR}/fuzz/support/PrivateHome.cpp)
  target_link_libraries(${exe} PRIVATE ${A_LIBS} Threads::Threads)
  if(ARDEL_FUZZ)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${exe} PRIVATE ardel_fuzz_replay)
    if(ARDEL_TESTS)
      add_test(NAME fuzz_replay.${name} COMMAND ${exe} ${PROJECT_SOURCE_DIR}/tests/data/fuzz/${name})
      set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT ${ARDEL_TEST_TIMEOUT})
    endif()
  endif()
endfunction()
