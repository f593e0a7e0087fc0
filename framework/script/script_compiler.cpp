// Compiling script text so that every loop reports a line on each round, and mapping the
// lines the compiler counted back to the lines of the text.
#include "framework/script/script_compiler.h"

#include <cstring>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "framework/script/script_compile_check.h"

namespace {

// Sources whose moved lines are kept; the oldest is forgotten first.
enum { kMaxKeptMaps = 256 };

struct KeptMap {
    std::string source;
    std::vector<ScriptCompiler::Place> places;
};

// "ScriptCompiler lines": guards kept_maps. Taken alone, never while holding another lock.
std::mutex& MapsLock() {
    static std::mutex lock;
    return lock;
}

std::deque<KeptMap>& KeptMaps() {
    static std::deque<KeptMap>* maps = new std::deque<KeptMap>();
    return *maps;
}

bool IsWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsLoopHeaderWord(const char* word, size_t length) {
    return (length == 5 && strncmp(word, "while", 5) == 0) || (length == 3 && strncmp(word, "for", 3) == 0) ||
           (length == 7 && strncmp(word, "foreach", 7) == 0);
}

// Copies the text while tracking where its lines begin, and breaks lines where asked.
class Preparer {
public:
    Preparer(const char* text, size_t size, std::string* out, std::vector<ScriptCompiler::Place>* places)
        : text(text), size(size), out(out), places(places) {
        places->push_back(ScriptCompiler::Place{1, 0});
    }

    // Copies bytes up to end (exclusive), counting the line breaks among them.
    void CopyTo(size_t end) {
        while (position < end) {
            const char c = text[position++];
            out->push_back(c);
            if (c == '\n') {
                line++;
                line_start = position;
                places->push_back(ScriptCompiler::Place{line, 0});
            }
        }
    }

    // After a loop header: when code follows on the same line, it starts a line of its own.
    void BreakBeforeBody() {
        size_t next = position;
        while (next < size && (text[next] == ' ' || text[next] == '\t' || text[next] == '\r')) next++;
        if (next >= size || text[next] == '\n' || text[next] == '#') return;
        if (text[next] == '/' && next + 1 < size && text[next + 1] == '/') return;
        out->push_back('\n');
        places->push_back(ScriptCompiler::Place{line, static_cast<int>(position - line_start)});
        moved = true;
    }

    // The end of a line comment: the line break that ends it, or the end of the text.
    size_t LineCommentEnd(size_t from) const {
        while (from < size && text[from] != '\n') from++;
        return from;
    }

    // Past a block comment (they do not nest), or the end of the text.
    size_t BlockCommentEnd(size_t from) const {
        for (from += 2; from + 1 < size; from++) {
            if (text[from] == '*' && text[from + 1] == '/') return from + 2;
        }
        return size;
    }

    // Past a string or character literal opened at from. A line break ends it as the
    // compiler's error does; the break itself is code again.
    size_t QuotedEnd(size_t from) const {
        const char delimiter = text[from];
        for (from++; from < size; from++) {
            const char c = text[from];
            if (c == '\n') return from;
            if (c == delimiter) return from + 1;
            if (c == '\\' && from + 1 < size && text[from + 1] != '\n') from++;
        }
        return size;
    }

    // Past a verbatim string opened at from ('@' then '"'): two quotes stand for one.
    size_t VerbatimEnd(size_t from) const {
        for (from += 2; from < size; from++) {
            if (text[from] != '"') continue;
            if (from + 1 < size && text[from + 1] == '"') {
                from++;
                continue;
            }
            return from + 1;
        }
        return size;
    }

    void Run() {
        int depth = 0;                    // open parentheses
        int braces = 0;                   // open braces
        std::vector<int> header_depths;   // depth outside each loop header still open
        bool header_expected = false;     // a loop word was read; its '(' comes next
        // Each `do` whose closing `while` has not come yet. That `while` is no loop header:
        // it ends the statement, and its body already starts on a line of its own.
        struct PendingDo {
            int braces, depth;
            bool body_started;
        };
        std::vector<PendingDo> pending_dos;
        const auto token_read = [&] {
            if (!pending_dos.empty()) pending_dos.back().body_started = true;
        };
        while (position < size) {
            const char c = text[position];
            const char next = position + 1 < size ? text[position + 1] : '\0';
            if (c == '#' || (c == '/' && next == '/')) {
                CopyTo(LineCommentEnd(position));
            } else if (c == '/' && next == '*') {
                CopyTo(BlockCommentEnd(position));
            } else if (c == '"' || c == '\'') {
                CopyTo(QuotedEnd(position));
                header_expected = false;
                token_read();
            } else if (c == '@' && next == '"') {
                CopyTo(VerbatimEnd(position));
                header_expected = false;
                token_read();
            } else if (IsWordCharacter(c)) {
                size_t end = position;
                while (end < size && IsWordCharacter(text[end])) end++;
                const char* word = text + position;
                const size_t length = end - position;
                CopyTo(end);
                header_expected = IsLoopHeaderWord(word, length);
                if (length == 5 && strncmp(word, "while", 5) == 0 && !pending_dos.empty() &&
                    pending_dos.back().body_started && pending_dos.back().braces == braces &&
                    pending_dos.back().depth == depth) {
                    pending_dos.pop_back();
                    header_expected = false;
                } else {
                    token_read();
                }
                if (length == 2 && strncmp(word, "do", 2) == 0) {
                    pending_dos.push_back(PendingDo{braces, depth, false});
                    BreakBeforeBody();
                }
            } else if (c == '(') {
                if (header_expected) header_depths.push_back(depth);
                header_expected = false;
                token_read();
                depth++;
                CopyTo(position + 1);
            } else if (c == ')') {
                token_read();
                depth--;
                CopyTo(position + 1);
                if (!header_depths.empty() && header_depths.back() == depth) {
                    header_depths.pop_back();
                    BreakBeforeBody();
                }
            } else {
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                    header_expected = false;
                    token_read();
                }
                if (c == '{') braces++;
                if (c == '}') braces--;
                CopyTo(position + 1);
            }
        }
    }

    bool moved = false;

private:
    const char* text;
    size_t size;
    std::string* out;
    std::vector<ScriptCompiler::Place>* places;
    size_t position = 0;
    size_t line_start = 0;
    int line = 1;
};

// Keeps the places under the source name, replacing an older map of that name; a source
// compiled without moved lines drops its old map.
void KeepMap(const char* source, std::vector<ScriptCompiler::Place>* places) {
    const std::string name = source ? source : "";
    std::lock_guard<std::mutex> lock(MapsLock());
    std::deque<KeptMap>& maps = KeptMaps();
    for (auto it = maps.begin(); it != maps.end(); ++it) {
        if (it->source == name) {
            maps.erase(it);
            break;
        }
    }
    if (!places) return;
    if (maps.size() >= kMaxKeptMaps) maps.pop_front();
    maps.push_back(KeptMap{name, std::move(*places)});
}

// The place of a counted line, when the named source has moved lines.
bool FindPlace(const char* source, int line, ScriptCompiler::Place* place) {
    if (!source || line < 1) return false;
    std::lock_guard<std::mutex> lock(MapsLock());
    for (const KeptMap& map : KeptMaps()) {
        if (map.source != source) continue;
        if (static_cast<size_t>(line) > map.places.size()) return false;
        *place = map.places[static_cast<size_t>(line) - 1];
        return true;
    }
    return false;
}

std::atomic<SQCOMPILERERROR>& RefusalHandler() {
    static std::atomic<SQCOMPILERERROR> handler{nullptr};
    return handler;
}

std::atomic<ScriptCompiler::RefusalWording>& RefusalWordingHook() {
    static std::atomic<ScriptCompiler::RefusalWording> wording{nullptr};
    return wording;
}

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// compilestring(text [, name]) of the library's base functions, compiling through Compile.
SQInteger CompileStringNative(HSQUIRRELVM vm) {
    const SQChar* text = nullptr;
    const SQChar* name = "unnamedbuffer";
    if (SQ_FAILED(sq_getstring(vm, 2, &text))) return sq_throwerror(vm, "compilestring: the text is not a string");
    if (sq_gettop(vm) > 2 && SQ_FAILED(sq_getstring(vm, 3, &name))) {
        return sq_throwerror(vm, "compilestring: the name is not a string");
    }
    const SQInteger size = sq_getsize(vm, 2);
    if (SQ_SUCCEEDED(ScriptCompiler::Compile(vm, text, static_cast<size_t>(size), name, SQFalse))) return 1;
    return SQ_ERROR;
}

}  // namespace

bool ScriptCompiler::Prepare(const char* text, size_t size, std::string* prepared, std::vector<Place>* places) {
    prepared->clear();
    places->clear();
    if (!text) return false;
    prepared->reserve(size + size / 64 + 16);
    Preparer preparer(text, size, prepared, places);
    preparer.Run();
    if (preparer.moved) return true;
    prepared->assign(text, size);
    return false;
}

SQRESULT ScriptCompiler::Compile(HSQUIRRELVM vm, const char* text, size_t size, const char* source,
                                 SQBool raise_error) {
    std::string prepared;
    std::vector<Place> places;
    const bool moved = Prepare(text, size, &prepared, &places);
    // Kept before compiling, so compile errors are reported at the text's lines as well.
    KeepMap(source, moved ? &places : nullptr);
    std::string refusal;
    if (!IsPackagedScript(source) && !ScriptCompileCheck::Check(prepared.data(), prepared.size(), source, &refusal)) {
        // Said in the player's language; the reason stays in the check's own words.
        const ScriptCompiler::RefusalWording wording = RefusalWordingHook().load();
        const std::string message = wording ? wording(refusal) : "The script was refused: " + refusal;
        if (raise_error) {
            if (SQCOMPILERERROR handler = RefusalHandler().load()) handler(vm, message.c_str(), source ? source : "", 1, 0);
        }
        return sq_throwerror(vm, message.c_str());
    }
    return sq_compilebuffer(vm, prepared.data(), static_cast<SQInteger>(prepared.size()), source, raise_error);
}

bool ScriptCompiler::IsPackagedScript(const char* source) {
    if (!source || !TextEndsWith(source, ".nut") || strchr(source, '\n')) return false;
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FileExists || !dr->fs->DR_FileSystem_FileExists(source)) return false;
    if (StartsWith(source, "res://")) return true;
    // Another scheme ("docs://", "ugc://", ...) is never the package.
    if (strstr(source, "://") || !dr->fs->DR_FileSystem_GetSearchPaths) return false;
    // A relative name: the first search path that holds the file serves it.
    dr_string_list_t* paths = dr->fs->DR_FileSystem_GetSearchPaths();
    bool packaged = false;
    for (int i = 0; paths && i < paths->count; i++) {
        const char* path = paths->items[i];
        if (!path) continue;
        const size_t length = strlen(path);
        std::string candidate = std::string(path) + (length && path[length - 1] != '/' ? "/" : "") + source;
        if (!dr->fs->DR_FileSystem_FileExists(candidate.c_str())) continue;
        packaged = StartsWith(path, "res://");
        break;
    }
    if (paths && dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(paths);
    return packaged;
}

void ScriptCompiler::SetRefusalHandler(SQCOMPILERERROR handler) { RefusalHandler().store(handler); }

void ScriptCompiler::SetRefusalWording(RefusalWording wording) { RefusalWordingHook().store(wording); }

int ScriptCompiler::RealLine(const char* source, int line) {
    Place place;
    return FindPlace(source, line, &place) ? place.line : line;
}

int ScriptCompiler::RealColumn(const char* source, int line, int column) {
    Place place;
    if (!FindPlace(source, line, &place)) return column;
    // The compiler counts the columns of the first line from one less than those of the others.
    return column + place.column - (place.line == 1 && line > 1 ? 1 : 0);
}

void ScriptCompiler::InstallCompileString(HSQUIRRELVM vm) {
    if (!vm) return;
    sq_pushroottable(vm);
    sq_pushstring(vm, "compilestring", -1);
    sq_newclosure(vm, CompileStringNative, 0);
    sq_setparamscheck(vm, -2, ".ss");
    sq_setnativeclosurename(vm, -1, "compilestring");
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
}

void ScriptCompiler::ClearLineMaps() {
    std::lock_guard<std::mutex> lock(MapsLock());
    KeptMaps().clear();
}
