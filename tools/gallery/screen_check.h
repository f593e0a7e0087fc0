// The screen check: what a player would notice wrong on a shown screen at the window's size. Each
// drawn component's rectangle is held against the window, the texts against their boxes and the
// buttons against each other, every shown text and tooltip must have resolved (no raw string id,
// no format code left over), and body text must be drawn tall enough to read.
#pragma once

#include <string>
#include <vector>

class Screen;
class UIComp;

namespace screen_check {

struct Problem {
    std::string component;  // the component's name ("" for the screen itself)
    std::string kind;       // "outside", "text-cut", "text-small", "overlap", "raw-text", "sticks-out", "no-backing"
    std::string detail;     // the rectangles or the text, for the reader of the report
};

struct Rect {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
};

// The component's rectangle on the window, in pixels.
Rect ScreenRect(const UIComp* comp);
// Whether a component is drawn and seen: visible with its ancestors, not faded out, inside the
// area of a clipping touch field it scrolls in, and of a kind that has a face.
bool IsSeen(const UIComp* comp);
// Why a shown text is not a player's text ("" when it is): a raw string id ("DAMAGE_TYPE_SLASHING",
// "NONE") or a format code left over ("%%", "%s", "%d").
std::string RawTextReason(const char* text);
// The least height in pixels a line of body text may be drawn at in a window of the size.
float LeastTextHeight(float width, float height);
// Every problem of a shown screen in a window of width x height pixels, in component order. A
// screen shown over others (over_others) must dim or cover them, or stand wholly on opaque plates of
// its own.
std::vector<Problem> CheckScreen(Screen* screen, float width, float height, bool over_others);

// The touch scheme's on-screen controls (loaded from their file when none are) at the largest
// size a player may set them to: each face must lie inside the window ("touch-outside"), clear of
// the seen components of the shown screens, the HUD ("touch-over-hud"), and of the other controls
// ("touch-overlap").
std::vector<Problem> CheckTouchControls(const std::vector<Screen*>& shown, float width, float height);

// The source texts of the screen's seen components that are shown translated (what a language
// must translate for the screen to read in it), in component order.
std::vector<std::string> LocalizedTexts(Screen* screen);

}  // namespace screen_check
