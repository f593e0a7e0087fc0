// Reading HTTP response headers from raw bytes: where a header ends, whether it is well
// formed, what it says (status, Content-Length, Location), and where a redirect leads.
#include "engine/core/http_response.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const char kScheme[] = "http://";
const int kSchemeLength = 7;
// Longest part of a bad value quoted in an error.
const int kQuoteLength = 40;

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text of bytes [begin, end) without blanks at either end (the line's CR included).
String TrimmedText(const uint8_t* begin, const uint8_t* end) {
    while (begin < end && (IsBlank(*begin) || *begin == '\r')) begin++;
    while (end > begin && (IsBlank(end[-1]) || end[-1] == '\r')) end--;
    return String::Format("%.*s", static_cast<int>(end - begin), reinterpret_cast<const char*>(begin));
}

// True when the field line [line, end) is named name (any letter case) and gives its value.
bool FieldValue(const uint8_t* line, const uint8_t* end, const char* name, String* value) {
    const size_t name_length = strlen(name);
    if (static_cast<size_t>(end - line) <= name_length || line[name_length] != ':') return false;
    if (strncasecmp(reinterpret_cast<const char*>(line), name, name_length) != 0) return false;
    *value = TrimmedText(line + name_length + 1, end);
    return true;
}

// Plain decimal digits up to INT32_MAX.
bool ParseLength(const String& text, int32_t* length) {
    if (text.IsEmpty()) return false;
    int64_t value = 0;
    for (const char* c = text.c_str(); *c; c++) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (*c - '0');
        if (value > INT32_MAX) return false;
    }
    *length = static_cast<int32_t>(value);
    return true;
}

bool HasSchemeName(const char* reference) {
    const char* c = reference;
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))) return false;
    while ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '+' ||
           *c == '-' || *c == '.') {
        c++;
    }
    return *c == ':';
}

// The path with "." and ".." segments removed; ".." never climbs above the root. The path
// starts with '/'; a final "." or ".." leaves a trailing '/'.
String RemoveDotSegments(const String& path) {
    const char* text = path.c_str();
    const int length = path.Length();
    // Start offsets of the segments kept, each written as "/segment".
    int* kept = static_cast<int*>(malloc(sizeof(int) * (static_cast<size_t>(length) + 1)));
    int* kept_lengths = static_cast<int*>(malloc(sizeof(int) * (static_cast<size_t>(length) + 1)));
    if (!kept || !kept_lengths) {
        free(kept);
        free(kept_lengths);
        return String();
    }
    int count = 0;
    bool trailing_slash = false;
    int position = 1;  // after the leading '/'
    while (position <= length) {
        const char* slash = strchr(text + position, '/');
        const int end = slash ? static_cast<int>(slash - text) : length;
        const int segment_length = end - position;
        const bool last = !slash;
        if (segment_length == 1 && text[position] == '.') {
            trailing_slash = last;
        } else if (segment_length == 2 && text[position] == '.' && text[position + 1] == '.') {
            if (count > 0) count--;
            trailing_slash = last;
        } else {
            kept[count] = position;
            kept_lengths[count] = segment_length;
            count++;
            trailing_slash = false;
        }
        position = end + 1;
    }
    String result;
    for (int i = 0; i < count; i++) result.AppendFormat("/%.*s", kept_lengths[i], text + kept[i]);
    if (count == 0 || trailing_slash) result = result + "/";
    free(kept);
    free(kept_lengths);
    return result;
}

}  // namespace

int32_t DRI_FindHTTPHeaderEnd(const uint8_t* data, int32_t size, dr_http_header_scan_t* scan) {
    if (!data || !scan) return 0;
    for (; scan->scanned < size; scan->scanned++) {
        const uint8_t byte = data[scan->scanned];
        if (byte == '\n') {
            if (scan->line_length == 0) return scan->scanned + 1;
            scan->line_length = 0;
        } else if (byte != '\r') {
            scan->line_length++;
        }
    }
    return 0;
}

bool DRI_ReadHTTPResponseHeader(const uint8_t* data, int32_t length, dr_http_response_header_t* header,
                                String* error) {
    if (!header || !error) return false;
    header->status = 0;
    header->has_content_length = false;
    header->content_length = 0;
    header->location = String();
    if (!data || length <= 0) {  // an empty reply has no status line either
        *error = "no header";
        return false;
    }
    for (int32_t i = 0; i < length; i++) {
        const uint8_t c = data[i];
        if (c == '\r' && (i + 1 >= length || data[i + 1] != '\n')) {
            *error = String::Format("a carriage return inside a line (byte %d)", static_cast<int>(i));
            return false;
        }
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f) {
            *error = String::Format("the control byte 0x%02x (byte %d)", c, static_cast<int>(i));
            return false;
        }
    }

    const uint8_t* end = data + length;
    const uint8_t* line = data;
    for (int number = 0; line < end; number++) {
        const uint8_t* line_end = static_cast<const uint8_t*>(memchr(line, '\n', static_cast<size_t>(end - line)));
        if (!line_end) line_end = end;
        if (number == 0) {
            // The status line alone gives the status; a reply without one is no HTTP reply.
            const uint8_t* text_end = line_end > line && line_end[-1] == '\r' ? line_end - 1 : line_end;
            const String status_line = String::Format("%.*s", static_cast<int>(text_end - line),
                                                      reinterpret_cast<const char*>(line));
            header->status = DRI_ParseHTTPStatus(status_line.c_str());
            if (header->status == 0) {
                *error = String::Format("the status line '%.*s' is not 'HTTP/<version> <status 100 to 599>'",
                                        kQuoteLength, status_line.c_str());
                return false;
            }
        } else if (!IsBlank(*line)) {
            String value;
            if (FieldValue(line, line_end, "Content-Length", &value)) {
                int32_t content_length = 0;
                if (!ParseLength(value, &content_length)) {
                    *error = String::Format("the Content-Length '%.*s' is not a length this client can take",
                                            kQuoteLength, value.c_str());
                    return false;
                }
                if (header->has_content_length && header->content_length != content_length) {
                    *error = String::Format("two different Content-Length values (%d and %d)",
                                            static_cast<int>(header->content_length),
                                            static_cast<int>(content_length));
                    return false;
                }
                header->has_content_length = true;
                header->content_length = content_length;
            } else if (header->location.IsEmpty() && FieldValue(line, line_end, "Location", &value)) {
                header->location = value;
            }
        }
        line = line_end + 1;
    }
    return true;
}

bool DRI_IsInterimHTTPStatus(int status) { return status >= 100 && status <= 199; }

int DRI_ParseHTTPStatus(const char* header) {
    if (!header || strncmp(header, "HTTP/", 5) != 0) return 0;
    // The version: digits, optionally a dot and more digits.
    const char* c = header + 5;
    if (!IsDigit(*c)) return 0;
    while (IsDigit(*c)) c++;
    if (*c == '.') {
        c++;
        if (!IsDigit(*c)) return 0;
        while (IsDigit(*c)) c++;
    }
    if (*c != ' ') return 0;
    c++;
    // Exactly three digits, then the end of the line or a blank before the reason.
    if (!IsDigit(c[0]) || !IsDigit(c[1]) || !IsDigit(c[2])) return 0;
    const char after = c[3];
    if (after != '\0' && after != ' ' && after != '\t' && after != '\r' && after != '\n') return 0;
    const int status = (c[0] - '0') * 100 + (c[1] - '0') * 10 + (c[2] - '0');
    return status >= 100 && status <= 599 ? status : 0;
}

String DRI_ResolveHTTPLocation(const char* request_url, const char* location, String* error) {
    String ignored;
    if (!error) error = &ignored;
    if (!request_url || !location || !location[0]) {
        *error = "no location";
        return String();
    }
    if (strncasecmp(location, kScheme, kSchemeLength) == 0) return String(kScheme) + (location + kSchemeLength);
    if (HasSchemeName(location)) {
        *error = "only 'http://' locations are followed";
        return String();
    }
    if (location[0] == '/' && location[1] == '/') return String("http:") + location;
    if (location[0] == '#') {
        *error = "a fragment alone leads back to the same page";
        return String();
    }
    if (strncmp(request_url, kScheme, kSchemeLength) != 0) {
        *error = "the request URL is not 'http://'";
        return String();
    }

    // The request's host part, and its path (from its '/') up to any query.
    const char* rest = request_url + kSchemeLength;
    const char* slash = strchr(rest, '/');
    const String authority = slash ? String(rest).Substring(0, static_cast<int>(slash - rest)) : String(rest);
    const String request_path = slash ? String(slash).Substring(0, static_cast<int>(strcspn(slash, "?#")))
                                      : String("/");

    // The reference without its fragment, split into path and query.
    const String reference = String(location).Substring(0, static_cast<int>(strcspn(location, "#")));
    const int path_length = static_cast<int>(strcspn(reference.c_str(), "?"));
    const String query = reference.Substring(path_length, -1);
    String path = reference.Substring(0, path_length);

    if (path.IsEmpty()) {
        path = request_path;  // "?query" keeps the request's path
    } else if (path.c_str()[0] != '/') {
        const char* last_slash = strrchr(request_path.c_str(), '/');
        const int directory_length = last_slash ? static_cast<int>(last_slash - request_path.c_str()) + 1 : 0;
        path = request_path.Substring(0, directory_length) + path;
    }
    const String clean_path = RemoveDotSegments(path);
    if (clean_path.IsEmpty()) {
        *error = "out of memory";
        return String();
    }
    return String(kScheme) + authority + clean_path + query;
}
