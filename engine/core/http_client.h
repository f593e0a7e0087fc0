// The engine's minimal HTTP/1.0 client: one blocking request per connection over plain
// "http://" URLs, with redirects, cancellation, time-outs, a cap on the body and the response
// handed back in byte buffers.
#pragma once

#include "engine/core/buffer.h"
#include "engine/core/http_response.h"
#include "engine/core/string.h"

// Results below zero; otherwise the response's HTTP status (100 to 599).
enum {
    DR_HTTP_ERROR_URL = -1,            // null URL, not "http://", too long, or control characters
    DR_HTTP_ERROR_SOCKET = -2,         // no socket could be created
    DR_HTTP_ERROR_CANCELLED = -4,      // the cancel flag was 1, or shutdown was signalled
    DR_HTTP_ERROR_HOST = -5,           // the host name does not resolve
    DR_HTTP_ERROR_CONNECT = -6,        // the connection failed
    DR_HTTP_ERROR_METHOD = -7,         // unknown method code
    DR_HTTP_ERROR_LENGTH = -8,         // the body length differs from Content-Length
    DR_HTTP_ERROR_CLOSED = -9,         // closed before the end of the response header
    DR_HTTP_ERROR_REDIRECTS = -10,     // more redirects than DR_HTTP_MAX_REDIRECTS
    DR_HTTP_ERROR_SEND = -11,          // the request could not be sent whole
    DR_HTTP_ERROR_RECEIVE = -12,       // a receive failed, or the response was larger than its cap
    DR_HTTP_ERROR_TIMEOUT = -13,       // a step took longer than the receive time-out, or the
                                       // whole request longer than the request time-out
    DR_HTTP_ERROR_HEADER = -14,        // a malformed response header (see DRI_ReadHTTPResponseHeader)
};

// Redirects followed for one request; one more redirect response ends it with -10.
enum { DR_HTTP_MAX_REDIRECTS = 5 };

// Longest host-and-path part of a URL (the text after "http://").
enum { DR_HTTP_MAX_URL_REST = 2047 };

// Largest response body a request takes when its caller names no cap of its own.
enum { DR_HTTP_DEFAULT_MAX_BODY_BYTES = 64 << 20 };

// Sends one request with the standard header block (Accept, User-Agent, Content-Length,
// Accept-Language, Host, Content-Type; content_type null means "application/octet-stream").
// When response_body is given it receives a new buffer before anything else happens; the
// caller releases it with DR_ReleaseBuffer. Its content size is in capacity and read
// position, followed by a terminator that is not counted. cancel, when given, is polled (at
// least every 100 ms while waiting) and cancels the request at 1. Interim replies (1xx) are
// skipped. The body is capped at DR_HTTP_DEFAULT_MAX_BODY_BYTES. Returns the HTTP status or a
// DR_HTTP_ERROR_* code.
int DR_HTTPRequest(int method, const char* url, const char* content_type, const void* body, int body_length,
                   dr_buffer_t** response_body, const int* cancel);

// Like DR_HTTPRequest, with the caller's header block (ending with the empty line) sent
// instead of the standard one. response_headers receives the header text as received, up to
// and including the blank line, plus a terminator counted in its capacity. The body has the
// default cap.
int DR_HTTPRequestWithHeaders(int method, const char* url, const char* headers, int headers_length,
                              const void* body, int body_length, dr_buffer_t** response_headers,
                              dr_buffer_t** response_body, const int* cancel);

// Builds the standard header block for the URL, then transfers.
int DRI_HTTPBuildRequest(int method, const char* url, const char* content_type, const void* body,
                         int body_length, dr_buffer_t* response_headers, dr_buffer_t* response_body,
                         const int* cancel, int32_t max_body_bytes = 0);

// Sends the request and reads the response into the given buffers (either may be null; the
// body is not read without one), following up to DR_HTTP_MAX_REDIRECTS redirects (relative
// locations resolved against the request). max_body_bytes caps the body, 0 (or less) giving
// DR_HTTP_DEFAULT_MAX_BODY_BYTES: a larger announced or received body ends the request with
// DR_HTTP_ERROR_RECEIVE. The whole request, redirects included, ends with
// DR_HTTP_ERROR_TIMEOUT once it has taken longer than DRI_GetHTTPRequestTimeout.
int DRI_HTTPTransfer(int method, const char* url, const char* headers, int headers_length, const void* body,
                     int body_length, dr_buffer_t* response_headers, dr_buffer_t* response_body,
                     const int* cancel, int32_t max_body_bytes = 0);

// The receive time-out in milliseconds: the connection must be made and the whole response
// header arrive within it, and sending or the body may pause no longer. The value given to
// DRI_SetHTTPReceiveTimeout, else the program parameter "http_receive_timeout" (seconds, 0.1
// to 3600), else 30 seconds.
int DRI_GetHTTPReceiveTimeout();
// Sets the time-out for every request that starts later; 0 returns to the configured one.
void DRI_SetHTTPReceiveTimeout(int milliseconds);

// The request time-out in milliseconds: one request, from its start to the end of the last
// body byte, redirects included, takes no longer. The value given to
// DRI_SetHTTPRequestTimeout, else the program parameter "http_request_timeout" (seconds, 0.1
// to 86400), else 300 seconds.
int DRI_GetHTTPRequestTimeout();
// Sets the time-out for every request that starts later; 0 returns to the configured one.
void DRI_SetHTTPRequestTimeout(int milliseconds);

// The host of a URL: the text after its first 7 characters, cut at the first '/' and then
// at the first ':'. Empty for a null or shorter URL.
String DRI_GetURLHost(const char* url);
