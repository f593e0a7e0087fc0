// The developer screen "StageOptimizer", opened from the stage editor's tool button: it walks
// the active stage one chunk per frame, keeping only the 3 x 3 block of chunks around the one it
// works on loaded, and checks every stage object (duplicate ids, PUIDs that are temporary,
// outside their chunk's range or used twice, references into other chunks, and the delegate's
// own checks). Problems are counted per chunk on a colour map of the chunk grid, whose cells
// show their reports when clicked. "Optimize" also moves PUIDs into their chunks' ranges and
// saves what it changed; a single-chunk stage instead has its PUIDs compacted.
//
// Chunks are freed and loaded without being saved, so while a loaded chunk holds unsaved object
// changes the screen frees nothing and starts no run on a multichunk stage: it asks for the
// stage to be saved first.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class Stage;
class StageChunk;
class StageObject;
class UIComp;
struct dr_event_t;

// Per-type object counts (type ids 0 to 7) with a divisor for the text form.
struct StageObjectTypeCounts {
    int32_t counts[8] = {};
    int32_t divisor = 1;
    void Reset(int32_t new_divisor);
    // "NAME=value" for each type whose count / divisor (integer division; a divisor of 0
    // gives 0) is not 0, in type order, separated by single blanks.
    String ToText() const;
};

// UI file "editor/ui/StageOptimizer.xml": the marker "Map" (custom drawn, sized here), the
// checkboxes "DrawAtlas", "call_delegate_validation_methods" and "resave_all_chunks", the texts
// "TimeElapsed" and "Progress" and the buttons "Validate", "Optimize" and "Close".
class ScreenStageOptimizer : public Screen {
public:
    static constexpr const char* kName = "StageOptimizer";
    enum Mode { kModeValidate = 1, kModeOptimize = 2 };
    static constexpr int kMouseLeft = 510;
    static constexpr int kMouseRight = 511;
    static constexpr const char* kUnsavedTitle = "Warning";
    static constexpr const char* kUnsavedText =
        "Save your stage before using the stage optimizer. It frees and loads chunks without saving them, "
        "so unsaved changes in loaded chunks would be lost.";

    ScreenStageOptimizer();
    ~ScreenStageOptimizer() override = default;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // "TimeElapsed", the components, then alpha 1, white and blend mode 1.
    void OnDraw() override;
    // The chunk map in "Map".
    void OnDrawComp(UIComp* comp) override;
    // One chunk per frame while running; the last one finishes the run.
    void OnUpdate(float dt) override;
    // Chunk updating and data structure validation off, every loaded chunk freed (nothing on a
    // multichunk stage with unsaved chunk changes, which gets the warning instead), the results
    // reset.
    void OnEnter() override;
    // Both settings back.
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // 'M' leaves, 'V' runs the delegate's chunk check on the selected chunk; presses (and
    // left-button drags) on the map pick chunks.
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    // The buttons.
    void ClickValidate();
    void ClickOptimize();

    void StartProcessing(int32_t run_mode);
    void ProcessChunk(StageChunk* chunk);
    void FinishProcessing();
    // False when the object is invalid; problems are counted on its chunk.
    bool ValidateStageObject(StageObject* object);
    String GetSummaryText() const;
    // Loads the 3 x 3 block of chunks around the chunk at once and frees every other loaded
    // chunk (a single-chunk stage keeps its one chunk as it is).
    void LoadChunksAround(StageChunk* chunk);
    void ResetResults();
    // The chunk under the stage point: the left button selects it (or clears a selection of
    // it), the right button clears the selection; "Progress" shows the selected chunk's report.
    void SelectChunkAt(int32_t button, float x, float y);
    // Whether freeing chunks would lose unsaved changes: a multichunk stage with a loaded chunk
    // holding modified objects. The warning popup is shown when it would.
    bool WarnIfUnsavedChunks();

    // The state, public for the tools and tests.
    Stage* stage = nullptr;
    Array<int32_t> error_counts;  // per chunk, index y x W + x
    Array<String> reports;
    int32_t selected_chunk = -1;
    int32_t start_time = 0, end_time = 0, entry_time = 0;
    struct SeenId {
        String id;
        String description;
    };
    Array<SeenId> seen_ids;
    int32_t mode = kModeValidate;
    bool running = false;
    int32_t next_chunk = -1;
    uint32_t lowest_puid = 2147483647u, highest_puid = 0;
    std::unordered_set<uint32_t> puids;
    bool delegate_validation = false;
    bool resave_all = false;
    StageObjectTypeCounts totals, maxima, averages;
    bool saved_data_structure_validation = true;

private:
    void SetProgress(const String& text);
    // A problem of the object's chunk: its count and its report.
    void CountProblem(const StageObject* object, const String& message);
    // The stage through its own save (with the delegate's hooks) to its file in the search paths.
    void SaveStage();
    void DrawMap(UIComp* map);
};
