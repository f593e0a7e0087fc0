// The developer console's shader translation: "translate_shader NAME" translates the Shader XML
// NAME (a res path such as "shaders/material-Lit.xml") for every shader target the translators
// know, not only the one the renderer runs, and writes each target's stages into the user
// folder as "user://shader-translations/<name>.<target>.<stage>" for a developer to read.
#pragma once

#include "engine/core/string.h"

constexpr const char* kShaderTranslationCommand = "translate_shader";
constexpr const char* kShaderTranslationFolder = "user://shader-translations";

// Translates the shader for every target its description allows into the folder: the number
// of files written, 0 when the translation failed or no target was left; *report (when given)
// holds the translators' report.
int TranslateShaderForAllTargets(const char* shader, const char* folder, String* report);

// Names the command to the console's completion.
void RegisterShaderTranslationCommand();

// A console line "translate_shader NAME": the translation is made and the console says where
// its files went, or why there are none. True when the line was this command.
bool HandleShaderTranslationCommand(const char* line);
