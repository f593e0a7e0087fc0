// The developer screen "ColorPicker": an RGBA colour edited by four sliders or a typed hex or
// comma-separated code, shown in a swatch and written live into a colour the caller owns.
// Leaving answers the colour as "r,g,b,a" ("%.2f" each) under the caller's reply key to the
// screen below the picker; "Revert" (or the back action) puts the caller's colour back and
// answers nothing.
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"

// What the colour picker was last asked to show; shown is true while the picker is up (or,
// where the program has no picker screen, until the request is closed).
struct ScreenColorPickerRequest {
    bool shown = false;
    String title;
    String reply_key;
    float initial_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float* edited_color = nullptr;  // the caller's four floats, or null
};

// The colour as "%.2x" digits of each component x 255 (truncated); six digits when alpha is 1.
String ColorPickerHexText(const float* rgba);
// A typed code with every '#' removed: more than 5 characters left are read as floats when they
// hold a ',' and as hex otherwise, into rgba; false (rgba unchanged) for shorter text.
bool ColorPickerParseText(const char* text, float* rgba);
// "InitialColor": four comma-separated numbers; a missing part or one longer than 63 characters
// reads 1, an empty part (and every part after a final comma) 0; null gives (1, 1, 1, 1).
void ColorPickerParseInitial(const char* text, float* rgba);
// "PanelOffset": "x,y"; a part longer than 63 characters or a missing second part reads 0.
void ColorPickerParseOffset(const char* text, float* x, float* y);

// UI file "editor/ui/ColorPicker.xml": the text "Title", the sliders "SliderRed",
// "SliderGreen", "SliderBlue" and "SliderAlpha", the edit box "HexCode", the swatch
// "PreviewColor", the container "panel" and the buttons "Revert" and "Select".
class ScreenColorPicker : public Screen {
public:
    static constexpr const char* kName = "ColorPicker";

    ScreenColorPicker();
    ~ScreenColorPicker() override = default;

    // The screen argument is not used: the reply goes to the screen below the picker. The
    // initial colour may be the edited colour itself; both may be null.
    static void Show(const char* title, Screen* screen, const char* reply_key, const float* initial_color,
                     float* edited_color);
    static const ScreenColorPickerRequest& GetRequest();
    // The user sets the colour and selects it: the picker leaves now and answers.
    static void Choose(const float* rgba);
    // The picker leaves now as by "Revert" (the caller's colour restored, no answer).
    static void Close();
    // The program's picker screen, or null when there is none.
    static ScreenColorPicker* Find();

    bool OnLoad() override;
    void OnDraw() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnEditboxKey(UICompEditbox* editbox, uint32_t character) override;
    bool OnClick(UIComp* comp) override;
    // "ReturnMessageKey", "PanelOffset", "InitialColor".
    void OnScreenMessage(const char* key, const char* value) override;
    // "Color": the live target.
    void OnScreenPointer(const char* key, void* value) override;

    // The hex box's text applied to the colour and the controls.
    void ApplyHexText();
    // Sliders, swatch, hex box (unless it is being typed in) and live target from the colour.
    void UpdateControls();

    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float initial_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    String reply_key;
    String result_text;
    bool revert = false;
    float* live_target = nullptr;

private:
    void TakeOffNow();
};
