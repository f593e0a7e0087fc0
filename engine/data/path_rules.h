// The rules of virtual paths: scheme prefixes and their indices, the path check, base
// directory normalisation and the wildcard matching that file listings use.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"

// Scheme indices. The table of back ends and the base directories are indexed by them.
enum {
    DRI_SCHEME_RES = 0,
    DRI_SCHEME_CACHE = 1,
    DRI_SCHEME_DOCS = 2,
    DRI_SCHEME_HTTP = 3,
    DRI_SCHEME_LOGS = 4,
    DRI_SCHEME_MEM = 5,
    DRI_SCHEME_UNUSED = 6,  // no prefix has this index
    DRI_SCHEME_SAVE = 7,
    DRI_SCHEME_USER = 8,
    DRI_SCHEME_UGC = 9,
    DRI_SCHEME_TABLE_SIZE = 10,
    DRI_SCHEME_RELATIVE = 11,  // no "://" in the path: resolved through the search paths
    DRI_SCHEME_INVALID = 12,   // an unknown prefix, "project://", or "://" inside a path
};

// Paths of this many characters or more (scheme counted) are invalid.
enum { DRI_MAX_PATH_LENGTH = 512 };

// The scheme index of a path: 11 when the path has no "://" anywhere, otherwise the
// prefix it begins with (case-sensitive), 12 when none fits. A null path is 12.
int DRI_GetPathScheme(const char* path);

// The scheme's name ("res", "cache", ...); "" for indices without one.
const char* DRI_GetSchemeName(int index);

// The text after the first "://" of the path, or the whole path when it has none.
const char* DRI_GetPathRest(const char* path);

// The path check. Invalid: null; scheme index 12; no scheme when scheme_required; 512
// characters or more; a rest beginning with '/'; an empty rest (allowed only with a scheme
// and empty_allowed); a rest containing ".." or "//"; any character outside
// " ()-./0123456789@A-Z_a-z" in the rest.
bool DRI_CheckPath(const char* path, bool scheme_required, bool empty_allowed);

// True for the characters a path's rest may hold.
bool DRI_IsPathCharacter(char c);

// A base directory in the engine's form: every '\' becomes '/', and each "/.." step
// is removed together with the directory name before it ("/a/b/../c" gives "/a/c").
String DRI_NormalizeBasePath(const char* path);

// Splits a wildcard list at every ';' into pieces (a trailing ';' gives a last, empty
// piece; an empty text gives none). False, with pieces cleared, when a piece is 512
// characters or longer or holds a character other than '*' and the path characters.
bool DRI_SplitWildcards(const char* wildcards, Array<String>* pieces);

// One wildcard piece against a name: '*' matches any run of characters (also none, also
// '/'); every other character matches itself, case-sensitively.
bool DRI_MatchWildcard(const char* name, const char* pattern);

// A name against a list of pieces: "*" and "*.*" match every name, a piece "*.ext"
// matches names ending in ".ext" (case-sensitive), other pieces as DRI_MatchWildcard.
bool DRI_MatchWildcards(const char* name, const Array<String>& pieces);

// Whether a file found below a listed directory belongs in the listing. relative_name is
// its path below the directory. Without recursive only names without '/' are tried;
// with it, the last part, each longer tail after a '/', and the whole name are tried.
bool DRI_MatchListedName(const char* relative_name, const Array<String>& pieces, bool recursive);

// Appends text to the list unless an equal text is already in it.
void DRI_AddUniquePath(Array<String>* list, const char* text);
