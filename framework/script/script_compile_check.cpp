// The child-process compile check. A checker child is kept running: it reads texts from a
// socket, compiles each with a machine of its own and answers one byte. The child is this same
// program started again in its checking mode (the program has threads, so a fork of it may do
// nothing but start a program before the child's state is sound); starting it costs many
// milliseconds, so the child is made once and made again only after a text has ended it; when
// it dies on a text, how it ended and what it wrote to its error output are the refusal.
#include "framework/script/script_compile_check.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <squirrel.h>

#include "engine/core/dr_api.h"

namespace {

// Verdicts kept at most; all are forgotten at once past it.
const size_t kMaxVerdicts = 8192;
// What the child may write to its error output that is kept for the message.
const size_t kMaxChildOutput = 2048;
// Milliseconds a text may take to compile before the child is stopped (a compiler that never
// ends is refused too).
const int kCompileMilliseconds = 20000;
// Texts one child compiles before a fresh one takes over (what the compiles leave behind stays
// small).
const int kTextsPerChild = 4096;
// The environment entry that starts the program in its checking mode, and the child's
// descriptor of the socket (its error output is its descriptor 2, the errors pipe).
const char kCheckerVariable[] = "GLOOMKIN_SCRIPT_CHECKER";
const char kCheckerEntry[] = "GLOOMKIN_SCRIPT_CHECKER=1";
constexpr int kChildSocket = 3;
// The signals the child meets with their default action: no crash reporter runs in it.
const int kChildSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGPIPE, SIGINT, SIGTERM};

// "ScriptCompileCheck verdicts": guards Verdicts(). Taken alone; never held while checking.
std::mutex& VerdictsLock() {
    static std::mutex lock;
    return lock;
}

// Text hash -> empty for a text that compiles safely, else the refusal message.
std::unordered_map<uint64_t, std::string>& Verdicts() {
    static auto* verdicts = new std::unordered_map<uint64_t, std::string>();
    return *verdicts;
}

// "ScriptCompileCheck child": guards Checker; one text is checked at a time.
std::mutex& CheckerLock() {
    static std::mutex lock;
    return lock;
}

struct Checker {
    pid_t pid = -1;
    int socket = -1;  // requests out, one answer byte back
    int errors = -1;  // the child's error output
    int texts = 0;
};

Checker& TheChecker() {
    static Checker checker;
    return checker;
}

uint64_t HashText(const char* text, size_t size) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; i++) {
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= 1099511628211ull;
    }
    // The length too, so texts that differ only by trailing zero bytes differ.
    return hash ^ (static_cast<uint64_t>(size) * 0x9E3779B97F4A7C15ull);
}

bool ReadAll(int descriptor, void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(descriptor, bytes, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool SendAll(int descriptor, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // No SIGPIPE when the other end has died: the failure is the answer.
        const ssize_t sent = send(descriptor, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// The child, started in the checking mode: default handling of the fatal signals, no core
// file; then texts from the socket until it closes, and out without running any exit code.
[[noreturn]] void RunChild(int socket) {
    for (int number : kChildSignals) signal(number, SIG_DFL);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::string text;
    for (;;) {
        uint64_t size = 0;
        if (!ReadAll(socket, &size, sizeof size) || size > (1ull << 31)) _exit(0);
        text.resize(static_cast<size_t>(size));
        if (size > 0 && !ReadAll(socket, &text[0], static_cast<size_t>(size))) _exit(0);
        HSQUIRRELVM vm = sq_open(256);
        if (vm) {
            sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), "check", SQFalse);
            sq_close(vm);
        }
        const char done = 'k';
        if (!SendAll(socket, &done, 1)) _exit(0);
    }
}

// The checking mode: a program started with the checker's environment entry and a socket as
// its descriptor 3 is a checker child and never reaches main. This runs before the program's
// own static objects are made (the check needs none of them, and a checker makes none).
__attribute__((constructor(101))) void EnterCheckingMode() {
    const char* mode = getenv(kCheckerVariable);
    if (!mode || strcmp(mode, "1") != 0) return;
    struct stat socket_state;
    if (fstat(kChildSocket, &socket_state) != 0 || !S_ISSOCK(socket_state.st_mode)) return;
    RunChild(kChildSocket);
}

// Ends the child (when asked, by force) and closes its ends; the child's status when it was
// reaped here.
int StopChild(Checker* checker, bool kill_it, bool* reaped) {
    *reaped = false;
    int status = 0;
    if (checker->socket >= 0) close(checker->socket);
    checker->socket = -1;
    if (checker->pid > 0) {
        if (kill_it) kill(checker->pid, SIGKILL);
        pid_t waited;
        do {
            waited = waitpid(checker->pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        *reaped = waited == checker->pid;
    }
    checker->pid = -1;
    checker->texts = 0;
    return status;
}

// What the child wrote to its error output (it has ended, so the pipe is at its end).
std::string DrainErrors(Checker* checker) {
    std::string output;
    if (checker->errors < 0) return output;
    char chunk[512];
    for (;;) {
        const ssize_t got = read(checker->errors, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (output.size() < kMaxChildOutput) output.append(chunk, static_cast<size_t>(got));
    }
    close(checker->errors);
    checker->errors = -1;
    return output;
}

// Starts the program again in its checking mode: the socket becomes its descriptor 3, the
// errors pipe its error output, and nothing else of this program's descriptors stays open in it
// (a pipe of the program's, a child program's output say, must reach its end when the program
// closes it, however long the checker lives).
bool StartChild(Checker* checker, int* error) {
    int sockets[2] = {-1, -1};
    int errors[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        *error = errno;
        return false;
    }
    if (pipe2(errors, O_CLOEXEC) != 0) errors[0] = errors[1] = -1;
    // Read without waiting: the child's error output is taken as far as it goes.
    if (errors[0] >= 0) fcntl(errors[0], F_SETFL, O_NONBLOCK);
    // The ends handed over are copied to the child's numbers from above them: a descriptor
    // copied onto its own number would keep its close-on-exec mark.
    const int high_socket = fcntl(sockets[1], F_DUPFD_CLOEXEC, 10);
    const int copy_error = errno;
    const int high_errors = errors[1] >= 0 ? fcntl(errors[1], F_DUPFD_CLOEXEC, 10) : -1;
    close(sockets[1]);
    if (errors[1] >= 0) close(errors[1]);

    std::vector<char*> environment;
    const size_t name_length = strlen(kCheckerVariable);
    for (char** entry = environ; entry && *entry; entry++) {
        if (strncmp(*entry, kCheckerVariable, name_length) == 0 && (*entry)[name_length] == '=') continue;
        environment.push_back(*entry);
    }
    environment.push_back(const_cast<char*>(kCheckerEntry));
    environment.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char name[] = "script-checker";
    char* arguments[] = {name, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t defaults, unblocked;
    sigemptyset(&defaults);
    for (int number : kChildSignals) sigaddset(&defaults, number);
    sigemptyset(&unblocked);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &unblocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (high_socket >= 0) posix_spawn_file_actions_adddup2(&actions, high_socket, kChildSocket);
    if (high_errors >= 0) posix_spawn_file_actions_adddup2(&actions, high_errors, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, kChildSocket + 1);
    pid_t child = -1;
    const int result = high_socket < 0 ? copy_error
                                       : posix_spawn(&child, program, &actions, &attributes, arguments,
                                                     environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (high_socket >= 0) close(high_socket);
    if (high_errors >= 0) close(high_errors);
    if (result != 0) {
        *error = result;
        close(sockets[0]);
        if (errors[0] >= 0) close(errors[0]);
        return false;
    }
    checker->pid = child;
    checker->socket = sockets[0];
    checker->errors = errors[0];
    return true;
}

// The last line the child wrote that says anything, trimmed.
std::string LastWords(const std::string& output) {
    size_t end = output.size();
    while (end > 0 && (output[end - 1] == '\n' || output[end - 1] == '\r' || output[end - 1] == ' ')) end--;
    size_t start = output.rfind('\n', end ? end - 1 : 0);
    start = start == std::string::npos || start >= end ? 0 : start + 1;
    return output.substr(start, end - start);
}

}  // namespace

bool ScriptCompileCheck::CheckInChild(const char* text, size_t size, const char* source, std::string* message) {
    if (message) message->clear();
    if (!text) return true;
    std::lock_guard<std::mutex> lock(CheckerLock());
    Checker& checker = TheChecker();
    bool reaped = false;
    if (checker.pid > 0 && checker.texts >= kTextsPerChild) StopChild(&checker, true, &reaped);
    if (checker.pid > 0 && checker.errors >= 0) {
        // A child that wrote to its error output without dying leaves nothing for the next text.
        char chunk[512];
        while (read(checker.errors, chunk, sizeof chunk) > 0) {
        }
    }
    int error = 0;
    if (checker.pid <= 0 && !StartChild(&checker, &error)) {
        if (dr && dr->DR_Log) {
            dr->DR_Log(1, "Script check: no child process for '%s' (%s); compiled unchecked.", source ? source : "",
                       strerror(error));
        }
        return true;
    }
    checker.texts++;
    const uint64_t length = size;
    bool answered = SendAll(checker.socket, &length, sizeof length) && SendAll(checker.socket, text, size);
    bool timed_out = false;
    if (answered) {
        struct pollfd wait_for = {checker.socket, POLLIN, 0};
        int ready;
        do {
            ready = poll(&wait_for, 1, kCompileMilliseconds);
        } while (ready < 0 && errno == EINTR);
        timed_out = ready == 0;
        char done = 0;
        answered = ready > 0 && ReadAll(checker.socket, &done, 1) && done == 'k';
    }
    if (answered) return true;

    // The child ended on the text (or took too long and is ended now).
    const int status = StopChild(&checker, true, &reaped);
    const std::string words = LastWords(DrainErrors(&checker));
    if (message) {
        if (!reaped && !timed_out) {
            // Reaped by someone else: how it ended is not known, so the text is not trusted.
            *message = "the script check ended without an answer";
        } else if (timed_out) {
            *message = "the script compiler did not finish";
        } else if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
            *message = "the script compiler stopped (" + std::string(strsignal(WTERMSIG(status))) + ")";
        } else if (WIFEXITED(status)) {
            *message = "the script compiler stopped (exit " + std::to_string(WEXITSTATUS(status)) + ")";
        } else {
            *message = "the script compiler stopped";
        }
        if (!words.empty()) *message += ": " + words;
    }
    return false;
}

bool ScriptCompileCheck::Check(const char* text, size_t size, const char* source, std::string* message) {
    if (message) message->clear();
    if (!text) return true;
    const uint64_t hash = HashText(text, size);
    {
        std::lock_guard<std::mutex> lock(VerdictsLock());
        auto found = Verdicts().find(hash);
        if (found != Verdicts().end()) {
            if (message) *message = found->second;
            return found->second.empty();
        }
    }
    std::string refusal;
    const bool safe = CheckInChild(text, size, source, &refusal);
    if (safe) refusal.clear();
    std::lock_guard<std::mutex> lock(VerdictsLock());
    if (Verdicts().size() >= kMaxVerdicts) Verdicts().clear();
    Verdicts()[hash] = refusal;
    if (message) *message = refusal;
    return safe;
}

void ScriptCompileCheck::ClearCache() {
    std::lock_guard<std::mutex> lock(VerdictsLock());
    Verdicts().clear();
}
