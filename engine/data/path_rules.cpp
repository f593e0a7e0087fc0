// The rules of virtual paths: scheme prefixes and their indices, the path check, base
// directory normalisation and the wildcard matching that file listings use.
#include "engine/data/path_rules.h"

#include <cstring>

namespace {

struct SchemePrefix {
    const char* prefix;
    int index;
};

// Compared in this order; "project://" is a known prefix that is always refused.
const SchemePrefix kPrefixes[] = {
    {"cache://", DRI_SCHEME_CACHE}, {"docs://", DRI_SCHEME_DOCS}, {"http://", DRI_SCHEME_HTTP},
    {"logs://", DRI_SCHEME_LOGS},   {"mem://", DRI_SCHEME_MEM},   {"project://", DRI_SCHEME_INVALID},
    {"res://", DRI_SCHEME_RES},     {"save://", DRI_SCHEME_SAVE}, {"user://", DRI_SCHEME_USER},
    {"ugc://", DRI_SCHEME_UGC},
};

const char* const kSchemeNames[DRI_SCHEME_TABLE_SIZE] = {"res",  "cache", "docs", "http", "logs",
                                                         "mem",  "",      "save", "user", "ugc"};

bool EndsWith(const char* text, size_t length, const char* suffix) {
    size_t suffix_length = strlen(suffix);
    return length >= suffix_length && memcmp(text + length - suffix_length, suffix, suffix_length) == 0;
}

}  // namespace

int DRI_GetPathScheme(const char* path) {
    if (!path) return DRI_SCHEME_INVALID;
    if (!strstr(path, "://")) return DRI_SCHEME_RELATIVE;
    for (const SchemePrefix& scheme : kPrefixes) {
        if (strncmp(path, scheme.prefix, strlen(scheme.prefix)) == 0) return scheme.index;
    }
    return DRI_SCHEME_INVALID;
}

const char* DRI_GetSchemeName(int index) {
    if (index < 0 || index >= DRI_SCHEME_TABLE_SIZE) return "";
    return kSchemeNames[index];
}

const char* DRI_GetPathRest(const char* path) {
    if (!path) return "";
    const char* separator = strstr(path, "://");
    return separator ? separator + 3 : path;
}

bool DRI_IsPathCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c == ' ' || c == '(' || c == ')' || c == '-' || c == '.' || c == '/' || c == '@' || c == '_';
}

bool DRI_CheckPath(const char* path, bool scheme_required, bool empty_allowed) {
    if (!path) return false;
    int scheme = DRI_GetPathScheme(path);
    if (scheme == DRI_SCHEME_INVALID) return false;
    if (scheme == DRI_SCHEME_RELATIVE && scheme_required) return false;
    if (strlen(path) >= DRI_MAX_PATH_LENGTH) return false;

    const char* rest = DRI_GetPathRest(path);
    if (rest[0] == '/') return false;
    if (rest[0] == '\0') return scheme != DRI_SCHEME_RELATIVE && empty_allowed;
    // Also refuses names such as "a..b": no ".." can ever climb out of a base directory.
    if (strstr(rest, "..") || strstr(rest, "//")) return false;
    for (const char* c = rest; *c; c++) {
        if (!DRI_IsPathCharacter(*c)) return false;
    }
    return true;
}

String DRI_NormalizeBasePath(const char* path) {
    if (!path) return String();
    String text(path);
    for (char* c = text.text; c && *c; c++) {
        if (*c == '\\') *c = '/';
    }
    if (!text.text) return text;

    // Only a whole ".." name is a step up; a name such as "..cache" is kept.
    char* buffer = text.text;
    size_t length = strlen(buffer);
    size_t search = 0;
    for (;;) {
        char* step = strstr(buffer + search, "/..");
        if (!step) break;
        size_t at = static_cast<size_t>(step - buffer);
        char after = buffer[at + 3];
        if (after != '/' && after != '\0') {
            search = at + 1;
            continue;
        }
        // The removal starts at the '/' before the previous name, or at the start.
        size_t start = 0;
        for (size_t i = at; i > 0; i--) {
            if (buffer[i - 1] == '/') {
                start = i - 1;
                break;
            }
        }
        size_t end = at + 3;
        memmove(buffer + start, buffer + end, length - end + 1);
        length -= end - start;
        search = 0;
    }
    return String(buffer);
}

bool DRI_SplitWildcards(const char* wildcards, Array<String>* pieces) {
    pieces->Clear();
    if (!wildcards || !wildcards[0]) return true;
    const char* start = wildcards;
    for (;;) {
        const char* end = strchr(start, ';');
        size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
        if (length >= DRI_MAX_PATH_LENGTH) {
            pieces->Clear();
            return false;
        }
        for (size_t i = 0; i < length; i++) {
            if (start[i] != '*' && !DRI_IsPathCharacter(start[i])) {
                pieces->Clear();
                return false;
            }
        }
        char piece[DRI_MAX_PATH_LENGTH];
        memcpy(piece, start, length);
        piece[length] = '\0';
        pieces->Add(String(piece));
        if (!end) break;
        start = end + 1;
    }
    return true;
}

bool DRI_MatchWildcard(const char* name, const char* pattern) {
    if (!name || !pattern) return false;
    // Greedy match with one remembered '*': on a mismatch the last '*' takes one more
    // character, which tries every position the rest could start from.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            while (*pattern == '*') pattern++;
            if (!*pattern) return true;
            star = pattern;
            resume = name;
        } else if (*pattern == *name) {
            pattern++;
            name++;
        } else if (star) {
            pattern = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') pattern++;
    return *pattern == '\0';
}

bool DRI_MatchWildcards(const char* name, const Array<String>& pieces) {
    if (!name) return false;
    size_t length = strlen(name);
    for (const String& piece : pieces) {
        const char* text = piece.c_str();
        if (strcmp(text, "*") == 0 || strcmp(text, "*.*") == 0) return true;
        if (text[0] == '*' && text[1] == '.') {
            if (EndsWith(name, length, text + 1)) return true;
            continue;
        }
        if (DRI_MatchWildcard(name, text)) return true;
    }
    return false;
}

bool DRI_MatchListedName(const char* relative_name, const Array<String>& pieces, bool recursive) {
    if (!relative_name) return false;
    const char* last_slash = strrchr(relative_name, '/');
    if (!last_slash) return DRI_MatchWildcards(relative_name, pieces);
    if (!recursive) return false;
    // The last part first, then each longer tail, then the whole name.
    for (const char* c = last_slash; c >= relative_name; c--) {
        if (*c == '/' && DRI_MatchWildcards(c + 1, pieces)) return true;
    }
    return DRI_MatchWildcards(relative_name, pieces);
}

void DRI_AddUniquePath(Array<String>* list, const char* text) {
    if (!list || !text) return;
    for (const String& existing : *list) {
        if (strcmp(existing.c_str(), text) == 0) return;
    }
    list->Add(String(text));
}
