// Writing a database as XML text and to files, and reading CSV files into one array.
#include "engine/data/database_writer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/core/string.h"
#include "engine/data/csv_reader.h"
#include "engine/data/file_system.h"
#include "engine/data/scrambled_text.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A new, empty text buffer owned by the caller (released with DR_ReleaseBuffer).
dr_buffer_t* CreateTextBuffer() {
    dr_buffer_t* buffer = static_cast<dr_buffer_t*>(calloc(1, sizeof(dr_buffer_t)));
    if (!buffer) return nullptr;
    int32_t capacity = DM_WRITER_BUFFER_SIZE;
    buffer->data = static_cast<uint8_t*>(malloc(capacity));
    if (!buffer->data) {
        capacity = DM_WRITER_FALLBACK_SIZE;
        buffer->data = static_cast<uint8_t*>(malloc(capacity));
    }
    if (!buffer->data) {
        free(buffer);
        return nullptr;
    }
    buffer->capacity = capacity;
    return buffer;
}

// Grows the buffer to twice the length needed for count more bytes. False, leaving the
// buffer as it was, when it cannot grow.
bool Grow(dr_buffer_t* buffer, size_t count) {
    const uint64_t needed = static_cast<uint64_t>(buffer->length) + count;
    if (buffer->fixed_storage || needed > INT32_MAX) return false;
    uint64_t capacity = needed * 2;
    if (capacity > INT32_MAX) capacity = INT32_MAX;
    uint8_t* data = static_cast<uint8_t*>(realloc(buffer->data, capacity));
    if (!data) return false;
    buffer->data = data;
    buffer->capacity = static_cast<int32_t>(capacity);
    return true;
}

// Appends count bytes; a full buffer grows to twice the length needed. False, leaving the
// buffer as it was, when it cannot grow.
inline bool AppendBytes(dr_buffer_t* buffer, const void* bytes, size_t count) {
    if (count > static_cast<size_t>(buffer->capacity - buffer->length) && !Grow(buffer, count)) return false;
    memcpy(buffer->data + buffer->length, bytes, count);
    buffer->length += static_cast<int32_t>(count);
    return true;
}

// A text whose length the compiler knows.
template <size_t N>
inline bool Append(dr_buffer_t* buffer, const char (&text)[N]) {
    return AppendBytes(buffer, text, N - 1);
}

// Character classes of keys and of value texts.
enum : uint8_t {
    kLetter = 1,
    kDigit = 2,
    kKeyMark = 4,   // '-', '.', '_'
    kColon = 8,     // readable in names, but not a valid value key
    kEscaped = 16,  // zero, '&', '"', backslash, LF, CR, TAB, '!': looked at by the escaper
};

struct TextClasses {
    uint8_t of[256];
    TextClasses() {
        for (int c = 0; c < 256; c++) {
            const char ch = static_cast<char>(c);
            uint8_t bits = 0;
            if (IsLetter(ch)) bits |= kLetter;
            if (IsDigit(ch)) bits |= kDigit;
            if (ch == '-' || ch == '.' || ch == '_') bits |= kKeyMark;
            if (ch == ':') bits |= kColon;
            if (ch == '\0' || ch == '&' || ch == '"' || ch == '\\' || ch == '\n' || ch == '\r' || ch == '\t' ||
                ch == '!') {
                bits |= kEscaped;
            }
            of[c] = bits;
        }
    }
};

const TextClasses kText;

// One look at a key: whether it is a valid value key (a letter, then letters, digits, '-',
// '.' or '_'), whether the reader can read it back as an attribute name (letters, digits
// not first, '-', '.', ':', '_'), and its length.
struct KeyCheck {
    bool valid;
    bool readable;
    size_t length;
};

KeyCheck CheckKeyText(const char* key) {
    if (!key || !key[0]) return KeyCheck{false, false, 0};
    const uint8_t* classes = kText.of;
    const uint8_t first = classes[static_cast<uint8_t>(key[0])];
    uint8_t all = first;  // the classes of every character, or-ed
    bool outside = (first & (kLetter | kDigit | kKeyMark | kColon)) == 0;
    size_t length = 1;
    for (; key[length]; length++) {
        const uint8_t bits = classes[static_cast<uint8_t>(key[length])];
        all |= bits;
        outside = outside || (bits & (kLetter | kDigit | kKeyMark | kColon)) == 0;
    }
    const bool readable = !outside && !(first & kDigit);
    const bool valid = readable && (first & kLetter) && !(all & kColon);
    return KeyCheck{valid, readable, length};
}

void ReportInvalidKey(const char* key, const DMNode* node, const DMArray* array) {
    dr->DR_Popup(1,
                 "DMDatabase: invalid value key '%s' in node '%s' of array '%s'. Key names need to start with "
                 "a-z or A-Z.",
                 key ? key : "", node && node->id ? node->id : "", array->id ? array->id : "");
}

// A DATA value is written as the node's text only when the reader gives exactly that text
// back: some visible character (a text of blanks is dropped), no markup characters, no
// double quote (text quotes open a quoted run) and no CDATA opener.
bool IsPlainBodyText(const char* text) {
    if (!text) return false;
    bool visible = false;
    for (const char* c = text; *c; c++) {
        if (*c == '<' || *c == '>' || *c == '"') return false;
        if (!IsSpace(*c)) visible = true;
    }
    return visible && !strstr(text, "![CDATA[");
}

// A CDATA section cannot hold its own terminator.
bool IsCDataBodyText(const char* text) { return text && !strstr(text, "]]>"); }

// 1 for "DATA", 2 for "CDATA", 0 for any other key.
int BodyKind(const char* key) {
    if (!key) return 0;
    if (key[0] == 'D') return strcmp(key, "DATA") == 0 ? 1 : 0;
    if (key[0] == 'C') return strcmp(key, "CDATA") == 0 ? 2 : 0;
    return 0;
}

// The value written as the node's body: the last DATA or CDATA value, when its text can be
// a body of its own kind; -1 when there is none. Every other value is written as a pair.
int FindBodyValue(const DMNode* node) {
    for (int i = node->values.Count() - 1; i >= 0; i--) {
        const DMValue& value = node->values[i];
        const int kind = BodyKind(value.key);
        if (kind == 0) continue;
        const bool writable = kind == 2 ? IsCDataBodyText(value.value) : IsPlainBodyText(value.value);
        return writable ? i : -1;
    }
    return -1;
}

// key="value": a pair whose key the reader cannot read back would make the whole file
// unreadable; it is reported (like any key that does not start with a letter) and left out.
// False only when the buffer cannot grow.
bool AppendPair(dr_buffer_t* buffer, const DMValue& value, const DMNode* node, const DMArray* array,
                bool* written) {
    const KeyCheck check = CheckKeyText(value.key);
    if (!check.valid) ReportInvalidKey(value.key, node, array);
    *written = check.readable;
    if (!check.readable) return true;
    return AppendBytes(buffer, value.key, check.length) && Append(buffer, "=\"") &&
           DMAppendEscapedValue(buffer, value.value ? value.value : "") && Append(buffer, "\"");
}

bool WriteNode(dr_buffer_t* buffer, const DMNode* node, const DMArray* array, int values_per_line) {
    const int count = node->values.Count();
    const bool one_pair_per_line = count > values_per_line;
    const int body = FindBodyValue(node);
    bool ok = Append(buffer, "\t\t<node ");
    for (int i = 0; i < count && ok; i++) {
        if (i == body) continue;
        bool written = false;
        ok = AppendPair(buffer, node->values[i], node, array, &written);
        if (!ok || !written) continue;
        if (!one_pair_per_line) {
            ok = Append(buffer, " ");
        } else if (i == count - 1) {
            ok = Append(buffer, "\n\t\t");
        } else {
            ok = Append(buffer, "\n\t\t ");
        }
    }
    if (body >= 0) {
        const DMValue& value = node->values[body];
        const size_t length = strlen(value.value);
        if (value.key[0] == 'C') {
            ok = ok && Append(buffer, "><![CDATA[") && AppendBytes(buffer, value.value, length) &&
                 Append(buffer, "]]></node>\n");
        } else {
            ok = ok && Append(buffer, ">") && AppendBytes(buffer, value.value, length) && Append(buffer, "</node>\n");
        }
    } else {
        ok = ok && Append(buffer, "/>\n");
    }
    if (one_pair_per_line) ok = ok && Append(buffer, "\n");
    return ok;
}

bool WriteArray(dr_buffer_t* buffer, const DMArray* array, int values_per_line) {
    bool ok = Append(buffer, "\n\t<array id=\"") && DMAppendEscapedValue(buffer, array->id ? array->id : "") &&
              Append(buffer, "\"");
    for (const DMValue& attribute : array->attributes) {
        if (!ok) break;
        if (!DMIsReadableAttributeName(attribute.key)) {
            dr->DR_Popup(1, "DMDatabase: invalid attribute key '%s' of array '%s' is not written.",
                         attribute.key ? attribute.key : "", array->id ? array->id : "");
            continue;
        }
        ok = Append(buffer, " ") && AppendBytes(buffer, attribute.key, strlen(attribute.key)) &&
             Append(buffer, "=\"") && DMAppendEscapedValue(buffer, attribute.value ? attribute.value : "") &&
             Append(buffer, "\"");
    }
    ok = ok && Append(buffer, ">\n");
    for (const DMNode* node : array->nodes) {
        if (!ok) break;
        ok = WriteNode(buffer, node, array, values_per_line);
    }
    return ok && Append(buffer, "\t</array>\n");
}

void ReportOpenFailure(const char* path) {
    if (strncmp(path, "user://", 7) == 0 || strncmp(path, "res://", 6) == 0) {
        dr->DR_Popup(1, "Unable to open file '%s' for writing.", path);
    } else {
        dr->DR_Popup(1,
                     "Unable to open file '%s' for writing. The filename needs to be absolute file system target "
                     "such as res://data/file.xml.",
                     path);
    }
}

// Whether path names the file the database was read from (directly, or the file its
// relative name resolves to through the search paths).
bool IsOwnFile(const DMDatabase* database, const char* path) {
    const char* name = database->GetFileName();
    if (!name[0]) return false;
    if (strcmp(name, path) == 0) return true;
    if (strstr(name, "://")) return false;
    String found = FindFileInSearchPaths(name);
    return strcmp(found.c_str(), path) == 0;
}

}  // namespace

bool DMIsValidValueKey(const char* key) {
    if (!key || !IsLetter(key[0])) return false;
    for (const char* c = key + 1; *c; c++) {
        if (!IsLetter(*c) && !IsDigit(*c) && *c != '-' && *c != '.' && *c != '_') return false;
    }
    return true;
}

bool DMIsReadableAttributeName(const char* key) {
    if (!key || !key[0] || IsDigit(key[0])) return false;
    for (const char* c = key; *c; c++) {
        if (!IsLetter(*c) && !IsDigit(*c) && *c != '-' && *c != '.' && *c != ':' && *c != '_') return false;
    }
    return true;
}

bool DMAppendEscapedValue(dr_buffer_t* buffer, const char* text) {
    if (!text) return true;
    const uint8_t* classes = kText.of;
    const char* run = text;  // characters not yet appended that need no escape
    const char* c = text;
    for (;; c++) {
        while (!(classes[static_cast<uint8_t>(*c)] & kEscaped)) c++;
        const char* escape;
        size_t escape_length;
        switch (*c) {
            case '\0': return AppendBytes(buffer, run, static_cast<size_t>(c - run));
            case '&': escape = "&amp;"; escape_length = 5; break;
            case '"': escape = "&quot;"; escape_length = 6; break;
            case '\\': escape = "\\\\"; escape_length = 2; break;
            case '\n': escape = "\\n"; escape_length = 2; break;
            case '\r': escape = "\\r"; escape_length = 2; break;
            case '\t': escape = "\\t"; escape_length = 2; break;
            default:  // '!'
                // The reader takes "![CDATA[" as a CDATA section even inside quotes; a
                // backslash pair the reader drops keeps the text apart.
                if (strncmp(c + 1, "[CDATA[", 7) != 0) continue;
                if (!AppendBytes(buffer, run, static_cast<size_t>(c + 1 - run)) || !Append(buffer, "\\_")) return false;
                run = c + 1;
                continue;
        }
        if (!AppendBytes(buffer, run, static_cast<size_t>(c - run)) || !AppendBytes(buffer, escape, escape_length)) {
            return false;
        }
        run = c + 1;
    }
}

dr_buffer_t* DMDatabase::SerializeToXml() const {
    dr_buffer_t* buffer = CreateTextBuffer();
    if (!buffer) {
        dr->DR_Log(2, "DMDatabase: not enough memory to write '%s'.", GetFileName());
        return nullptr;
    }
    bool ok = Append(buffer, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n");
    for (const DMArray* array : arrays) {
        if (!ok) break;
        ok = WriteArray(buffer, array, values_per_line);
    }
    ok = ok && Append(buffer, "</root>\n");
    if (!ok) {
        dr->DR_Log(2, "DMDatabase: not enough memory to write '%s'.", GetFileName());
        DR_ReleaseBuffer(buffer);
        return nullptr;
    }
    return buffer;
}

bool DMDatabase::SaveToFile(const char* path, int flags) {
    if (!path) return false;
    if (load_failed && IsOwnFile(this, path) && dr->fs->DR_FileSystem_FileExists(path)) {
        dr->DR_Popup(1, "DMDatabase: '%s' failed to load; not saving over the file '%s'.", GetFileName(), path);
        return false;
    }

    // The whole text is made before any file is touched.
    dr_buffer_t* text = SerializeToXml();
    if (!text) return false;
    const void* bytes = text->data;
    size_t count = static_cast<size_t>(text->length);
    uint8_t* scrambled = nullptr;
    if (flags & DM_SAVE_SCRAMBLED) {
        scrambled = ScrambleDatabaseText(text->data, static_cast<uint32_t>(text->length));
        if (!scrambled) {
            dr->DR_Log(2, "DMDatabase: not enough memory to scramble '%s'; nothing written.", path);
            DR_ReleaseBuffer(text);
            return false;
        }
        bytes = scrambled;
        count += DR_SCRAMBLED_HEADER_SIZE;
    }

    // The file system writes the text beside the file and renames it over it, so a failed
    // or interrupted save leaves the old file as it was. A relative path names the file
    // where the search paths find it.
    const bool saved = DRI_ReplaceFile(path, bytes, count);
    if (!saved) ReportOpenFailure(path);
    if (saved && IsOwnFile(this, path)) load_failed = false;  // the file now holds this database
    free(scrambled);
    DR_ReleaseBuffer(text);
    return saved;
}

bool DMDatabase::Save(const char* path, int flags) {
    if (!path || strlen(path) <= 3) return false;
    if (strcasecmp(path + strlen(path) - 4, ".xml") == 0) return SaveToFile(path, flags);
    dr->DR_Popup(1, "Unknown database file type '%s'.\nSupported formats are: .csv .xml", path);
    return false;
}

bool DMDatabase::LoadCsvFile(const char* path) {
    CSVReader reader;
    if (!reader.Open(path)) {
        dr->DR_Popup(1, "CSV Array File '%s' not found!", GetFileName());
        return false;
    }
    DMArray* array = new DMArray;
    array->owner = this;
    arrays.Add(array);

    const int columns = reader.GetColumnCount();
    char field[DM_CSV_FIELD_SIZE + 1];
    // Without a column no field can be read, so a file without one gives no nodes.
    while (columns > 0 && !reader.IsAtEnd()) {
        DMNode* node = array->AppendNode();
        node->values.SetCapacity(columns);
        for (int column = 0; column < columns; column++) {
            node->AppendValue(reader.GetColumnName(column), reader.ReadField(field, DM_CSV_FIELD_SIZE));
        }
    }
    dr->DR_DebugPrint("%d CSV Arrays loaded with total %d nodes.", 1, array->GetNodeCount());
    return true;
}
