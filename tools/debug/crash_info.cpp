#include "tools/debug/crash_info.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/data/database_writer.h"
#include "engine/data/file_system.h"
#include "engine/data/profile.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/popup_message.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "engine/core/url_encode.h"

const char* const CrashInfo::kFileName = "user://crash-info.xml";

namespace {

const float kMoveThreshold = 600.0f;
const int kLongestPosPart = 2047;

// Each write replaces the whole file through a temporary sibling and a rename, so a run
// killed mid-write leaves the previous file, never a part of the new one.
bool WriteFileReplacing(const char* path, const char* text, size_t length) {
    return DRI_ReplaceFile(path, text, length);
}

CrashInfo::FileWriter g_file_writer = WriteFileReplacing;

// The one writer of the file. Saves during play queue their text; a single "CrashInfoSaver"
// thread, started when the queue gets work and none is running, writes the newest text
// waiting and ends when the queue is empty. The clean exit empties the queue, waits for the
// running writer and writes last. The state lives for the whole process (a writer may still
// run while globals are destroyed). Lock: "CrashInfoSaver", taken alone.
struct SaverState {
    dr_mutex_t* lock = nullptr;
    Array<String> queue;  // texts waiting, oldest first
    bool running = false;  // a writer thread is alive
};

SaverState& Saver() {
    static SaverState* state = new SaverState;
    return *state;
}

dr_threading_api_t* Threads() { return dr ? dr->threading : nullptr; }

class SaverLock {
public:
    SaverLock() {
        SaverState& state = Saver();
        if (!state.lock && Threads()) state.lock = Threads()->DR_Threading_CreateMutex("CrashInfoSaver");
        lock_ = state.lock;
        if (lock_) Threads()->DR_Threading_LockMutex(lock_);
    }
    ~SaverLock() {
        if (lock_) Threads()->DR_Threading_UnlockMutex(lock_);
    }
    SaverLock(const SaverLock&) = delete;
    SaverLock& operator=(const SaverLock&) = delete;

private:
    dr_mutex_t* lock_;
};

void WriteText(const String& text) {
    g_file_writer(CrashInfo::kFileName, text.c_str(), static_cast<size_t>(text.Length()));
}

void SaverThread(void*) {
    for (;;) {
        String text;
        {
            SaverLock hold;
            SaverState& state = Saver();
            if (state.queue.Count() == 0) {
                state.running = false;
                return;
            }
            // Each text is the whole file: older texts still waiting are superseded.
            text = static_cast<String&&>(state.queue[state.queue.Count() - 1]);
            state.queue.Clear();
        }
        WriteText(text);
    }
}

// Hands the text to the writer thread, starting one when none runs.
void QueueWrite(const String& text) {
    bool start = false;
    {
        SaverLock hold;
        SaverState& state = Saver();
        state.queue.Add(text);
        if (!state.running) state.running = start = true;
    }
    if (!start) return;
    if (Threads() && Threads()->DR_Threading_CreateThread &&
        Threads()->DR_Threading_CreateThread("CrashInfoSaver", SaverThread, nullptr, 0) != 0) {
        return;
    }
    // No thread: this thread is the writer.
    SaverThread(nullptr);
}

void Pause() {
    if (!Threads()) return;
    Threads()->DR_Threading_Sleep(2);
    Threads()->DR_Threading_Yield();
    Threads()->DR_Threading_Sleep(2);
}

// Drops the texts waiting and waits until no writer thread runs.
void DrainWriter() {
    for (;;) {
        {
            SaverLock hold;
            SaverState& state = Saver();
            state.queue.Clear();
            if (!state.running) return;
        }
        Pause();
    }
}

String ProgramVersion() {
    if (!DRI_Program) return String();
    char version[sizeof(DRI_Program->version) + 1];
    memcpy(version, DRI_Program->version, sizeof(DRI_Program->version));
    version[sizeof(DRI_Program->version)] = '\0';
    return String(version);
}

bool DeveloperMode() { return DRI_Program && DRI_Program->parameters.developer_mode; }

// The value escaped the way the database reader reads it back.
void AppendAttribute(String* xml, const char* key, const char* value) {
    dr_buffer_t* buffer = DR_CreateBuffer(256);
    if (!buffer) return;
    buffer->length = 0;
    const bool ok = buffer->capacity > 0 && DMAppendEscapedValue(buffer, value) && buffer->length >= 0;
    String escaped;
    if (ok) {
        escaped = String::Format("%.*s", static_cast<int>(buffer->length), reinterpret_cast<const char*>(buffer->data));
    }
    DR_ReleaseBuffer(buffer);
    xml->AppendFormat("  %s=\"%s\"\n", key, escaped.c_str());
}

// Entries of a comma-separated list: 0 for an empty text, else one more than its commas.
int EntryCount(const String& text) {
    if (text.IsEmpty()) return 0;
    int count = 1;
    for (const char* c = text.c_str(); *c; c++) count += *c == ',' ? 1 : 0;
    return count;
}

// The part-th comma-separated part of text as a float; a missing or too long part gives 0.
float PosPart(const char* text, int part) {
    const char* start = text;
    for (int i = 0; i < part; i++) {
        start = strchr(start, ',');
        if (!start) return 0.0f;
        start++;
    }
    const char* end = strchr(start, ',');
    const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
    if (length > static_cast<size_t>(kLongestPosPart)) return 0.0f;
    char copy[kLongestPosPart + 1];
    memcpy(copy, start, length);
    copy[length] = '\0';
    return strtof(copy, nullptr);
}

int32_t SeedValue(const char* text) {
    const long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A context set on another of the engine's threads (a level is generated on the stage-loading
// task's thread) waits here for the main thread's next Update: only the main thread touches the
// record's fields, which it reads to save them. Lock: "CrashInfo pending context", taken alone.
struct PendingContext {
    std::mutex lock;
    const CrashInfo* record = nullptr;  // the record the context is for
    bool waiting = false;
    bool null_text = false;
    String text;
};

PendingContext& Pending() {
    static PendingContext* pending = new PendingContext;
    return *pending;
}

// Another thread than the main one, made by the threading service (without the service every
// caller counts as the main thread).
bool OnOtherEngineThread() { return DR_Threading_GetCurrentThreadId() > 1; }

void ApplyContext(CrashInfo* record, const char* text) {
    if (!record->enabled || !record->tracking) return;
    if (text && strcmp(text, record->context.c_str()) == 0) return;
    record->context = text;
    record->dirty = true;
}

const CrashInfoSource& DefaultSource() {
    static CrashInfoSource source;
    return source;
}

}  // namespace

// Without a game (the program installs the game's source) there are no players.
int CrashInfoSource::GetPlayerCount() const { return 0; }

bool CrashInfoSource::GetPlayer(int, CrashInfoPlayer*) const { return false; }

String CrashInfoSource::GetStageName() const {
    const Stage* stage = Stage::GetActive();
    return stage ? stage->filename : String();
}

CrashInfo& CrashInfo::Instance() {
    static CrashInfo record;
    return record;
}

void CrashInfo::SetSource(const CrashInfoSource* new_source) { source = new_source; }

void CrashInfo::SetFileWriterForTesting(FileWriter writer) {
    g_file_writer = writer ? writer : WriteFileReplacing;
}

void CrashInfo::Activate() {
    if (enabled) return;
    enabled = true;
}

bool CrashInfo::CheckPreviousSession() {
    if (!enabled || tracking) return false;
    DataManager& data = DataManager::GetProgramInstance();
    DMDatabase* database = nullptr;
    DMNode* node = nullptr;
    const bool exists = dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(kFileName);
    if (exists) {
        database = data.GetDatabase(kFileName);
        DMArray* array = database ? database->GetArrayAt(0) : nullptr;
        node = array ? array->GetNodeAt(0) : nullptr;
    }
    const char* clean = node ? node->GetValue("clean_exit") : nullptr;
    const bool crashed = clean && strcmp(clean, "1") != 0 && strcmp(clean, "true") != 0 &&
                         strcmp(clean, "TRUE") != 0 && !DeveloperMode();
    if (!crashed) {
        if (database) data.UnloadDatabase(database);
        tracking = true;
        return false;
    }

    const String running_version = ProgramVersion();
    auto read = [node](const char* key, const char* fallback) {
        const char* value = node->GetValue(key);
        return String(value ? value : fallback);
    };
    const String read_screen = read("screen", "UNKNOWN");
    const String read_pos = read("player_pos", "UNKNOWN");
    const String read_stage = read("stage", "UNKNOWN");
    const String read_version = read("version", running_version.c_str());
    const String read_context = read("context", "UNKNOWN");
    const String read_seed = read("last_gen_seed", "UNKNOWN");
    const String read_layout = read("last_gen_layout", "UNKNOWN");
    const String read_biome = read("last_gen_biome", "UNKNOWN");
    const String read_perks = read("perks", "UNKNOWN");
    const String read_items = read("items", "UNKNOWN");
    const String read_trace = read("stack_trace", "");

    stage = read_stage;
    screen = read_screen;
    last_gen_seed = SeedValue(read_seed.c_str());
    last_gen_layout = read_layout;
    last_gen_biome = read_biome;
    perks = read_perks;
    items = read_items;
    stack_trace = read_trace;
    crash_version = read_version;
    for (int i = 0; i < 3; i++) player_pos[i] = PosPart(read_pos.c_str(), i);

    String message = "Oh no! The game didn't exit properly the last time.\n\n";
    message.AppendFormat(
        "Screen = '%s'\nPlayer pos = '%s'\nStage = '%s'\nContext = '%s'\nVersion = '%s'\nLast gen seed = %s\n"
        "Last gen layout = %s\nLast gen biome = %s\n\n",
        read_screen.c_str(), read_pos.c_str(), read_stage.c_str(), read_context.c_str(), read_version.c_str(),
        read_seed.c_str(), read_layout.c_str(), read_biome.c_str());
    message.AppendFormat("%s",
                         "If the game did crash (not just your laptop running out of battery or Windows BSOD for "
                         "example), please Report Crash so we can fix it.");

    PopupMessageRequest request;
    request.title = "Previous Session Crashed";
    request.text = message;
    request.user_pointer = this;
    PopupMessageButton report;
    report.id = "REPORT";
    report.label = "Report Crash";
    report.callback = OnReportButton;
    request.buttons.Add(report);
    PopupMessageButton exit;
    exit.id = "EXIT";
    exit.label = "Exit";
    exit.callback = OnExitButton;
    request.buttons.Add(exit);
    SERVICE_LOG(0, "Previous Session Crashed:\n%s", message.c_str());
    ScreenManager::Instance().ShowPopupMessage(request);

    data.UnloadDatabase(database);
    return true;
}

namespace {
CrashReportOpener g_crash_report_opener = nullptr;
}  // namespace

void SetCrashReportOpener(CrashReportOpener opener) { g_crash_report_opener = opener; }
CrashReportOpener GetCrashReportOpener() { return g_crash_report_opener; }

void CrashInfo::OnReportButton(const char*, void*) {
    ScreenManager& manager = ScreenManager::Instance();
    if (Screen* popup = Screen::FindScreen("PopupMessage")) manager.PopScreen(popup);
    // The issue reporter opens over the whole screen stack as a crash report; it starts
    // tracking again when it leaves.
    if (CrashReportOpener opener = GetCrashReportOpener()) {
        opener(false, "Crash", "Please describe what you were doing here.", 100);
        // Only a reporter that opened carries the crash; a closed one stays a plain reporter.
        if (manager.IsNamedScreenInStack("ReportIssue")) {
            manager.SendScreenMessageByName("ReportIssue", "IsCrashReport", "1");
        }
    }
}

void CrashInfo::OnExitButton(const char*, void* user_pointer) {
    CrashInfo* record = static_cast<CrashInfo*>(user_pointer);
    if (record) record->tracking = true;
}

void CrashInfo::Update() {
    if (!OnOtherEngineThread()) {
        PendingContext& pending = Pending();
        std::lock_guard<std::mutex> hold(pending.lock);
        if (pending.waiting && pending.record == this) {
            pending.waiting = false;
            ApplyContext(this, pending.null_text ? nullptr : pending.text.c_str());
        }
    }
    if (!enabled || !tracking) return;
    clean_exit = false;
    Refresh(false);
    if (!dirty) return;
    Refresh(true);
    Save();
}

void CrashInfo::SetContext(const char* text) {
    PendingContext& pending = Pending();
    std::lock_guard<std::mutex> hold(pending.lock);
    if (OnOtherEngineThread()) {
        pending.waiting = true;
        pending.record = this;
        pending.null_text = text == nullptr;
        pending.text = text ? text : "";
        return;
    }
    // Set on the main thread: newer than a context still waiting.
    if (pending.record == this) pending.waiting = false;
    ApplyContext(this, text);
}

void CrashInfo::SetLastGeneration(const CrashInfoGeneration& generation) {
    if (!enabled || !tracking) return;
    last_gen_seed = generation.seed;
    if (generation.kind == 1) {
        last_gen_layout = "proc";
    } else {
        last_gen_layout = generation.layout ? generation.layout : "unknown";
    }
    last_gen_biome = generation.biome;
    dirty = true;
}

void CrashInfo::MarkCleanExit() {
    clean_exit = true;
    dirty = true;
    Save();
    tracking = false;
}

void CrashInfo::Refresh(bool force) {
    const CrashInfoSource& game = source ? *source : DefaultSource();

    // A task of the framework's queue (a stage load among them) runs on its own thread and
    // writes the stage, its objects and its names: players and stage are read again once no
    // task runs.
    const bool task_running = !CobaltfernFramework::Instance().task_queue.done.load(std::memory_order_acquire);
    CrashInfoPlayer first;
    if (!task_running && game.GetPlayer(0, &first)) {
        const float dx = first.position[0] - player_pos[0];
        const float dy = first.position[1] - player_pos[1];
        const float dz = first.position[2] - player_pos[2];
        if (sqrtf(dx * dx + dy * dy + dz * dz) > kMoveThreshold || force) {
            for (int i = 0; i < 3; i++) player_pos[i] = first.position[i];
            dirty = true;
        }
    }

    if (!task_running) {
        String stage_name = game.GetStageName();
        if (stage_name.IsEmpty()) stage_name = "NULL";
        if (strcmp(stage_name.c_str(), stage.c_str()) != 0 || force) {
            stage = stage_name;
            dirty = true;
        }
    }

    ScreenManager& manager = ScreenManager::Instance();
    String names;
    for (int depth = manager.screen_stack.Count() - 1; depth >= 0; depth--) {
        Screen* shown = manager.GetScreenFromTop(depth);
        if (!shown) continue;
        if (!names.IsEmpty()) names.AppendFormat(".");
        names.AppendFormat("%s", shown->GetName());
    }
    if (!names.IsEmpty() && strcmp(names.c_str(), screen.c_str()) != 0) {
        screen = names;
        dirty = true;
    }

    if (task_running) return;
    const int old_perk_count = EntryCount(perks);
    const String old_items = items;
    perks = String();
    items = String();
    const int players = game.GetPlayerCount();
    for (int index = 0; index < players; index++) {
        CrashInfoPlayer player;
        if (!game.GetPlayer(index, &player)) continue;
        for (int i = 0; i < player.perk_ids.Count(); i++) {
            if (player.perk_ids[i].IsEmpty()) continue;
            perks.AppendFormat("%s%s", perks.IsEmpty() ? "" : ",", player.perk_ids[i].c_str());
        }
        for (int i = 0; i < player.items.Count(); i++) {
            const CrashInfoItem& item = player.items[i];
            items.AppendFormat("%s%s", items.IsEmpty() ? "" : ";", item.type_id.c_str());
            for (int a = 0; a < item.affix_ids.Count(); a++) items.AppendFormat(",%s", item.affix_ids[a].c_str());
        }
    }
    if (EntryCount(perks) != old_perk_count || strcmp(items.c_str(), old_items.c_str()) != 0) dirty = true;
}

void CrashInfo::Save() {
    if (!dirty || !tracking) return;
    dirty = false;
    const String text = ToXml();
    if (!clean_exit) {
        QueueWrite(text);
        return;
    }
    // The clean exit is the last word: every earlier write is finished or dropped first.
    DrainWriter();
    Pause();
    WriteText(text);
}

String CrashInfo::ToXml() const {
    String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"CRASH_INFO\">\n <node\n";
    xml.AppendFormat("  clean_exit=\"%d\"\n", clean_exit ? 1 : 0);
    AppendAttribute(&xml, "screen", screen.c_str());
    xml.AppendFormat("  player_pos=\"%.0f,%.0f,%.0f\"\n", player_pos[0], player_pos[1], player_pos[2]);
    AppendAttribute(&xml, "stage", stage.c_str());
    AppendAttribute(&xml, "context", context.c_str());
    AppendAttribute(&xml, "version", ProgramVersion().c_str());
    xml.AppendFormat("  last_gen_seed=\"%d\"\n", last_gen_seed);
    AppendAttribute(&xml, "last_gen_layout", last_gen_layout.c_str());
    AppendAttribute(&xml, "last_gen_biome", last_gen_biome.c_str());
    AppendAttribute(&xml, "perks", perks.c_str());
    AppendAttribute(&xml, "items", items.c_str());
    String trace = stack_trace;
    UrlEncode(&trace);
    AppendAttribute(&xml, "stack_trace", trace.c_str());
    xml.AppendFormat(" />\n</array>\n</root>");
    return xml;
}

String CrashInfo::GetReportText() const {
    String text;
    if (!screen.IsEmpty()) text.AppendFormat("Screens: %s\n", screen.c_str());
    if (!stage.IsEmpty()) text.AppendFormat("Stage: %s\n", stage.c_str());
    if (!context.IsEmpty()) text.AppendFormat("Context: %s\n", context.c_str());
    text.AppendFormat("Last gen seed: %d\n", last_gen_seed);
    text.AppendFormat("Last gen layout: %s\n", last_gen_layout.c_str());
    text.AppendFormat("Last gen biome: %s\n", last_gen_biome.c_str());
    text.AppendFormat("Perks: %s\n", perks.c_str());
    text.AppendFormat("Items: %s\n", items.c_str());
    const float length =
        sqrtf(player_pos[0] * player_pos[0] + player_pos[1] * player_pos[1] + player_pos[2] * player_pos[2]);
    if (length > 0.01f) text.AppendFormat("Pos: %0.f,%0.f,%0.f\n", player_pos[0], player_pos[1], player_pos[2]);
    const Profile* profile = Profile::GetCurrent();
    const char* created_version = profile ? profile->GetValue("!INFO", "game_version_created", "value") : nullptr;
    text.AppendFormat("Profile creation time: %d\n", profile ? profile->GetTimeCreated() : 0);
    text.AppendFormat("Profile creation version: %s\n", created_version ? created_version : "");
    if (!crash_version.IsEmpty()) text.AppendFormat("Game version during crash: %s\n", crash_version.c_str());
    if (!stack_trace.IsEmpty()) text.AppendFormat("Stack trace:\n%s\n", stack_trace.c_str());
    return text;
}
