// Sanitizer settings compiled into every test program and test host, so that a test run
// by hand, by CTest or as a child process behaves the same.

#include "platform/linux/address_sanitizer.h"

#if defined(GLOOMKIN_ADDRESS_SANITIZER)
extern "C" {

// Dynamic TLS is not tracked: the leak check at exit stops with a fatal error on the TLS of a
// graphics driver library that was unloaded again.
const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Leaks inside third-party libraries that free some memory only at exit, or never.
// Our own code is never listed here.
const char* __lsan_default_suppressions() {
    return
        // Mesa's drivers and its shader compiler.
        "leak:libgallium\n"
        "leak:libGLX_mesa\n"
        "leak:libEGL_mesa\n"
        "leak:swrast_dri\n"
        "leak:libglapi\n"
        "leak:libLLVM\n"
        // SDL's video and audio back ends and the system libraries they load.
        "leak:libSDL2\n"
        "leak:libdbus\n"
        "leak:libX11\n"
        "leak:libwayland\n"
        "leak:libfontconfig\n"
        // The audio library keeps its device lists for the whole process.
        "leak:libopenal\n"
        // The scripting library's lexer leaves a name it has just read in its string table when
        // the very next character is a lexing error ("function f\x08"); nothing refers to it,
        // so closing the machine never frees it.
        "leak:SQStringTable::Add\n";
}

}  // extern "C"
#endif

// The software GL driver starts a rasteriser thread per core; a test program gets two cores on
// the test machines, so it is held to two threads unless the caller chose a number itself. Set
// before main, so every context of the program and its child processes see it.
#include <stdlib.h>

namespace {
struct SoftwareGLThreads {
    SoftwareGLThreads() { setenv("LP_NUM_THREADS", "2", 0); }
} software_gl_threads;
}  // namespace
