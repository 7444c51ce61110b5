# Build conventions shared by every target of ours: warnings as errors, sanitizer flags, and the
# helpers that make libraries, tests and benchmarks the same way everywhere.

find_program(MIREL_CCACHE ccache)
if(MIREL_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${MIREL_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${MIREL_CCACHE})
endif()

# Linked with lld where it is installed: every test, fuzz and benchmark program links the whole
# engine statically, and lld does that about nine times as fast as the default linker.
# One thread a link: a build links hundreds of programs side by side with its compiles, and lld's
# threads then cost more processor time between them (about twice as much at its default of one a
# core) than they save a single link in wall time.
find_program(MIREL_LLD ld.lld)
if(MIREL_LLD)
    add_link_options(-fuse-ld=lld LINKER:--threads=1)
endif()

# Static libraries are thin archives: they name their objects instead of holding a second copy of
# each, which the build folder would otherwise store twice.
foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# An unsanitized RelWithDebInfo build keeps its debug records in a .dwo beside each object: the
# programs, each of which links the whole engine, then hold only a skeleton that points at them,
# not over a hundred copies of the records. The presets that build and test (default, and the
# sanitizer presets in the objects) keep line tables only, which backtraces and sanitizer reports
# need: full variable and type records cost about a third of a product unit's compile time, and
# only the debug preset, for stepping through, keeps them.
if(MIREL_SANITIZE STREQUAL "")
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-gsplit-dwarf>)
endif()

# 16-byte compare-and-swap for the lock-free containers.
add_compile_options(-mcx16)

# No fused multiply-adds the source does not spell out: otherwise whether a*b+c is contracted is
# the compiler's choice (GCC and clang choose differently), and the physics promises one state
# hash for the same inputs in every build.
add_compile_options(-ffp-contract=off)

if(MIREL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(MIREL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT MIREL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "Unknown MIREL_SANITIZE value '${MIREL_SANITIZE}'")
endif()

# Fuzz builds (the asan preset) instrument all of our code for coverage, under ASan+UBSan; in the
# programs that are not fuzzers the sanitizer runtime answers the coverage calls. Without the check
# of calls through function pointers of the wrong type: with coverage instrumentation, clang 14
# writes that check's prologue data for some delegate trampolines as a difference its assembler
# cannot encode, and the file does not compile.
if(MIREL_BUILD_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# The check build (the asan preset): every product library is compiled one unit per file and without
# its precompiled header, so that neither a batch nor the header hides an include a unit forgets.
option(MIREL_BUILD_CHECK "Compile the product libraries one unit per file, without precompiled headers" OFF)

# Units compiled together, several source files in one: their shared headers are parsed once per
# batch instead of once per file. CMake's own batched builds name each source by its absolute path,
# which would leave a fresh clone elsewhere without a single compiler cache hit (and put that path
# into every __FILE__); these batches name their sources relative to the batch file, which
# CCACHE_BASEDIR keeps the same in every clone. SOURCES are given as to add_executable; generated
# sources, C files and any file marked MIREL_OWN_UNIT (a file whose own names or
# macros cannot share a unit; say why where it is marked) are compiled on their own. The files in
# a batch are not sources of the target themselves (a file may be another target's unit); the
# compiler's dependency records rebuild a batch when one of its files changes. Batches are as even
# as SIZE allows; SIZE 1 compiles every file on its own.
function(mirel_compile_in_batches target size)
    set(batched "")
    set(single "")
    foreach(source IN LISTS ARGN)
        get_filename_component(path ${source} ABSOLUTE)
        get_source_file_property(skip ${source} MIREL_OWN_UNIT)
        get_source_file_property(generated ${source} GENERATED)
        string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" at)
        if(path MATCHES "\\.cpp$" AND NOT skip AND NOT generated AND at EQUAL 0)
            list(APPEND batched ${path})
        else()
            list(APPEND single ${source})
        endif()
    endforeach()
    list(LENGTH batched count)
    if(size LESS 2 OR count LESS 2)
        target_sources(${target} PRIVATE ${ARGN})
        return()
    endif()
    math(EXPR batches "(${count} + ${size} - 1) / ${size}")
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}Batches)
    set(outputs "")
    math(EXPR last "${batches} - 1")
    foreach(batch RANGE ${last})
        # Files [count * batch / batches, count * (batch + 1) / batches).
        math(EXPR first "${count} * ${batch} / ${batches}")
        math(EXPR end "${count} * (${batch} + 1) / ${batches} - 1")
        set(content "// Generated: the units of ${target} compiled together (mirel_compile_in_batches).\n")
        foreach(index RANGE ${first} ${end})
            list(GET batched ${index} path)
            file(RELATIVE_PATH relative ${dir} ${path})
            string(APPEND content "#include \"${relative}\"\n")
        endforeach()
        # Written only when it changes, so that configuring again rebuilds nothing.
        file(CONFIGURE OUTPUT ${dir}/Batch${batch}.cpp CONTENT "${content}")
        list(APPEND outputs ${dir}/Batch${batch}.cpp)
    endforeach()
    # GCC takes every file a batch includes for a header, and reports a class there with a base or
    # member from an unnamed namespace (a test on its file's fixture) as it would in a header.
    set_source_files_properties(${outputs} PROPERTIES COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
    target_sources(${target} PRIVATE ${outputs} ${single})
endfunction()

# How many test files a batch holds (Tests/, Fuzz/, Benchmarks/), in every build: test code is no
# part of the product, so a batch of it hides nothing that ships. Eight keeps every batch well
# within the twenty seconds a unit may take. A test file whose unnamed-namespace helpers share a name
# with another file's, or whose using-directives would reach the files after it, keeps its code in
# a namespace named after the file.
set(MIREL_TEST_BATCH_SIZE 8 CACHE STRING "Test source files compiled together in one unit (1: each on its own)")

set(MIREL_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)

include(${CMAKE_CURRENT_LIST_DIR}/MirelIncludeRoots.cmake)

# Our own code: warnings are errors. Third-party code only ever comes in as system headers. A target
# sees the include roots of its layer (cmake/MirelIncludeRoots.cmake): the layer of its name, else
# of its folder, else the one LAYER names.
function(mirel_target_defaults target)
    cmake_parse_arguments(ARG "" "LAYER" "" ${ARGN})
    target_compile_options(${target} PRIVATE ${MIREL_WARNINGS})
    if(ARG_LAYER)
        set(layer ${ARG_LAYER})
    else()
        mirel_layer_of_target(${target} layer)
    endif()
    if(NOT layer)
        message(FATAL_ERROR "${target}: its folder is no layer's (docs/architecture.md, \"Include rules\"); name one with LAYER")
    endif()
    mirel_use_layer_roots(${target} ${layer})
endfunction()

# With split debug records GCC always writes name indexes for a debugger (.debug_gnu_pubnames and
# .debug_gnu_pubtypes, whatever -gno-pubnames says) into the objects, and every program that links
# the whole engine would carry a copy: nearly three quarters of a test program's records before
# they are compressed, and four fifths of the player's. Nothing here reads them (a debugger finds
# the records through the skeletons), so the linker discards them (cmake/DropNameIndexes.ld, which
# only adds that rule to the linker's own layout) instead of copying and compressing them into
# every program for a later pass to strip.
set(MIREL_DROP_NAME_INDEXES OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND MIREL_SANITIZE STREQUAL "" AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    set(MIREL_DROP_NAME_INDEXES ON)
endif()
function(mirel_drop_name_indexes target)
    if(MIREL_DROP_NAME_INDEXES)
        target_link_options(${target} PRIVATE "LINKER:-T,${PROJECT_SOURCE_DIR}/cmake/DropNameIndexes.ld")
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/DropNameIndexes.ld)
    endif()
endfunction()

# Every executable links the replaced global new/delete, so that plain object allocations are
# labelled as well. It is an object library: a static archive would only pull it in by chance.
function(mirel_add_executable target)
    add_executable(${target} ${ARGN})
    mirel_target_defaults(${target})
    target_link_libraries(${target} PRIVATE MirelNewDelete MirelCore)
    mirel_drop_name_indexes(${target})
endfunction()

# The suites the TSan and GC-stress builds run, each as one target that builds exactly their
# executables; mirel_add_test adds to them.
add_custom_target(MirelTsanSuites)
add_custom_target(MirelGcStressSuites)

# Test code is compiled for a quick build, not for speed or for stepping through: line tables only
# (-g1 keeps function, file and line, inlined frames included, in sanitizer reports and debugger
# backtraces, but drops the variable and type records that were most of a test object's size and
# build time) and -O1, which takes about a quarter more off a test unit. The engine code
# under test keeps the build type's flags. A Debug build keeps its full debug records everywhere.
set(MIREL_TEST_COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O1;-g1>")
# Test code under clang as under GCC: sized deallocation, which GCC has on from C++14 and clang 14
# off (the memory suites call the sized global operators themselves); and no report of an unused
# constant, which GCC's -Wall does not make either: the class declaration macros give every class
# constants that a test's class in an unnamed namespace leaves unused.
list(APPEND MIREL_TEST_COMPILE_OPTIONS
    "$<$<CXX_COMPILER_ID:Clang>:-fsized-deallocation;-Wno-unused-const-variable>")

# Where the libraries are static, every test, fuzz replay and benchmark program links the whole
# engine, debug records and all, so a build holds well over a hundred copies of them: they are
# stored compressed, which takes most of a build folder's size off for a little link time.
# Debuggers and the sanitizers' symbolizers read compressed records as they are.
set(MIREL_TEST_LINK_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:LINKER:--compress-debug-sections=zlib>")
# Under ASan with the fuzzers' coverage tables a position-independent program carries a dynamic
# relocation for every instrumented pointer, a fifth of its size; the test programs load at a fixed
# address instead (the sanitizer needs no randomised layout, and TSan keeps its own). The shared
# libraries of that build carry theirs once.
if(MIREL_SANITIZE STREQUAL "address")
    list(APPEND MIREL_TEST_LINK_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-no-pie>")
endif()
# The shell reaches the engine through host functions that the player host or a test's fake engine
# defines, and a test program that links the shell without calling them defines neither. From
# static libraries such a program never pulls in the callers; from shared ones it links them all,
# so the linker leaves references inside those libraries that nothing calls for the loader, as it
# would from static ones.
if(MIREL_SHARED_LIBRARIES)
    list(APPEND MIREL_TEST_LINK_OPTIONS "LINKER:--allow-shlib-undefined")
endif()

# Libraries and programs that only tests use.
function(mirel_test_target_defaults target)
    target_compile_options(${target} PRIVATE ${MIREL_TEST_COMPILE_OPTIONS})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE ${MIREL_TEST_LINK_OPTIONS})
    endif()
endfunction()

# The GoogleTest and standard headers that every test unit includes, precompiled once per build
# (by MirelTestMain, Tests/CMakeLists.txt) and reused by every other test target; that is why all
# test targets are compiled with the same options (CMake adds -Winvalid-pch, so with -Werror a
# header that cannot be reused fails the build instead of slowing it down). For ccache: gcc units
# name the precompiled header they used in their preprocessed form (-fpch-preprocess), and clang
# leaves the headers' times out of it, since a fresh clone's generated header is newer than the
# one a cached header was built from; scripts/common.sh sets the sloppiness ccache needs.
set(MIREL_TEST_PCH_OPTIONS
    $<$<CXX_COMPILER_ID:GNU>:-fpch-preprocess>
    "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>"
)

include(${CMAKE_CURRENT_LIST_DIR}/MirelProductHeaders.cmake)

function(mirel_use_test_pch target)
    target_compile_options(${target} PRIVATE ${MIREL_TEST_PCH_OPTIONS})
    target_precompile_headers(${target} REUSE_FROM MirelTestMain)
    # GoogleTest's definitions are part of the header.
    target_link_libraries(${target} PRIVATE GTest::gtest)
endfunction()

# One GoogleTest executable per source folder. The standard test main starts the memory manager
# the way the player does; NO_RUNTIME_MAIN leaves the process untouched for tests of start-up itself.
# A test carries its layer's label (MIREL_TEST_LABEL); TSAN marks a suite whose code shares memory
# between threads ("tsan"), GC_STRESS one that runs with a collection at every managed allocation
# ("gcstress"), so that `ctest -L` picks them and MirelTsanSuites / MirelGcStressSuites build them.
# GC_STRESS_SHARDS n splits a suite's stressed run into n units of its own (GoogleTest's sharding),
# for a suite whose stressed run would take longer than a unit may; GC_STRESS_EXCLUDE names tests
# (GoogleTest patterns) left out of the stressed run only, those whose tens of thousands of
# allocations would each be a full collection there, while lighter tests cover the same paths under
# stress. BATCH_SIZE n compiles the
# suite's files n to a unit, for files heavy enough that eight of them would pass twenty seconds
# (never more than MIREL_TEST_BATCH_SIZE).
function(mirel_add_test target)
    cmake_parse_arguments(ARG "NO_RUNTIME_MAIN;TSAN;GC_STRESS" "GC_STRESS_SHARDS;BATCH_SIZE" "SOURCES;LIBS;GC_STRESS_EXCLUDE" ${ARGN})
    mirel_add_executable(${target})
    set(batch ${MIREL_TEST_BATCH_SIZE})
    if(ARG_BATCH_SIZE AND ARG_BATCH_SIZE LESS batch)
        set(batch ${ARG_BATCH_SIZE})
    endif()
    mirel_compile_in_batches(${target} ${batch} ${ARG_SOURCES})
    mirel_test_target_defaults(${target})
    mirel_use_test_pch(${target})
    if(ARG_NO_RUNTIME_MAIN)
        target_link_libraries(${target} PRIVATE GTest::gtest Threads::Threads ${ARG_LIBS})
    else()
        target_link_libraries(${target} PRIVATE MirelTestMain GTest::gtest Threads::Threads ${ARG_LIBS})
    endif()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set(labels ${MIREL_TEST_LABEL})
    if(ARG_TSAN)
        list(APPEND labels tsan)
        add_dependencies(MirelTsanSuites ${target})
    endif()
    if(ARG_GC_STRESS)
        add_dependencies(MirelGcStressSuites ${target})
        if(ARG_GC_STRESS_SHARDS GREATER 1 OR ARG_GC_STRESS_EXCLUDE)
            set(shards 1)
            if(ARG_GC_STRESS_SHARDS GREATER 1)
                set(shards ${ARG_GC_STRESS_SHARDS})
            endif()
            set(filter "")
            if(ARG_GC_STRESS_EXCLUDE)
                list(JOIN ARG_GC_STRESS_EXCLUDE ":" excluded)
                set(filter "--gtest_filter=-${excluded}")
            endif()
            math(EXPR last "${shards} - 1")
            foreach(shard RANGE ${last})
                add_test(NAME ${target}GcStress${shard} COMMAND ${target} --gtest_brief=1 ${filter})
                set_tests_properties(${target}GcStress${shard} PROPERTIES LABELS gcstress TIMEOUT 300 ENVIRONMENT
                    "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
            endforeach()
        else()
            list(APPEND labels gcstress)
        endif()
    endif()
    set_tests_properties(${target} PROPERTIES LABELS "${labels}" TIMEOUT 300)
endfunction()

function(mirel_add_benchmark target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    mirel_add_executable(${target})
    mirel_compile_in_batches(${target} ${MIREL_TEST_BATCH_SIZE} ${ARG_SOURCES})
    target_link_options(${target} PRIVATE ${MIREL_TEST_LINK_OPTIONS})
    target_link_libraries(${target} PRIVATE MirelBenchmarkMain benchmark::benchmark Threads::Threads ${ARG_LIBS})
endfunction()

# A fuzz target: SOURCES define LLVMFuzzerTestOneInput. With MIREL_BUILD_FUZZERS (clang) it is a
# libFuzzer program; in every test build a replay program runs each file of its CORPUS folder
# through the same entry, as an ordinary test. The target's sources are compiled once, for both
# programs; LIBS may name test support object libraries, which reach only the programs that link
# them directly.
function(mirel_add_fuzzer target)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    add_library(${target}Objects OBJECT)
    mirel_compile_in_batches(${target}Objects ${MIREL_TEST_BATCH_SIZE} ${ARG_SOURCES})
    mirel_target_defaults(${target}Objects)
    mirel_test_target_defaults(${target}Objects)
    target_link_libraries(${target}Objects PUBLIC MirelEngine ${ARG_LIBS})
    if(MIREL_BUILD_FUZZERS)
        mirel_add_executable(${target})
        target_link_options(${target} PRIVATE -fsanitize=fuzzer ${MIREL_TEST_LINK_OPTIONS})
        target_link_libraries(${target} PRIVATE ${target}Objects ${ARG_LIBS})
    endif()
    if(MIREL_BUILD_TESTS AND MIREL_BUILD_FUZZERS)
        # The libFuzzer program replays the corpus itself: with -runs=0 it runs every file once and
        # mutates nothing, so the fuzz build links no second program per target.
        add_test(NAME ${target}Replay COMMAND ${target} -runs=0 ${ARG_CORPUS})
        set_tests_properties(${target}Replay PROPERTIES LABELS "${MIREL_TEST_LABEL}" TIMEOUT 300)
    elseif(MIREL_BUILD_TESTS)
        mirel_add_executable(${target}Replay)
        mirel_test_target_defaults(${target}Replay)
        target_link_libraries(${target}Replay PRIVATE MirelFuzzReplayMain ${target}Objects ${ARG_LIBS})
        add_test(NAME ${target}Replay COMMAND ${target}Replay ${ARG_CORPUS})
        set_tests_properties(${target}Replay PROPERTIES LABELS "${MIREL_TEST_LABEL}" TIMEOUT 300)
    endif()
endfunction()
