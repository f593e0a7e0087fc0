// Reading HTTP response headers from raw bytes: where a header ends, whether it is well
// formed, what it says (status, Content-Length, Location), and where a redirect leads.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

// Most header bytes one response may send, interim replies included.
enum { DR_HTTP_MAX_HEADER_BYTES = 65536 };

// What a response header says.
struct dr_http_response_header_t {
    int32_t status;            // from the status line, 100 to 599
    bool has_content_length;
    int32_t content_length;    // when has_content_length
    String location;           // the Location value without surrounding blanks; empty without one
};

// Search state for a header that arrives in parts; starts zeroed.
struct dr_http_header_scan_t {
    int32_t scanned;      // bytes already looked at
    int32_t line_length;  // characters of the current line so far, carriage returns not counted
};

// Continues the search for the end of a header at the start of data (size bytes, of which
// the first scan->scanned were looked at before). The header ends with the line feed that
// begins an empty line; carriage returns do not count, so CR LF CR LF and LF LF both end it.
// Returns the header's length including that line feed, or 0 while it has not arrived.
int32_t DRI_FindHTTPHeaderEnd(const uint8_t* data, int32_t size, dr_http_header_scan_t* scan);

// Reads a complete header of length bytes. False, with the reason in *error, when its first
// line is no status line (see DRI_ParseHTTPStatus), when it holds a NUL or another control
// byte (a tab is allowed, a carriage return only before a line feed), or a Content-Length
// that is not plain decimal digits, is larger than INT32_MAX or is given twice with
// different values. Field names are compared without regard to case.
bool DRI_ReadHTTPResponseHeader(const uint8_t* data, int32_t length, dr_http_response_header_t* header,
                                String* error);

// True for the interim statuses 100-199, which another reply follows.
bool DRI_IsInterimHTTPStatus(int status);

// The status of a status line: "HTTP/", a version (digits, optionally a dot and digits), one
// space and three digits from 100 to 599, then the end or a blank before the reason
// ("HTTP/1.1 200 OK" gives 200). 0 for anything else.
int DRI_ParseHTTPStatus(const char* header);

// The URL a redirect from request_url leads to. "http://" URLs are taken as they are;
// "//host/path", "/path", "?query" and relative paths ("a/b", "../b") are resolved against
// the request URL, dot segments removed. Empty, with the reason in *error, for another
// scheme or a reference that cannot be resolved (a fragment alone, a request URL that is
// not "http://").
String DRI_ResolveHTTPLocation(const char* request_url, const char* location, String* error);
