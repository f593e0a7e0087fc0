// stderr copied to a file through a cookie stream: no thread, no pipe, written in the
// caller's order under the stream's own lock.
#include "platform/linux/log_copy.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>

#include <ios>

namespace {

FILE* original_stderr = nullptr;
FILE* copy_file = nullptr;
FILE* copy_stream = nullptr;
bool copy_failed = false;  // written under copy_stream's lock

ssize_t WriteBoth(void*, const char* data, size_t size) {
    fwrite(data, 1, size, original_stderr);
    fflush(original_stderr);
    if (fwrite(data, 1, size, copy_file) != size || fflush(copy_file) != 0) copy_failed = true;
    return (ssize_t)size;
}

}  // namespace

bool DRI_StartLogCopy(const char* path) {
    if (copy_stream) return true;
    FILE* file = fopen(path, "w");
    if (!file) {
        fprintf(stderr, "gloomkin: cannot create the log file '%s': %s\n", path, strerror(errno));
        return false;
    }
    cookie_io_functions_t functions;
    memset(&functions, 0, sizeof(functions));
    functions.write = WriteBoth;
    FILE* stream = fopencookie(nullptr, "w", functions);
    if (!stream) {
        fclose(file);
        fprintf(stderr, "gloomkin: cannot copy the log to '%s'.\n", path);
        return false;
    }
    setvbuf(stream, nullptr, _IONBF, 0);
    // The C++ standard streams bind to the stdio streams the first time they are set up,
    // which may be later, in a library loaded after this (the GL driver): set them up now on
    // the real stderr, or they would flush the copy stream after it is closed.
    static std::ios_base::Init standard_streams;
    copy_file = file;
    copy_failed = false;
    original_stderr = stderr;
    copy_stream = stream;
    stderr = stream;
    return true;
}

bool DRI_StopLogCopy() {
    if (!copy_stream) return true;
    fflush(copy_stream);
    stderr = original_stderr;
    fclose(copy_stream);
    bool ok = !copy_failed;
    if (fclose(copy_file) != 0) ok = false;
    copy_stream = nullptr;
    copy_file = nullptr;
    original_stderr = nullptr;
    return ok;
}
