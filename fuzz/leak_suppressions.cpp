// Leak-check settings compiled into every fuzz target.
extern "C" {

// Leaks inside third-party libraries; our own code is never listed here.
const char* __lsan_default_suppressions() {
    return
        // The scripting library's lexer leaves a name it has just read in its string table
        // when the very next character is a lexing error ("function f\x08"): nothing ever
        // refers to the name, so closing the machine never frees it. Strings that something
        // else keeps alive are still reported through the leaked object that keeps them.
        "leak:SQStringTable::Add\n"
        // A compile error inside a `for` header ends the compiler with a jump out of the
        // function holding the copied step instructions, which are never freed.
        "leak:SQCompiler::ForStatement\n";
}

}  // extern "C"
