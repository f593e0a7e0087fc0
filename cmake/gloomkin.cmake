# Build helpers shared by every area of the tree.

# One static library per source folder: every .cpp below the calling folder.
# Includes are written from the repository root ("engine/core/string.h").
function(gloomkin_add_library name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    gloomkin_library_pch(${name})
endfunction()

# In the clang sanitizer build (the test build `make test` makes) the libraries precompile the
# standard headers that the engine's widely included headers pull in, once for the whole tree
# (gloomkin_library_pch): every library of gloomkin_add_library compiles with the same options.
# No library source defines anything before its first include, so none sees those headers
# differently. The other builds compile as before.
function(gloomkin_library_pch name)
    if(NOT GLOOMKIN_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    if(NOT TARGET gloomkin_library_pch)
        set(source ${PROJECT_BINARY_DIR}/gloomkin_library_pch.cpp)
        if(NOT EXISTS ${source})
            file(WRITE ${source} "// The owner of the libraries' shared precompiled header.\n")
        endif()
        add_library(gloomkin_library_pch OBJECT ${source})
        target_precompile_headers(gloomkin_library_pch PRIVATE <algorithm> <atomic> <cmath> <cstdint> <cstdio>
            <cstdlib> <cstring> <functional> <map> <memory> <mutex> <random> <string> <thread> <unordered_map>
            <vector>)
    endif()
    target_precompile_headers(${name} REUSE_FROM gloomkin_library_pch)
endfunction()

# One test program per test folder, from every *_test.cpp (and helper .cpp) of the calling
# folder; named test_<folder path with underscores> (tests/engine/core -> test_engine_core).
# The sanitizer settings and leak suppressions come from one object library.
# CTest runs each program whole, or split into SHARDS processes (GoogleTest's sharding) for the
# long ones, so that the shards spread over the cores. Tests that start the whole engine start it
# as a child process themselves. The ThreadSanitizer build lists every test case on its own, so
# that its run can pick the threaded ones by name.
#   gloomkin_add_tests(LIBS engine_core ... [EXCLUDE file.cpp ...] [SHARDS n])
function(gloomkin_add_tests)
    cmake_parse_arguments(T "" "SHARDS" "LIBS;EXCLUDE" ${ARGN})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" prefix "${rel}")
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(excluded ${T_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    set(target test_${prefix})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE gloomkin_test_defaults ${T_LIBS} GTest::gtest_main GTest::gmock)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    gloomkin_test_compile_options(${target})
    gloomkin_register_tests(${target} "${T_SHARDS}")
    gloomkin_unity_tests(${target})
    set(GLOOMKIN_TEST_TARGET ${target} PARENT_SCOPE)
endfunction()

# The tests' own code in the sanitizer build: under AddressSanitizer but not optimised, without
# line tables (a failed check names its own file and line), without the fuzzer's coverage, which
# only the libraries need, and without UBSan's checks, which stay on the libraries and the game
# the tests drive: the checks cost a test file a third of its compile time, and the test code is
# mostly assertions. Together this more than halves the time to compile a test.
# Every test program also precompiles the test framework and the standard headers most tests
# include. With clang the programs share one precompiled header, built once for the whole tree
# (gloomkin_test_pch): they compile with the same options, and clang takes the definitions some
# add (GLOOMKIN_WINDOW_HOST, SDL's _REENTRANT) beside it. GCC refuses a precompiled header made
# without the command line's definitions, so there each program precompiles its own.
function(gloomkin_test_compile_options target)
    if(GLOOMKIN_SANITIZE)
        target_compile_options(${target} PRIVATE -O0 -g0
            $<$<CXX_COMPILER_ID:Clang>:-fno-sanitize=fuzzer-no-link>
            $<$<CXX_COMPILER_ID:Clang>:-fno-sanitize=undefined>)
    endif()
    set(headers <gtest/gtest.h> <algorithm> <cmath> <cstdio> <cstdlib> <cstring> <functional> <map>
        <memory> <set> <string> <vector>)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_precompile_headers(${target} PRIVATE ${headers})
        return()
    endif()
    if(NOT TARGET gloomkin_test_pch)
        set(source ${PROJECT_BINARY_DIR}/gloomkin_test_pch.cpp)
        if(NOT EXISTS ${source})
            file(WRITE ${source} "// The owner of the test programs' shared precompiled header.\n")
        endif()
        add_library(gloomkin_test_pch OBJECT ${source})
        target_link_libraries(gloomkin_test_pch PRIVATE GTest::gtest)
        if(GLOOMKIN_SANITIZE)
            target_compile_options(gloomkin_test_pch PRIVATE -O0 -g0
                $<$<CXX_COMPILER_ID:Clang>:-fno-sanitize=fuzzer-no-link>
                $<$<CXX_COMPILER_ID:Clang>:-fno-sanitize=undefined>)
        endif()
        target_precompile_headers(gloomkin_test_pch PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM gloomkin_test_pch)
endfunction()

# Compiles a test program eight test files at a time (one unity file each), so that the engine's
# headers are parsed once per batch instead of once per file; the files named after SKIP, whose
# file-local names clash with another file's, are compiled on their own. Every program of
# gloomkin_add_tests is compiled so; a folder whose files clash calls this again with its SKIP
# list, or turns UNITY_BUILD off for its program. The batches change the order in which the
# program's tests register and run. Clang only (the sanitizer build that `make test` makes): GCC
# warns of every test fixture holding a type of its file's anonymous namespace once the file is
# included into another.
#   gloomkin_unity_tests(target [SKIP file.cpp ...])
function(gloomkin_unity_tests target)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    cmake_parse_arguments(U "" "" "SKIP" ${ARGN})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    foreach(skipped ${U_SKIP})
        set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${skipped} TARGET_DIRECTORY ${target}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
endfunction()

# Registers a test program with CTest: whole, or as SHARDS processes; every test case on its
# own in the ThreadSanitizer build, where a case may take several times as long: a whole quest
# played by the automatic player runs for minutes under the sanitizer.
function(gloomkin_register_tests target shards)
    if(GLOOMKIN_TSAN)
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT 1500 ENVIRONMENT "${GLOOMKIN_TEST_ENVIRONMENT}")
        return()
    endif()
    if(NOT shards)
        set(shards 1)
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
        if(shards EQUAL 1)
            set(name ${target})
        else()
            set(name ${target}_shard${index})
        endif()
        add_test(NAME ${name} COMMAND ${target})
        set_tests_properties(${name} PROPERTIES TIMEOUT 3600 ENVIRONMENT
            "${GLOOMKIN_TEST_ENVIRONMENT};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
        # Memory, in slots of 256 MiB, which make test hands CTest from the machine's free memory
        # (scripts/make-test.sh): a program whose tests run the game in child processes holds
        # about a GiB while it runs, the others far less. With more jobs than the memory holds,
        # CTest waits for slots rather than the kernel ending children for want of memory.
        if(target MATCHES "_runs|^test_game_|^test_integration|^test_platform_linux|^test_tools_debug|^test_tools_gallery|^gloomkin_")
            set(slots 4)
        else()
            set(slots 1)
        endif()
        set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "memory:${slots}")
        # The seconds the program took in a measured run (tests/CMakeLists.txt), as CTest's cost:
        # without a timing history of its own (a fresh build) CTest then starts the longest
        # programs first, so that a long one started last does not end the run alone.
        set(cost ${GLOOMKIN_TEST_COSTS})
        list(FILTER cost INCLUDE REGEX "^${name}=")
        if(cost)
            string(REGEX REPLACE "^[^=]*=" "" cost "${cost}")
            set_tests_properties(${name} PROPERTIES COST ${cost})
        endif()
    endforeach()
endfunction()

# What every test process runs with: no display and no sound device needed, and GoogleTest
# printing only what failed.
set(GLOOMKIN_TEST_ENVIRONMENT
    "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;GTEST_BRIEF=1")

# The engine's layers and the platform libraries as one group the linker rescans: the layers
# call the platform contract, which the platform libraries implement on top of the layers.
set(GLOOMKIN_ENGINE_WITH_PLATFORM
    "$<LINK_GROUP:RESCAN,engine_startup,engine_audio_input_services,engine_shader_translators,engine_shader_compiler,engine_graphics,engine_data,engine_core,platform_linux,platform_linux_files,platform_linux_system>")
# The same for programs that need only files below the start-up layer.
set(GLOOMKIN_DATA_WITH_PLATFORM
    "$<LINK_GROUP:RESCAN,engine_data,engine_core,platform_linux_files,platform_linux_system>")
