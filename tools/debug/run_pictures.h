// Pictures of an unattended run for people to look at afterwards: the frame as the player sees it
// is written to a folder every few seconds of game time and at the moments the automatic player
// names (a level's start, a boss fight, a quest's end), and all of them together as one contact
// sheet PNG, so what the run met can be seen without watching it.
#pragma once

#include <stdint.h>

#include <vector>

#include "engine/core/string.h"

// One small copy of a picture: RGBA bytes, top row first.
struct RunThumbnail {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The RGBA picture (top row first, stride 4 x width) shrunk by a whole factor, each pixel the
// mean of its factor x factor block, opaque. An empty thumbnail for a picture smaller than
// the factor or a factor below 1.
RunThumbnail ShrinkPicture(const uint8_t* rgba, int width, int height, int factor);

// The thumbnails laid out in rows of columns, in order, with a gap of gap pixels around each,
// on a dark ground: the sheet's RGBA bytes (top row first) and its size. Every cell is as
// large as the largest thumbnail; nothing (and a 0 x 0 size) without thumbnails.
std::vector<uint8_t> ComposeContactSheet(const std::vector<RunThumbnail>& thumbnails, int columns, int gap,
                                         int* width, int* height);

class RunPictures {
public:
    static constexpr float kDefaultEverySeconds = 10.0f;
    // The sheet keeps at most this many pictures: past it, every second periodic picture is
    // dropped from the sheet (the files stay), so a long run still fits one sheet.
    static constexpr int kSheetLimit = 48;
    static constexpr int kSheetColumns = 6;
    static constexpr int kThumbnailFactor = 4;
    static constexpr const char* kSheetName = "contact-sheet.png";
    // The tag of a quest's end: its picture also writes the contact sheet.
    static constexpr const char* kQuestEndTag = "quest-end";

    static RunPictures& Instance();

    // The folder to write into (created with the first picture; a folder without a scheme is
    // one below the user folder) and the game seconds between periodic
    // pictures (the default for 0 or less); an empty folder turns the pictures off.
    void Configure(const char* folder, float every_seconds);
    bool IsOn() const { return !folder.IsEmpty(); }
    const String& GetFolder() const { return folder; }

    // Game time passing in play: a periodic picture is asked for every every_seconds.
    void AdvanceGameTime(float dt);
    // A picture with the tag in its name, taken at the end of the next drawn frame; a second
    // request before then only adds nothing.
    void Request(const char* tag);
    // Called by the program once the frame is drawn: takes the picture asked for, if any.
    void AfterFrameDrawn();
    // Writes the contact sheet of the pictures taken so far into the folder; false (with a
    // log line) when there is none or it cannot be written.
    bool WriteContactSheet();

    int GetPictureCount() const { return picture_count; }

private:
    RunPictures() = default;
    // The frame drawn again into the pictures' render target and read back; false when the
    // graphics services cannot.
    bool Capture(std::vector<uint8_t>* rgba, int* width, int* height);
    void MakeFolder();

    String folder;
    bool folder_made = false;
    float every_seconds = kDefaultEverySeconds;
    float since_last = 0.0f;
    String pending_tag;
    int picture_count = 0;
    std::vector<RunThumbnail> thumbnails;
    std::vector<bool> periodic;  // per thumbnail: taken by the clock, not by a named moment
};
