// The news screen "DrabexNews": shows the pending news picture once, swinging it in and settling
// it, with a "Close" button; clicking the picture opens the item's link, closing reports a skip.
#pragma once

#include "framework/screens/screen.h"
#include "game/screens/news_fetcher.h"

class ScreenDrabexNews : public Screen {
public:
    static constexpr const char* kName = "DrabexNews";

    ScreenDrabexNews();

    // Loads "ui/DrabexNews.xml" only with the product feature "NEWS".
    bool OnLoad() override;
    // Takes the pending item (picture, texts, bitmap) and starts the animation.
    void OnEnter() override;
    void OnUpdate(float dt) override;
    // "NewsImage" opens an http or https link; "Close" reports "skipped" unless already handled.
    bool OnClick(UIComp* comp) override;
    // Every event is consumed.
    bool OnEvent(const dr_event_t* event) override;

    // One step of the picture's animation, dt seconds on from the last.
    void Animate(float dt);

    NewsItem item;
    bool reported = false;
    float time = 0.0f;
    float fit_scale = 1.0f;
};
