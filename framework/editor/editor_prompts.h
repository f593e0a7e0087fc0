// The editors' questions that wait for the designer: one value typed into the editor popup's
// text entry ("EditValue: ..." commands), and a file chosen in the file picker screen, in its
// open form or its save form with a name box.
#pragma once

#include <functional>

// Called with the answer, on the main thread; never called when the question is cancelled.
typedef std::function<void(const char* answer)> EditorAnswer;

// The modes of a file question, as the native file dialog numbers them.
enum EditorChooserMode {
    kEditorChooseOpen = 0,
    kEditorChooseSave = 1,
};

// Asks "EditValue: QUESTION" with the current text. When the platform says that an answer
// waits (a run's queued answers), or says nothing about it, or the program has no editor popup,
// the platform's string command answers at once (null: no answer, nothing is called).
// Otherwise the popup asks and answers once the designer accepts.
void EditorAskValue(const char* command, const char* current, EditorAnswer answer);

// Asks for a file under the start folder matching the wildcards (';' or ',' between items);
// the save form also offers a name (null: none). Where an answer waits, the platform says
// nothing, or the program has no file picker screen, the native file dialog answers at once
// (null: no choice). Otherwise the picker asks (a start folder under the native dialog's
// "res://data/" is the same folder under "res://"); its answer is a path under that folder.
void EditorChooseFile(const char* start_folder, const char* wildcards, int mode, const char* name,
                      EditorAnswer answer);

// Whether the platform has an answer waiting for the next question: 1 yes, 0 no, -1 the
// platform does not tell.
int EditorPlatformAnswerWaiting();
