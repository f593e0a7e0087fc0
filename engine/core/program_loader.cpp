// Loading and validating the program descriptor, and the fallback program.
#include "engine/core/program_loader.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/string.h"

dr_program_t DRI_FallbackProgram{};
bool DRI_IncompatibleProgram = false;

namespace {

dr_program_entry_t program_entry = nullptr;

// Interface versions shifted right by 12 leave major << 10 | minor.
constexpr uint32_t kAcceptedMajorMinor = (DR_INTERFACE_VERSION_MAJOR << 10) | DR_INTERFACE_VERSION_MINOR;

void FillFallbackProgram() {
    DRI_FallbackProgram = dr_program_t{};
    DRI_FallbackProgram.interface_version = DR_INTERFACE_VERSION;
    DRI_FallbackProgram.parameters.windowed = 1;
    DRI_FallbackProgram.Init = DRI_FallbackInit;
    DRI_FallbackProgram.Shutdown = DRI_FallbackShutdown;
    DRI_FallbackProgram.Update = DRI_FallbackUpdate;
    DRI_FallbackProgram.Draw = DRI_FallbackDraw;
    DRI_FallbackProgram.HandleEvent = DRI_FallbackHandleEvent;
}

// Puts the fallback program in place of an incompatible one and tells the user, also
// outside developer mode.
void ReplaceIncompatibleProgram(uint32_t interface_version) {
    FillFallbackProgram();
    DRI_Program = &DRI_FallbackProgram;
    const String message = String::Format(
        "Program library uses incompatible ORMEL interface (%u.%u.%u instead of %u.%u.%u). This program "
        "cannot run.\n\nUse <app>/tools/update-local-ormel-version.bat to update sources and then rebuild "
        "your binaries.",
        DR_VersionMajor(interface_version), DR_VersionMinor(interface_version),
        DR_VersionPatch(interface_version), DR_INTERFACE_VERSION_MAJOR, DR_INTERFACE_VERSION_MINOR,
        DR_INTERFACE_VERSION_PATCH);
    DRI_FallbackProgram.parameters.developer_mode = 1;
    DRI_IncompatibleProgram = true;
    dr->DR_Log(3, "%s", message.c_str());
    DRI_Popup(2, 0, message.c_str(), DRI_POPUP_FLAG_ALWAYS_SHOW);
    DRI_FallbackProgram.parameters.developer_mode = 0;
}

}  // namespace

void DRI_SetProgramEntry(dr_program_entry_t entry) { program_entry = entry; }

bool DRI_IsInterfaceVersionAccepted(uint32_t interface_version) {
    return (interface_version >> 12) == kAcceptedMajorMinor;
}

bool DRI_LoadProgram() {
    dr->DR_Log(3, "Program '%s' version %s.", DRI_ConfiguredProgram.title, DRI_ConfiguredProgram.version);
    dr->DR_Log(3, "Loading program implementation...");
    DRI_IncompatibleProgram = false;
    DRI_Program = program_entry ? program_entry() : nullptr;
    dr->DR_Log(3, "Validating program implementation...");
    if (!DRI_Program) return false;

    if (!DRI_IsInterfaceVersionAccepted(DRI_Program->interface_version)) {
        ReplaceIncompatibleProgram(DRI_Program->interface_version);
    }
    DRI_Program->api = dr;
    DRI_Program->parameters.command_line = DRI_Engine.current_parameters.command_line;
    DRI_Program->parameters.developer_mode = DRI_Engine.developer_mode ? 1 : 0;
    dr->DR_Log(3, "Program implementation validation OK.");
    return true;
}

void DRI_ApplyConfiguredProgram() {
    dr_program_t* program = DRI_Program;
    if (!program) return;
    dr_program_t& configured = DRI_ConfiguredProgram;
    configured.parameters.developer_mode = program->parameters.developer_mode;
    const int32_t program_width = program->parameters.width;
    const int32_t program_height = program->parameters.height;

    memcpy(program->id, configured.id, sizeof(program->id));
    memcpy(program->title, configured.title, sizeof(program->title));
    memcpy(program->user_dir_name, configured.user_dir_name, sizeof(program->user_dir_name));
    memcpy(program->version, configured.version, sizeof(program->version));
    memcpy(program->developer_name, configured.developer_name, sizeof(program->developer_name));
    program->api = configured.api;
    program->parameters = configured.parameters;

    dr_parameters_t& requested = DRI_Engine.requested_parameters;
    if (requested.width == 0 || requested.height == 0) {
        requested.width = program_width;
        requested.height = program_height;
    }
    program->parameters.command_line = DRI_Engine.current_parameters.command_line;
}

int DRI_FallbackInit() { return 1; }

void DRI_FallbackShutdown() {}

void DRI_FallbackUpdate(float dt) { (void)dt; }

// Clears the whole screen to green.
void DRI_FallbackDraw(float dt) {
    (void)dt;
    const float one = 1.0f;
    dr->graphics->DR_Graphics_SetAlpha(&one);
    dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
    dr->graphics->DR_Graphics_SetBlend(1);
    dr->graphics->DR_Graphics_ClearRGB(0.0f, 1.0f, 0.0f);
}

int DRI_FallbackHandleEvent(dr_event_t* event) {
    (void)event;
    return 0;
}
