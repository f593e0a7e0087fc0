// A throw-away compile of script text in a child process before the program compiles it:
// the scripting library's compiler stops the whole process (an assertion) on some texts, so a
// text from outside the game's own package is compiled first where only the child can die of it.
// One checker child is kept for the texts one after another; a text it dies on is refused and
// the next text gets a new child.
#pragma once

#include <cstddef>
#include <string>

class ScriptCompileCheck {
public:
    // True when compiling the text ends normally (a compile error counts as normal: the real
    // compile reports it). False when the child compiling it died; *message then tells how,
    // with the compiler's last words. Each text is checked once: the verdict is kept under the
    // text's hash. When no child can be started the text is let through and the reason logged.
    static bool Check(const char* text, size_t size, const char* source, std::string* message);

    // The check's verdict without the kept verdicts (the fuzz target and the tests use it).
    static bool CheckInChild(const char* text, size_t size, const char* source, std::string* message);

    // Forgets the kept verdicts (for tests).
    static void ClearCache();
};
