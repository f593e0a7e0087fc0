#include "game/flow/issue_reporter_hooks.h"

#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/service_messages.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "framework/actors/so_actor.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/profile_manager.h"
#include "game/screens/screen_change_log.h"
#include "tools/debug/crash_info.h"
#include "tools/debug/screen_report_issue.h"

namespace {

String LastGeneration() {
    GloomkinGame& game = GloomkinGame::Instance();
    if (game.level_flow.tutorial) return String("tutorial");
    if (game.is_hub) return String("hub");
    return String::Format("%s seed:%d", game.level_flow.GetLevelSourceName().c_str(),
                          static_cast<int>(LevelGenerator::Get().current.seed));
}

bool PlayerPosition(float* x, float* y) {
    const SOActor* player = GloomkinGame::Instance().players.GetPlayer(0);
    if (!player) return false;
    *x = player->transform.stage_position[0];
    *y = player->transform.stage_position[1];
    return true;
}

// The player's choice on the change log screen: "0" keeps the profile out of reports.
bool WriteProfile(const char* path) {
    ProfileManager& profiles = ProfileManager::Instance();
    const char* permission = profiles.GetGlobalValue(ScreenChangeLog::kPermissionValue);
    if (permission && strcmp(permission, "0") == 0) return false;
    BinaryContainer* packed = profiles.ExportProfileContainer(profiles.GetCurrentProfile());
    if (!packed) return false;
    BinaryContainer* copy = MakeReportProfileCopy(*packed);
    delete packed;
    if (!copy) return false;
    const bool saved = copy->SaveToFile(path, false);
    delete copy;
    return saved;
}

void OpenReporter(bool capture_stage, const char* title, const char* description, int severity) {
    GloomkinGame::Instance().ReportIssue(capture_stage, title, description, severity);
}

}  // namespace

BinaryContainer* MakeReportProfileCopy(const BinaryContainer& packed) {
    const BinaryContainerSegment* xml = packed.FindSegment("xml");
    if (!xml || !xml->data || xml->data_size <= 0) return nullptr;
    DMDatabase database;
    if (!database.LoadFromMemory(xml->data, static_cast<size_t>(xml->data_size))) return nullptr;
    if (DMNode* node = database.FindNode("GAME_CENTER", "profile")) node->RemoveValue("uid");
    dr_buffer_t* text = database.SerializeToXml();
    if (!text) return nullptr;
    BinaryContainer* copy = new BinaryContainer();
    copy->AddSegment("xml", text->data, text->length, true);
    DR_ReleaseBuffer(text);
    if (const BinaryContainerSegment* bin = packed.FindSegment("bin")) {
        copy->AddSegment("bin", bin->data, bin->data_size, true);
    }
    return copy;
}

void InstallIssueReporterHooks() {
    IssueReporterHooks& hooks = GetIssueReporterHooks();
    hooks.last_generation = LastGeneration;
    hooks.player_position = PlayerPosition;
    hooks.write_profile = WriteProfile;
    SetCrashReportOpener(OpenReporter);
}
