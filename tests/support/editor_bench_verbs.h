// Steps of the editor bench's script that belong to one editor: each editor's runs add theirs
// from a source of their own beside the bench's host ("editor_bench_verbs_*.cpp"), registered
// by a static BenchVerbRegistration. A step runs within one update and answers an empty text
// when it is done, else why it cannot be done, which ends the run with that line.
#pragma once

#include <string>

class StageObject;
class UIComp;

using BenchVerb = std::string (*)(const char* rest);

void RegisterBenchVerb(const char* verb, BenchVerb run);
// The step registered under the verb, or null.
BenchVerb FindBenchVerb(const char* verb);

struct BenchVerbRegistration {
    BenchVerbRegistration(const char* verb, BenchVerb run) { RegisterBenchVerb(verb, run); }
};

// What the bench's own steps use, for the editors' steps: a line of the program's log; a text
// on one log line (line feeds, carriage returns and tabs as "\n", "\r", "\t"); the step text's
// escapes resolved as the "message" step resolves them; the stage object of the active stage
// with that id; the component of that name on the top screen, else on the screens below it.
void BenchLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string BenchOneLine(const char* text);
std::string BenchUnescape(const char* text);
StageObject* BenchFindStageObject(const char* id);
UIComp* BenchFindShownComp(const char* name);
