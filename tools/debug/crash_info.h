// The crash information: a small record of where the game is (screens, stage, context, player
// position, last generated level, perks and items), kept in "user://crash-info.xml" while the
// game runs, so that the next start can tell that the previous run did not end cleanly.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

// One equipped item as the record names it: its type id and the type ids of its affixes.
struct CrashInfoItem {
    String type_id;
    Array<String> affix_ids;
};

// One player as the record sees it.
struct CrashInfoPlayer {
    float position[3] = {0.0f, 0.0f, 0.0f};
    Array<String> perk_ids;       // perks without a type are left out
    Array<CrashInfoItem> items;   // equipped items in slot order
};

// What the record reads from the running game at each refresh. The default answers as a game
// with no players and no stage.
class CrashInfoSource {
public:
    virtual ~CrashInfoSource() = default;
    virtual int GetPlayerCount() const;
    // False when the player does not exist.
    virtual bool GetPlayer(int index, CrashInfoPlayer* player) const;
    // The current stage's name (its file path as loaded); empty without a stage.
    virtual String GetStageName() const;
};

// The few facts of a level's instructions the record keeps; the level flow copies them from the
// instructions of the level it enters (the tools see no game types).
struct CrashInfoGeneration {
    int32_t seed = 0;
    int32_t kind = 0;              // 1 is the procedural generation
    const char* layout = nullptr;  // the layout's name; null when there is none
    const char* biome = nullptr;   // the biome id
};

// Opens the issue reporter (capture only the stage, title, description, severity 0..100); the
// game sets it at start-up. Null: the crash popup's "Report Crash" only closes the popup.
typedef void (*CrashReportOpener)(bool capture_stage, const char* title, const char* description, int severity);
void SetCrashReportOpener(CrashReportOpener opener);
CrashReportOpener GetCrashReportOpener();

class CrashInfo {
public:
    static const char* const kFileName;  // "user://crash-info.xml"

    // The game's one record.
    static CrashInfo& Instance();

    // Enables the record (only the first call counts).
    void Activate();
    // The start-up check: true when the previous run's unclean exit was shown in a popup.
    bool CheckPreviousSession();
    // The per-frame step: saves what changed.
    void Update();
    // Set on another of the engine's threads, the context is taken up by the main thread's
    // next Update.
    void SetContext(const char* text);
    void SetLastGeneration(const CrashInfoGeneration& generation);
    // Writes the file with clean_exit="1" on the calling thread, after every earlier write,
    // and stops tracking.
    void MarkCleanExit();
    // The crash description for a crash report.
    String GetReportText() const;

    // Internal steps, public for the popup and the tests.
    void Save();
    void Refresh(bool force);
    String ToXml() const;

    // Popup callbacks; the user pointer is the record.
    static void OnReportButton(const char* id, void* user_pointer);
    static void OnExitButton(const char* id, void* user_pointer);

    // Null restores the default source. The record does not own the source.
    void SetSource(const CrashInfoSource* new_source);
    // Replaces the file write (path, text) for every record; null restores the real one.
    typedef bool (*FileWriter)(const char* path, const char* text, size_t length);
    static void SetFileWriterForTesting(FileWriter writer);

    bool tracking = false;
    bool clean_exit = true;
    bool enabled = false;
    bool dirty = false;
    String stack_trace;
    int32_t last_gen_seed = 0;
    String last_gen_layout = "notset";
    String last_gen_biome = "notset";
    String screen;
    String stage;
    String context;
    float player_pos[3] = {0.0f, 0.0f, 0.0f};
    String crash_version;
    String perks;
    String items;

private:
    const CrashInfoSource* source = nullptr;
};
