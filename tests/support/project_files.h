// The project's own files for tests that load them: res/ mounted as "res://" through the real
// file system over a fresh temporary user directory, and everything put back on Close.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/program.h"
#include "engine/data/file_system.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "platform/linux/linux_options.h"
#include "tests/support/test_engine.h"

namespace test_support {

class ProjectFiles {
public:
    // Starts the engine's file system on res/ with a fresh directory "/tmp/<name>-XXXXXX" as the
    // user directory. Failures are fatal gtest failures the caller checks.
    void Open(TestEngine& engine, const char* name) {
        MakeUserRoot(name);
        if (::testing::Test::HasFatalFailure()) return;
        Mount(engine, false);
    }
    // As Open, as a program of width x height sees it: DRI_Program points at a blank program of
    // that screen, and the configured program's user folders ("dev", "game") are made.
    void OpenAsProgram(TestEngine& engine, const char* name, int width, int height) {
        MakeUserRoot(name);
        if (::testing::Test::HasFatalFailure()) return;
        saved_configured_ = DRI_ConfiguredProgram;
        saved_program_ = DRI_Program;
        as_program_ = true;
        snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
        snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "game");
        memset(&program_, 0, sizeof program_);
        program_.parameters.width = width;
        program_.parameters.height = height;
        DRI_Program = &program_;
        Mount(engine, true);
    }
    // Stops the file system, gives back the options (and program) it replaced and removes the
    // user directory; does nothing when Open made no directory.
    void Close() {
        if (!open_) return;
        open_ = false;
        DRI_ShutdownFileSystem();
        DR_FileSystem_RemoveSearchPath("res://");
        DRI_LinuxOptions = saved_options_;
        if (as_program_) {
            DRI_ConfiguredProgram = saved_configured_;
            DRI_Program = saved_program_;
            as_program_ = false;
        }
        const std::string command = "rm -rf '" + user_root_ + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }

private:
    void MakeUserRoot(const char* name) {
        std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        user_root_ = pattern;
        saved_options_ = DRI_LinuxOptions;
        open_ = true;
        res_ = std::string(GLOOMKIN_SOURCE_DIR) + "/res";
        DRI_LinuxOptions.res_dir = res_.c_str();
        DRI_LinuxOptions.user_dir = user_root_.c_str();
    }
    void Mount(TestEngine& engine, bool user_folders) {
        engine.With(&dr_api_t::fs, DRI_FillFileSystemTable);
        ASSERT_TRUE(DRI_InitFileSystem());
        if (user_folders) DRI_InitUserDirectories();
        DR_FileSystem_AddSearchPath("res://", false);
    }

    std::string res_, user_root_;
    LinuxOptions saved_options_;
    dr_program_t program_{};
    dr_program_t saved_configured_{};
    dr_program_t* saved_program_ = nullptr;
    bool open_ = false, as_program_ = false;
};

// Releases each named picture the test loaded until nothing holds it: the pictures outlive the
// renderer, and released they hibernate, so the next test's renderer gives them new textures.
inline void ReleaseProjectBitmaps(dr_graphics_api_t* graphics, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        dr_bitmap_t* bitmap = graphics->DR_Graphics_GetBitmapWithCacheMode(name, DR_CACHE_LOOKUP_ONLY);
        for (int i = 0; bitmap && bitmap->references > 0 && i < 100000; i++) {
            graphics->DR_Graphics_ReleaseBitmap(bitmap);
        }
    }
}

}  // namespace test_support
