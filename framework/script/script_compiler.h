// Compiling script text so that every loop reports a line on each round, and mapping the
// lines the compiler counted back to the lines of the text. The scripting library's compiler
// marks a line (and so gives the watchdog a line event) only where a statement starts on a
// line other than the last one marked: a loop whose body starts on its header's line, or is
// empty, would run without one and never meet the script limits or the stop request. Each
// such body is moved to a new line before compiling; the text is otherwise unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <squirrel.h>

class ScriptCompiler {
public:
    // Where a line the compiler counts lies in the text: its line and the column (from 0)
    // of its first character.
    struct Place {
        int line;
        int column;
    };

    // The text with a line break after each loop header (the closing parenthesis of `while`,
    // `for` and `foreach`, and `do`) that is followed by code on the same line; strings and
    // comments are left alone. places gets one entry per line of the result. False, with the
    // text unchanged, when nothing moved.
    static bool Prepare(const char* text, size_t size, std::string* prepared, std::vector<Place>* places);

    // Compiles like sq_compilebuffer, from the prepared text; the lines it moved are kept
    // under the source name for the functions below. A text that is not one of the game's own
    // packaged scripts is compiled first in a throw-away child (ScriptCompileCheck); when that
    // child dies the text is refused: SQ_ERROR, the machine's last error says why and, with
    // raise_error, the refusal handler reports it like a compile error.
    static SQRESULT Compile(HSQUIRRELVM vm, const char* text, size_t size, const char* source, SQBool raise_error);

    // Whether the source names a script file the game's own package serves ("res://", or a
    // relative name that no mod's folder shadows): such texts skip the child check.
    static bool IsPackagedScript(const char* source);

    // Reports refused texts (the manager sets its compile error handler); null reports nothing.
    static void SetRefusalHandler(SQCOMPILERERROR handler);

    // Words a refusal for the player from the check's reason (the framework's start-up sets one
    // that speaks the player's language); null: "The script was refused: " and the reason.
    using RefusalWording = std::string (*)(const std::string& reason);
    static void SetRefusalWording(RefusalWording wording);

    // The text's line and column for a line and column the compiler counted in the named
    // source; unchanged for sources without moved lines.
    static int RealLine(const char* source, int line);
    static int RealColumn(const char* source, int line, int column);

    // Makes the machine's compilestring compile through Compile, so code a script compiles
    // itself meets the same limits.
    static void InstallCompileString(HSQUIRRELVM vm);

    // Forgets every kept map (for tests).
    static void ClearLineMaps();
};
