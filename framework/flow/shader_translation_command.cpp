// The developer console's shader translation for every target (see the header).
#include "framework/flow/shader_translation_command.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/shader_translators/translation_driver.h"

namespace {

// The renderer's own translations take the same named lock: the translators share state.
NamedLockSite translator_lock("ShaderTranslator");

// The text after the command word and its blanks, or null when the line is another command.
const char* ArgumentOf(const char* line) {
    const size_t length = strlen(kShaderTranslationCommand);
    if (!line || strncmp(line, kShaderTranslationCommand, length) != 0) return nullptr;
    const char* at = line + length;
    if (*at != '\0' && *at != ' ' && *at != '\t') return nullptr;
    while (*at == ' ' || *at == '\t') at++;
    return at;
}

bool Exists(const String& file) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(file.c_str());
}

}  // namespace

int TranslateShaderForAllTargets(const char* shader, const char* folder, String* report) {
    if (!shader || !*shader || !folder || !*folder) return 0;
    if (dr && dr->fs && dr->fs->DR_FileSystem_CreateDirectory) dr->fs->DR_FileSystem_CreateDirectory(folder);
    ScopedNamedLock lock(translator_lock);
    ShaderTool::TranslationDriver driver;
    driver.SetUp(ShaderTool::kTargetsAll, folder, false);
    ShaderTool::TranslationRequest request;
    request.targets = ShaderTool::kTargetsAll;
    // The files are named after the shader alone, its folders left out.
    const char* slash = strrchr(shader, '/');
    request.pathPrefixLength = slash ? static_cast<int32_t>(slash - shader + 1) : 0;
    // Every file this shader could have, so that what is found afterwards is this run's.
    const char* base = shader + request.pathPrefixLength;
    const char* dot = strrchr(base, '.');
    const int name_length = dot ? static_cast<int>(dot - base) : static_cast<int>(strlen(base));
    const String name = String::Format("%.*s", name_length, base);
    std::vector<String> files;
    for (int32_t index = 0; index < ShaderTool::kShaderTargetCount; index++) {
        for (int32_t stage = 0; stage < ShaderTool::kShaderStageCount; stage++) {
            files.push_back(String::Format("%s/%s.%s.%s", folder, name.c_str(),
                                           ShaderTool::GetShaderTargetName(1u << index),
                                           ShaderTool::GetShaderStageName(stage)));
            if (Exists(files.back())) dr->fs->DR_FileSystem_DeleteFile(files.back().c_str());
        }
    }
    const bool translated = driver.TranslateShaderXML(shader, request, false);
    // What a developer finds: the files of this translation, one per target and stage.
    int written = 0;
    for (const String& file : files) written += translated && Exists(file) ? 1 : 0;
    if (report) *report = driver.report.text;
    driver.Clear();
    return translated ? written : 0;
}

void RegisterShaderTranslationCommand() {
    if (dr && dr->DR_Call) dr->DR_Call("Console_AddCommand", kShaderTranslationCommand);
}

bool HandleShaderTranslationCommand(const char* line) {
    const char* shader = ArgumentOf(line);
    if (!shader) return false;
    if (!*shader) {
        SERVICE_LOG(1, "%s needs the Shader XML to translate, such as 'shaders/material-Lit.xml'.",
                    kShaderTranslationCommand);
        return true;
    }
    String report;
    const int written = TranslateShaderForAllTargets(shader, kShaderTranslationFolder, &report);
    if (written > 0) {
        SERVICE_LOG(0, "Translated '%s' for every target: %d files in '%s'.", shader, written,
                    kShaderTranslationFolder);
    } else {
        SERVICE_LOG(1, "Could not translate '%s' for every target:\n%s", shader, report.c_str());
    }
    return true;
}
