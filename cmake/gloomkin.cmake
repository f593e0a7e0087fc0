# Build helpers shared by every area of the tree.

# One static library per source folder: every .cpp below the calling folder.
# Includes are written from the repository root ("engine/core/string.h").
function(gloomkin_add_library name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# One test program per test folder, from every *_test.cpp (and helper .cpp) of the calling
# folder; named test_<folder path with underscores> (tests/engine/core -> test_engine_core).
# The sanitizer settings and leak suppressions come from one object library. Each test case
# runs in its own process under CTest.
#   gloomkin_add_tests(LIBS engine_core ... [EXCLUDE file.cpp ...])
function(gloomkin_add_tests)
    cmake_parse_arguments(T "" "" "LIBS;EXCLUDE" ${ARGN})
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
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
    set(GLOOMKIN_TEST_TARGET ${target} PARENT_SCOPE)
endfunction()

# The engine's layers and the platform libraries as one group the linker rescans: the layers
# call the platform contract, which the platform libraries implement on top of the layers.
set(GLOOMKIN_ENGINE_WITH_PLATFORM
    "$<LINK_GROUP:RESCAN,engine_startup,engine_audio_input_services,engine_shader_translators,engine_shader_compiler,engine_graphics,engine_data,engine_core,platform_linux,platform_linux_files,platform_linux_system>")
# The same for programs that need only files below the start-up layer.
set(GLOOMKIN_DATA_WITH_PLATFORM
    "$<LINK_GROUP:RESCAN,engine_data,engine_core,platform_linux_files,platform_linux_system>")
