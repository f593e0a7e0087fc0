// The engine's minimal HTTP/1.0 client: one blocking request per connection over plain
// "http://" URLs, with redirects, cancellation, time-outs, a cap on the body and the response
// handed back in byte buffers. The socket does not block: every wait is a poll with an end.
#include "engine/core/http_client.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/http_response.h"
#include "engine/core/log.h"
#include "engine/core/platform_names.h"

namespace {

const char* const kMethodWords[] = {nullptr, "POST ", "GET ", "HEAD ", "PUT ", "DELETE "};
const int kMethodCount = 6;
const int kHeaderStartSize = 512;
const int kHeaderBlockSize = 4096;
const int kBodyChunkSize = 1023;
// Longest wait between two looks at the cancel and shutdown flags.
const int kCancelPollMilliseconds = 100;
const int kDefaultReceiveTimeoutMilliseconds = 30000;
const double kMinimumReceiveTimeoutSeconds = 0.1;
const double kMaximumReceiveTimeoutSeconds = 3600;
const char kReceiveTimeoutParameter[] = "http_receive_timeout";
const int kDefaultRequestTimeoutMilliseconds = 300000;
const double kMinimumRequestTimeoutSeconds = 0.1;
const double kMaximumRequestTimeoutSeconds = 86400;
const char kRequestTimeoutParameter[] = "http_request_timeout";

const char kScheme[] = "http://";
const int kSchemeLength = 7;

// Milliseconds set by DRI_SetHTTPReceiveTimeout and DRI_SetHTTPRequestTimeout; 0: the
// configured value.
std::atomic<int> receive_timeout_override{0};
std::atomic<int> request_timeout_override{0};

// Plain reads of flags other threads write; 1 in the caller's flag cancels.
bool Cancelled(const int* cancel) {
    return (cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) == 1) || DRI_Engine.shutdown_signalled.load();
}

// Closes its socket when the transfer ends, whichever way.
class SocketCloser {
public:
    SocketCloser() : descriptor(-1) {}
    ~SocketCloser() {
        if (descriptor >= 0) close(descriptor);
    }
    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;

    int descriptor;
};

class AddressList {
public:
    AddressList() : list(nullptr) {}
    ~AddressList() {
        if (list) freeaddrinfo(list);
    }
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;

    struct addrinfo* list;
};

// Storage that is freed unless handed over to an output buffer.
class Storage {
public:
    Storage() : data(nullptr), size(0), capacity(0) {}
    ~Storage() { free(data); }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // Room for at least needed bytes, doubling from start; false when it cannot grow.
    bool Reserve(int64_t needed, int start) {
        if (needed <= capacity) return true;
        int64_t grown = capacity > 0 ? capacity : start;
        while (grown < needed) grown *= 2;
        if (grown > INT32_MAX) grown = INT32_MAX;
        if (needed > grown) return false;
        uint8_t* bigger = static_cast<uint8_t*>(realloc(data, static_cast<size_t>(grown)));
        if (!bigger) return false;
        data = bigger;
        capacity = static_cast<int32_t>(grown);
        return true;
    }

    uint8_t* Release() {
        uint8_t* taken = data;
        data = nullptr;
        size = 0;
        capacity = 0;
        return taken;
    }

    uint8_t* data;
    int32_t size;
    int32_t capacity;
};

void ClearBuffer(dr_buffer_t* buffer) {
    if (!buffer) return;
    free(buffer->data);
    buffer->data = nullptr;
    buffer->length = 0;
    buffer->capacity = 0;
    buffer->read_position = 0;
}

// Points the output at storage holding size content bytes, as handed-out buffers carry them.
void SetContent(dr_buffer_t* buffer, uint8_t* data, int32_t size) {
    buffer->data = data;
    buffer->length = 0;
    buffer->capacity = size;
    buffer->read_position = size;
}

bool HasControlCharacters(const char* text) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; c++) {
        if (*c < 0x20 || *c == 0x7f) return true;
    }
    return false;
}

// Results of the waits below besides a byte count.
enum { kReceiveFailed = -1, kReceiveTimedOut = -2, kReceiveCancelled = -3 };

// Waits until the socket is ready for the events: 1 when it is, or a kReceive* code. Waits at
// most until deadline (DR_GetTimeNanoseconds), looking at the cancel and shutdown flags at
// least every kCancelPollMilliseconds.
int WaitFor(int descriptor, short events, int64_t deadline, const int* cancel) {
    for (;;) {
        if (Cancelled(cancel)) return kReceiveCancelled;
        const int64_t remaining = deadline - DR_GetTimeNanoseconds();
        if (remaining <= 0) return kReceiveTimedOut;
        const int64_t remaining_ms = (remaining + 999999) / 1000000;
        struct pollfd waiting;
        waiting.fd = descriptor;
        waiting.events = events;
        waiting.revents = 0;
        const int ready =
            poll(&waiting, 1, static_cast<int>(remaining_ms < kCancelPollMilliseconds ? remaining_ms
                                                                                       : kCancelPollMilliseconds));
        if (ready < 0 && errno != EINTR) return kReceiveFailed;
        if (ready > 0) return 1;
    }
}

// Sends every byte, however many calls it takes: 1, or a kReceive* code when the socket
// fails, the send pauses longer than stall_milliseconds or the deadline passes. A peer that
// has gone away gives an error here rather than a signal.
int SendAll(int descriptor, const void* data, size_t size, int stall_milliseconds, int64_t deadline,
            const int* cancel) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const int64_t stall_deadline = DR_GetTimeNanoseconds() + static_cast<int64_t>(stall_milliseconds) * 1000000;
        const int waited = WaitFor(descriptor, POLLOUT, stall_deadline < deadline ? stall_deadline : deadline, cancel);
        if (waited != 1) return waited;
        const ssize_t sent = send(descriptor, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return kReceiveFailed;
        }
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return 1;
}

// Receives up to size bytes once some arrive: the byte count, 0 when the peer closed, or a
// kReceive* code. Waits at most until deadline, like WaitFor.
ssize_t ReceiveBefore(int descriptor, void* destination, size_t size, int64_t deadline, const int* cancel) {
    for (;;) {
        const int waited = WaitFor(descriptor, POLLIN, deadline, cancel);
        if (waited != 1) return waited;
        const ssize_t got = recv(descriptor, destination, size, MSG_DONTWAIT);
        if (got >= 0) return got;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return kReceiveFailed;
    }
}

// Connects the non-blocking socket within the time: 1, or a kReceive* code.
int ConnectBefore(int descriptor, const struct sockaddr_in* address, int64_t deadline, const int* cancel) {
    if (connect(descriptor, reinterpret_cast<const struct sockaddr*>(address), sizeof *address) == 0) return 1;
    if (errno != EINPROGRESS && errno != EINTR) return kReceiveFailed;
    const int waited = WaitFor(descriptor, POLLOUT, deadline, cancel);
    if (waited != 1) return waited;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return kReceiveFailed;
    // A connection made and dropped at once is made: sending reports the rest.
    return error == 0 || error == ECONNRESET || error == EPIPE ? 1 : kReceiveFailed;
}

int64_t DeadlineAfter(int milliseconds) {
    return DR_GetTimeNanoseconds() + static_cast<int64_t>(milliseconds) * 1000000;
}

// The earlier of a step's own deadline and the request's.
int64_t Earlier(int64_t step, int64_t request) { return step < request ? step : request; }

// A configured time-out in milliseconds; a bad value is reported and not used.
int ConfiguredTimeout(const char* parameter, double minimum_seconds, double maximum_seconds,
                      int default_milliseconds) {
    const char* text = dr && dr->DR_GetProgramParameter ? dr->DR_GetProgramParameter(parameter) : nullptr;
    if (!text) return default_milliseconds;
    char* end = nullptr;
    const double seconds = strtod(text, &end);
    if (end != text && *end == '\0' && seconds >= minimum_seconds && seconds <= maximum_seconds) {
        return static_cast<int>(seconds * 1000 + 0.5);
    }
    DR_Log(1, "Ignoring the setting %s='%s': seconds from %g to %g expected, %d are used.", parameter, text,
           minimum_seconds, maximum_seconds, default_milliseconds / 1000);
    return default_milliseconds;
}

// What a request deadline that passed says in the log; the step's own time-out otherwise.
void LogTimeout(const char* url, int64_t request_deadline, const char* step_message, int step_milliseconds) {
    if (DR_GetTimeNanoseconds() >= request_deadline) {
        DR_Log(1, "The request to '%s' did not complete within %d ms; the request is given up.\n", url,
               DRI_GetHTTPRequestTimeout());
    } else {
        DR_Log(1, step_message, url, step_milliseconds);
    }
}

bool IsRedirectStatus(int status) { return status == 301 || status == 302 || status == 303 || status == 307; }

// The header block with the value of its "Host: " line replaced; unchanged without one.
String ReplaceHostLine(const char* block, const char* host) {
    const char* line = block;
    while (line && *line) {
        if (strncmp(line, "Host: ", 6) == 0) {
            const char* value = line + 6;
            const char* end = value + strcspn(value, "\r\n");
            String patched = String(block).Substring(0, static_cast<int>(value - block));
            patched = patched + host;
            return patched + end;
        }
        line = strchr(line, '\n');
        if (line) line++;
    }
    return String(block);
}

// One request on one connection. A redirect with a location fills *location and returns its
// status; the caller follows it.
int TransferOnce(int method, const char* url, const char* headers, int headers_length, const void* body,
                 int body_length, dr_buffer_t* response_headers, dr_buffer_t* response_body, const int* cancel,
                 String* location, int32_t max_body_bytes, int64_t request_deadline) {
    ClearBuffer(response_headers);
    ClearBuffer(response_body);
    if (!url || strncmp(url, kScheme, kSchemeLength) != 0) return DR_HTTP_ERROR_URL;
    const char* rest = url + kSchemeLength;
    if (strlen(rest) > DR_HTTP_MAX_URL_REST) {
        DR_Log(1, "Refusing a URL of %d characters (at most %d after '%s').", static_cast<int>(strlen(rest)),
               DR_HTTP_MAX_URL_REST, kScheme);
        return DR_HTTP_ERROR_URL;
    }
    // A line break in the URL would end the request line early and smuggle in header lines.
    if (HasControlCharacters(rest)) {
        DR_Log(1, "Refusing a URL with control characters.");
        return DR_HTTP_ERROR_URL;
    }

    const char* slash = strchr(rest, '/');
    String host_part = slash ? String(rest).Substring(0, static_cast<int>(slash - rest)) : String(rest);
    const char* path = slash ? slash : "";
    while (*path == '/') path++;

    if (method < 1 || method >= kMethodCount) {
        DR_Popup(1, "Unknown http request type (#%d) for url '%s'", method, url);
        return DR_HTTP_ERROR_METHOD;
    }
    const String request_line = String::Format("%s/%s HTTP/1.0\r\n", kMethodWords[method], path);

    if (Cancelled(cancel)) return DR_HTTP_ERROR_CANCELLED;
    String host = host_part;
    int port = 80;
    const char* colon = strchr(host_part.c_str(), ':');
    if (colon) {
        // Decimal; anything outside 1..65535 fails to connect.
        const long value = strtol(colon + 1, nullptr, 10);
        port = value >= 1 && value <= 65535 ? static_cast<int>(value) : 0;
        host = host_part.Substring(0, static_cast<int>(colon - host_part.c_str()));
    }

    if (Cancelled(cancel)) return DR_HTTP_ERROR_CANCELLED;
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    AddressList addresses;
    if (host.IsEmpty() || getaddrinfo(host.c_str(), nullptr, &hints, &addresses.list) != 0 || !addresses.list) {
        DR_Log(1, "Unable to locate host '%s'\n", host.c_str());
        return DR_HTTP_ERROR_HOST;
    }

    if (Cancelled(cancel)) return DR_HTTP_ERROR_CANCELLED;
    SocketCloser socket_closer;
    socket_closer.descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int descriptor = socket_closer.descriptor;
    if (descriptor < 0) return DR_HTTP_ERROR_SOCKET;
    if (Cancelled(cancel)) return DR_HTTP_ERROR_CANCELLED;

    // Connecting, like the header, must be done within the time-out.
    const int timeout = DRI_GetHTTPReceiveTimeout();
    struct sockaddr_in address;
    memcpy(&address, addresses.list->ai_addr, sizeof address);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const int connected = port <= 0 || port > 65535
                              ? kReceiveFailed
                              : ConnectBefore(descriptor, &address, Earlier(DeadlineAfter(timeout), request_deadline),
                                              cancel);
    if (connected == kReceiveCancelled) return DR_HTTP_ERROR_CANCELLED;
    if (connected == kReceiveTimedOut) {
        LogTimeout(url, request_deadline, "Connecting for '%s' took longer than %d ms.\n", timeout);
        return DR_HTTP_ERROR_TIMEOUT;
    }
    if (connected != 1) {
        DR_Log(1, "Connect to '%s' failed.\n", host.c_str());
        return DR_HTTP_ERROR_CONNECT;
    }
    if (Cancelled(cancel)) return DR_HTTP_ERROR_CANCELLED;

    // Sending may pause no longer than the time-out.
    int sent = SendAll(descriptor, request_line.c_str(), static_cast<size_t>(request_line.Length()), timeout,
                       request_deadline, cancel);
    if (sent == 1) sent = SendAll(descriptor, headers, static_cast<size_t>(headers_length), timeout, request_deadline,
                                  cancel);
    if (sent == 1) sent = SendAll(descriptor, body, static_cast<size_t>(body_length), timeout, request_deadline, cancel);
    if (sent == kReceiveCancelled) return DR_HTTP_ERROR_CANCELLED;
    if (sent == kReceiveTimedOut) {
        LogTimeout(url, request_deadline, "Sending the request to '%s' stalled for %d ms; the request is given up.\n",
                   timeout);
        return DR_HTTP_ERROR_TIMEOUT;
    }
    if (sent != 1) {
        DR_Log(1, "Sending the request to '%s' failed.\n", host.c_str());
        return DR_HTTP_ERROR_SEND;
    }
    if (Cancelled(cancel)) return DR_HTTP_ERROR_CANCELLED;

    // The header arrives in blocks and must be whole within the time-out; bytes past its end
    // belong to what follows. Interim replies (1xx) are skipped.
    const int64_t header_deadline = Earlier(DeadlineAfter(timeout), request_deadline);
    Storage received;
    if (!received.Reserve(kHeaderStartSize, kHeaderStartSize)) return DR_HTTP_ERROR_RECEIVE;
    int32_t skipped = 0;  // bytes of interim replies already dropped
    dr_http_header_scan_t scan = {0, 0};
    dr_http_response_header_t parsed;
    int32_t header_length = 0;
    for (;;) {
        header_length = DRI_FindHTTPHeaderEnd(received.data, received.size, &scan);
        if (header_length > 0) {
            String error;
            if (!DRI_ReadHTTPResponseHeader(received.data, header_length, &parsed, &error)) {
                DR_Log(1, "Malformed HTTP response header from '%s': %s.\n", url, error.c_str());
                return DR_HTTP_ERROR_HEADER;
            }
            if (!DRI_IsInterimHTTPStatus(parsed.status)) break;
            DR_Log(0, "Skipping the interim HTTP reply (status code %d) from '%s'.", parsed.status, url);
            skipped += header_length;
            received.size -= header_length;
            memmove(received.data, received.data + header_length, static_cast<size_t>(received.size));
            scan = dr_http_header_scan_t{0, 0};
            continue;
        }
        const int32_t room = DR_HTTP_MAX_HEADER_BYTES - skipped - received.size;
        if (room <= 0) {
            DR_Log(1, "The response header from '%s' is too large.\n", url);
            return DR_HTTP_ERROR_RECEIVE;
        }
        const int32_t block = room < kHeaderBlockSize ? room : kHeaderBlockSize;
        if (!received.Reserve(static_cast<int64_t>(received.size) + block + 1, kHeaderStartSize)) {
            return DR_HTTP_ERROR_RECEIVE;
        }
        const ssize_t got = ReceiveBefore(descriptor, received.data + received.size, static_cast<size_t>(block),
                                          header_deadline, cancel);
        if (got == kReceiveCancelled) return DR_HTTP_ERROR_CANCELLED;
        if (got == kReceiveTimedOut) {
            LogTimeout(url, request_deadline, "The response header from '%s' did not arrive within %d ms.\n", timeout);
            return DR_HTTP_ERROR_TIMEOUT;
        }
        if (got == 0) {
            DR_Log(1, "Zero length data packet received from '%s'. Closing connection.\n", url);
            return DR_HTTP_ERROR_CLOSED;
        }
        if (got < 0) {
            DR_Log(1, "Receiving the response from '%s' failed: %s.\n", url, strerror(errno));
            return DR_HTTP_ERROR_RECEIVE;
        }
        received.size += static_cast<int32_t>(got);
        if (Cancelled(cancel)) return DR_HTTP_ERROR_CANCELLED;
    }
    const String header_text = String::Format("%.*s", static_cast<int>(header_length),
                                              reinterpret_cast<const char*>(received.data));

    const int status = parsed.status;
    if (IsRedirectStatus(status)) {
        DR_Log(0, "HTTP forwarding header (status code %d) received.", status);
        if (!parsed.location.IsEmpty()) {
            String error;
            *location = DRI_ResolveHTTPLocation(url, parsed.location.c_str(), &error);
            if (location->IsEmpty()) {
                DR_Log(1, "Refusing the redirect from '%s' to '%s': %s.\n", url, parsed.location.c_str(),
                       error.c_str());
                return DR_HTTP_ERROR_URL;
            }
            return status;
        }
    } else if (status != 200) {
        DR_Log(1, "Non-OK HTTP header (status code %d):\n%s\n", status, header_text.c_str());
    }

    if (response_headers) {
        uint8_t* copy = static_cast<uint8_t*>(malloc(static_cast<size_t>(header_length) + 1));
        if (!copy) return DR_HTTP_ERROR_RECEIVE;
        memcpy(copy, received.data, static_cast<size_t>(header_length));
        copy[header_length] = '\0';
        SetContent(response_headers, copy, header_length + 1);
    }
    if (!response_body) return status;
    // A reply to HEAD announces the length of a body it does not send.
    if (method != DR_HTTP_HEAD && parsed.has_content_length && parsed.content_length > max_body_bytes) {
        DR_Log(1, "The response body from '%s' is larger than %d bytes.\n", url, static_cast<int>(max_body_bytes));
        return DR_HTTP_ERROR_RECEIVE;
    }

    // The body: what came with the header, then chunks until the peer closes. It may pause
    // for no longer than the time-out, and ends within the request's deadline.
    received.size -= header_length;
    memmove(received.data, received.data + header_length, static_cast<size_t>(received.size));
    received.data[received.size] = '\0';
    for (;;) {
        if (received.size > max_body_bytes) {
            DR_Log(1, "The response body from '%s' is larger than %d bytes.\n", url,
                   static_cast<int>(max_body_bytes));
            return DR_HTTP_ERROR_RECEIVE;
        }
        if (!received.Reserve(static_cast<int64_t>(received.size) + kBodyChunkSize + 1, kHeaderStartSize)) {
            DR_Log(1, "The response body from '%s' is too large.\n", url);
            return DR_HTTP_ERROR_RECEIVE;
        }
        const ssize_t got = ReceiveBefore(descriptor, received.data + received.size, kBodyChunkSize,
                                          Earlier(DeadlineAfter(timeout), request_deadline), cancel);
        if (got == 0) break;
        if (got == kReceiveCancelled) return DR_HTTP_ERROR_CANCELLED;
        if (got == kReceiveTimedOut) {
            LogTimeout(url, request_deadline, "The response body from '%s' stalled for %d ms; the request is given up.\n",
                       timeout);
            return DR_HTTP_ERROR_TIMEOUT;
        }
        if (got < 0) {
            // A broken connection is not the end of the body: the caller gets no partial data.
            DR_Log(1, "Receiving the response from '%s' failed: %s.\n", url, strerror(errno));
            return DR_HTTP_ERROR_RECEIVE;
        }
        received.size += static_cast<int32_t>(got);
        received.data[received.size] = '\0';
        if (Cancelled(cancel)) return DR_HTTP_ERROR_CANCELLED;
    }
    const int32_t body_size = received.size;
    SetContent(response_body, received.Release(), body_size);

    // A reply to HEAD announces the length of a body it does not send.
    if (parsed.has_content_length && method != DR_HTTP_HEAD && body_size != parsed.content_length) {
        DR_Popup(1, "Content-Length in header (%d bytes) doesn't match received bytes (%d bytes).",
                 static_cast<int>(parsed.content_length), body_size);
        return DR_HTTP_ERROR_LENGTH;
    }
    return status;
}

}  // namespace

int DRI_GetHTTPReceiveTimeout() {
    const int chosen = receive_timeout_override.load();
    return chosen > 0 ? chosen
                      : ConfiguredTimeout(kReceiveTimeoutParameter, kMinimumReceiveTimeoutSeconds,
                                          kMaximumReceiveTimeoutSeconds, kDefaultReceiveTimeoutMilliseconds);
}

void DRI_SetHTTPReceiveTimeout(int milliseconds) {
    receive_timeout_override.store(milliseconds > 0 ? milliseconds : 0);
}

int DRI_GetHTTPRequestTimeout() {
    const int chosen = request_timeout_override.load();
    return chosen > 0 ? chosen
                      : ConfiguredTimeout(kRequestTimeoutParameter, kMinimumRequestTimeoutSeconds,
                                          kMaximumRequestTimeoutSeconds, kDefaultRequestTimeoutMilliseconds);
}

void DRI_SetHTTPRequestTimeout(int milliseconds) {
    request_timeout_override.store(milliseconds > 0 ? milliseconds : 0);
}

String DRI_GetURLHost(const char* url) {
    if (!url || strnlen(url, kSchemeLength) < static_cast<size_t>(kSchemeLength)) return String();
    const String rest(url + kSchemeLength);
    const String host_part = rest.Substring(0, static_cast<int>(strcspn(rest.c_str(), "/")));
    return host_part.Substring(0, static_cast<int>(strcspn(host_part.c_str(), ":")));
}

int DRI_HTTPTransfer(int method, const char* url, const char* headers, int headers_length, const void* body,
                     int body_length, dr_buffer_t* response_headers, dr_buffer_t* response_body,
                     const int* cancel, int32_t max_body_bytes) {
    if (!headers || headers_length < 0) headers_length = 0;
    if (!body || body_length < 0) body_length = 0;
    if (max_body_bytes <= 0) max_body_bytes = DR_HTTP_DEFAULT_MAX_BODY_BYTES;
    const int64_t request_deadline = DeadlineAfter(DRI_GetHTTPRequestTimeout());
    // Owned copies: a redirect replaces both.
    String current_url(url);
    const bool has_url = url != nullptr;
    char* block = static_cast<char*>(malloc(static_cast<size_t>(headers_length) + 1));
    if (!block) return DR_HTTP_ERROR_SOCKET;
    if (headers_length > 0) memcpy(block, headers, static_cast<size_t>(headers_length));
    block[headers_length] = '\0';
    String patched_block;
    const char* block_data = block;
    int block_length = headers_length;

    int result = 0;
    for (int redirects = 0;; redirects++) {
        String location;
        result = TransferOnce(method, has_url ? current_url.c_str() : nullptr, block_data, block_length, body,
                              body_length, response_headers, response_body, cancel, &location,
                              max_body_bytes, request_deadline);
        if (location.IsEmpty()) break;
        if (redirects == DR_HTTP_MAX_REDIRECTS) {
            DR_Log(1, "Too many HTTP redirects for '%s' (more than %d); the request is given up.\n", url,
                   DR_HTTP_MAX_REDIRECTS);
            result = DR_HTTP_ERROR_REDIRECTS;
            break;
        }
        DR_Log(0, "Forwarding to '%s'..", location.c_str());
        // The Host line follows the request to the new host.
        patched_block = ReplaceHostLine(block_data, DRI_GetURLHost(location.c_str()).c_str());
        block_data = patched_block.c_str();
        block_length = patched_block.Length();
        current_url = location;
    }
    free(block);
    return result;
}

int DRI_HTTPBuildRequest(int method, const char* url, const char* content_type, const void* body,
                         int body_length, dr_buffer_t* response_headers, dr_buffer_t* response_body,
                         const int* cancel, int32_t max_body_bytes) {
    if (!body || body_length < 0) body_length = 0;
    const dr_program_t* program = DRI_Program ? DRI_Program : &DRI_ConfiguredProgram;
    const int id_length = static_cast<int>(strnlen(program->id, sizeof program->id));
    const int version_length = static_cast<int>(strnlen(program->version, sizeof program->version));
    char content_length[128];
    snprintf(content_length, sizeof content_length, "Content-Length: %d\r\n", body_length);

    String block;
    block.AppendFormat("Accept: */*\r\n");
    block.AppendFormat("User-Agent: Mozilla/5.0 (%.*s/%.*s; %s)\r\n", id_length, program->id, version_length,
                       program->version, DRI_GetPlatformName(DRI_PlatformInfo.platform_id));
    block.AppendFormat("%s", content_length);
    block.AppendFormat("Accept-Language: en-us\r\n");
    block.AppendFormat("Host: %s\r\n", DRI_GetURLHost(url).c_str());
    block.AppendFormat("Content-Type: %s\r\n", content_type ? content_type : "application/octet-stream");
    if (Cancelled(cancel)) return DR_HTTP_ERROR_CANCELLED;
    block.AppendFormat("\r\n");
    return DRI_HTTPTransfer(method, url, block.c_str(), block.Length(), body, body_length, response_headers,
                            response_body, cancel, max_body_bytes);
}

int DR_HTTPRequest(int method, const char* url, const char* content_type, const void* body, int body_length,
                   dr_buffer_t** response_body, const int* cancel) {
    dr_buffer_t* body_output = nullptr;
    if (response_body) *response_body = body_output = DR_CreateBuffer(0);
    return DRI_HTTPBuildRequest(method, url, content_type, body, body_length, nullptr, body_output, cancel);
}

int DR_HTTPRequestWithHeaders(int method, const char* url, const char* headers, int headers_length,
                              const void* body, int body_length, dr_buffer_t** response_headers,
                              dr_buffer_t** response_body, const int* cancel) {
    dr_buffer_t* header_output = nullptr;
    dr_buffer_t* body_output = nullptr;
    if (response_headers) *response_headers = header_output = DR_CreateBuffer(0);
    if (response_body) *response_body = body_output = DR_CreateBuffer(0);
    return DRI_HTTPTransfer(method, url, headers, headers_length, body, body_length, header_output, body_output,
                            cancel);
}
