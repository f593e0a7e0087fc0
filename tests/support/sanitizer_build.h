#pragma once

// Whether this program was built with the race detector, whose run-time changes how some
// failures of outside code show (signals wait for instrumented code; an allocation the detector
// finds too big ends the process before the library's own assertion).
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizerBuild = true;
#else
constexpr bool kThreadSanitizerBuild = false;
#endif
#else
constexpr bool kThreadSanitizerBuild = false;
#endif

// The words a script compiler that a broken text stopped leaves last: its own assertion in the
// function-state code, or, under the race detector, the detector's report of the oversized
// allocation the same broken state asks for first.
inline const char* ScriptCompilerStopWords() { return kThreadSanitizerBuild ? "ThreadSanitizer" : "sqfuncstate"; }
