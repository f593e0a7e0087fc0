// The developer dialog "StageEditorNewStage" that replaces the current stage with a new, empty
// one: a size in cells and, for a multichunk stage, the folder where it is saved at once as
// "index.xml". On success the stage editor restarts on the new stage and the dialog closes;
// a refused creation leaves the stage and the dialog's fields as they were.
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"

struct dr_event_t;

// UI file "editor/ui/StageEditorNewStage.xml": the editboxes "StageWidth", "StageHeight" and
// "Filename", the checkbox "IsMultichunk", the explanation "marker_streamable_details" and the
// buttons "Create" and "Back".
class ScreenStageEditorNewStage : public Screen {
public:
    static constexpr const char* kName = "StageEditorNewStage";
    static constexpr const char* kDefaultSize = "16";
    static constexpr const char* kDefaultFolder = "res://data/stages/new-stage";
    static constexpr int kChunkCells = 20;
    static constexpr int kGroundSubdivisions = 2;
    static constexpr const char* kIndexName = "index.xml";

    ScreenStageEditorNewStage();
    ~ScreenStageEditorNewStage() override = default;

    // Outside the development environment the screen is disabled and loads nothing; TAB walks
    // its fields.
    bool OnLoad() override;
    // The fields back to their defaults, the keyboard focus on the width.
    void OnEnter() override;
    // The multichunk explanation shows while the choice is ticked.
    void OnUpdate(float dt) override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // Enter anywhere creates.
    bool OnEvent(const dr_event_t* event) override;

    // Checks the fields and creates the stage; false (with a popup) when refused.
    bool Create();

    // The index file of a multichunk stage in a folder: "<folder>/index.xml", without doubling
    // a trailing slash.
    static String IndexFileFor(const char* folder);
};
