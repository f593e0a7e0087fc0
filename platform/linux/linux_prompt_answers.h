// The answers a desktop run gives to questions it cannot put to a person: the text prompts of
// the string commands ("EditValue: ", "EditCode: ", "SelectValue: ") and the native file dialog.
#pragma once

// Answers wait in one queue, oldest first, filled by headless runs (the option --answer) and
// tests; each question takes the next one. With the queue empty there is no answer, as on
// the target platform. Any thread; the queue has one lock.
void DRI_QueuePromptAnswer(const char* text);
void DRI_ClearPromptAnswers();
int DRI_GetPromptAnswerCount();
// The next answer, valid until the calling thread takes another; null when none waits.
const char* DRI_TakePromptAnswer();
