// A screen made from a UI file alone: it loads the file when preloaded, draws its components and
// treats every click as handled; the screen manager destroys it when all screens are unloaded.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class ScreenTemplate : public Screen {
public:
    // Marks the screen as made from a UI file.
    ScreenTemplate();
    ~ScreenTemplate() override;

    // Loads the UI file when a path is set; a missing or empty file still gives true.
    bool OnLoad() override;
    void OnDraw() override { DrawComponents(); }
    void OnEnter() override { enter_value = 0; }
    void OnLeave() override {}
    bool OnClick(UIComp* comp) override { (void)comp; return true; }

    // The UI file path; null gives an empty path.
    void SetUIFile(const char* path) { ui_file = path ? path : ""; }
    const char* GetUIFile() const { return ui_file.c_str(); }

    int32_t enter_value;   // cleared on each enter
    String ui_file;
};
