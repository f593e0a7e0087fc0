// Steps of the editor bench's script that belong to one editor: each editor's runs add theirs
// from a source of their own beside the bench's host ("editor_bench_verbs_*.cpp"), registered
// by a static BenchVerbRegistration. A step runs within one update and answers an empty text
// when it is done, else why it cannot be done, which ends the run with that line.
#pragma once

#include <functional>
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

// The mouse moved to the window point, and a mouse button (SDL_MOUSEBUTTONDOWN or
// SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT or SDL_BUTTON_RIGHT) at the point last moved to, through
// SDL's event queue as the bench's own steps move it.
void BenchPushMotion(int x, int y);
void BenchPushButton(unsigned type, unsigned char which);

// The pixels of a window rectangle [left, right) x [top, bottom) of a drawn frame: how many were
// read, their mean colour and the mean of the channels' spreads; count 0 when none could be.
struct BenchPixels {
    long count = 0;
    double mean[3] = {0.0, 0.0, 0.0};
    double spread = 0.0;
};
// Calls the reader once, right after the program draws its next frame and before it is shown;
// there BenchMeasurePixels reads that frame, with flush_batch after drawing what still waits in
// the 2D batch (what the frame drew last), else as the program left it.
void BenchAfterNextDraw(std::function<void()> reader);
BenchPixels BenchMeasurePixels(int left, int top, int right, int bottom, bool flush_batch);
