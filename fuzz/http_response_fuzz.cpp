// Fuzz target for the HTTP response header reader: any bytes, as a server may send them,
// must be searched for a header end and read (or refused) without touching memory outside
// them, whether they arrive whole or in chunks; a Location must resolve or be refused.
//
// The engine's log stays quiet while it runs.
// The first byte sets the chunk size for the split search; the rest is the response.
// Seeds (a chunk-size byte, then a response): ordinary, interim, redirecting and malformed
// responses in fuzz/http_response_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/http_response.h"

namespace {

// The header end found when the bytes arrive chunk bytes at a time.
int32_t FindInChunks(const uint8_t* data, int32_t size, int32_t chunk) {
    dr_http_header_scan_t scan = {0, 0};
    for (int32_t arrived = chunk < size ? chunk : size;; arrived += chunk) {
        if (arrived > size) arrived = size;
        const int32_t end = DRI_FindHTTPHeaderEnd(data, arrived, &scan);
        if (end > 0 || arrived == size) return end;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > DR_HTTP_MAX_HEADER_BYTES) return 0;
    const int32_t chunk = 1 + data[0] % 64;
    // An exactly sized copy, so that any read past the response is caught.
    const int32_t length = static_cast<int32_t>(size - 1);
    uint8_t* response = static_cast<uint8_t*>(malloc(size - 1 > 0 ? size - 1 : 1));
    if (!response) return 0;
    if (length > 0) memcpy(response, data + 1, static_cast<size_t>(length));

    dr_http_header_scan_t scan = {0, 0};
    const int32_t whole = DRI_FindHTTPHeaderEnd(response, length, &scan);
    if (whole != FindInChunks(response, length, chunk)) abort();
    if (whole < 0 || whole > length) abort();

    // A complete header, or failing that all the bytes, as the client would read them.
    dr_http_response_header_t header;
    String error;
    const bool read = DRI_ReadHTTPResponseHeader(response, whole > 0 ? whole : length, &header, &error);
    if (read) {
        if (header.status < 100 || header.status > 599 || (header.has_content_length && header.content_length < 0)) {
            abort();
        }
        if (!header.location.IsEmpty()) {
            String reason;
            const String url = DRI_ResolveHTTPLocation("http://host:80/a/b/c?q=1", header.location.c_str(), &reason);
            if (url.IsEmpty() == reason.IsEmpty()) abort();
            if (!url.IsEmpty() && strncmp(url.c_str(), "http://", 7) != 0) abort();
        }
    } else if (error.IsEmpty()) {
        abort();
    }
    free(response);
    return 0;
}
