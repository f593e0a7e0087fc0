// The developer screen "BitmapBrowser": every bitmap in the engine's bitmap slots when the screen
// is entered, filtered by a typed text, the selected one previewed (fitted, never enlarged;
// sequences animate). It answers nothing; it is opened by its name and left with "Back".
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/editor/editor_list_filter.h"
#include "framework/screens/screen.h"
#include "framework/services/asset_manager.h"

struct dr_event_t;

// UI file "editor/ui/BitmapBrowser.xml": the edit box "Filter", the list box "FileList", the
// text "NumberOfFiles", the panel "PreviewPanel", the button "Preview" (the preview's area),
// the button "Back" and the backdrop "fader".
class ScreenBitmapBrowser : public Screen {
public:
    static constexpr const char* kName = "BitmapBrowser";

    ScreenBitmapBrowser();
    // The previews are released when the screen leaves; a static screen outlives the engine.
    ~ScreenBitmapBrowser() override = default;

    bool OnLoad() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;

    // The names of the bitmap slots in slot order.
    void CollectEntries();
    void RebuildList();
    // The selected line's name (empty when none is selected).
    String GetSelectedName() const;
    // Whether the selected name names a bitmap the engine has (a lookup that loads nothing).
    bool CanPreview() const;

    Array<String> entries;
    EditorListFilter filter;
    AssetManager assets;
};
