// The news screen "DrabexNews": shows the pending news picture once, swinging it in and settling
// it, with a "Close" button; clicking the picture opens the item's link, closing reports a skip.
#include "game/screens/screen_drabex_news.h"

#include <string.h>

#include <string>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_image.h"

namespace {

const float kPi = 3.14159265358979f;

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

float Smooth(float x) { return x * x * (3.0f - 2.0f * x); }

bool Named(const UIComp* comp, const char* name) { return comp && strcmp(comp->name.c_str(), name) == 0; }

}  // namespace

ScreenDrabexNews::ScreenDrabexNews() { SetName(kName); }

bool ScreenDrabexNews::OnLoad() {
    if (ProgramInfo::ProductFeatureExists("NEWS")) LoadUI("ui");
    return true;
}

void ScreenDrabexNews::OnEnter() {
    ScreenManager& screens = ScreenManager::Instance();
    UIComp* close = GetComp("Close");
    if (close) close->SetVisible(false);
    NewsFetcher& news = NewsFetcher::Instance();
    fit_scale = 1.0f;
    if (news.TakePendingItem(&item)) {
        if (UICompImage* image = GetComp<UICompImage>("NewsImage")) {
            image->SetBitmap(item.bitmap);
            image->scale = 1.0f;
            image->UpdateLayout();
            if (image->width > 0.0f && image->height > 0.0f) {
                const float across = static_cast<float>(news.area_width) / image->width;
                const float down = static_cast<float>(news.area_height) / image->height;
                fit_scale = across < down ? across : down;
            }
        }
        // The reply's text is shown as it stands, never read as markup.
        if (close) screens.SetCompText(close, "%s", DRI_EscapeTextMarkup(item.skip_text.c_str()).c_str());
        // The image holds its own reference now.
        if (item.bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) {
            dr->graphics->DR_Graphics_ReleaseBitmap(item.bitmap);
        }
        item.bitmap = nullptr;
    }
    reported = false;
    time = 0.0f;
    Animate(0.0f);
}

void ScreenDrabexNews::OnUpdate(float dt) { Animate(dt); }

bool ScreenDrabexNews::OnClick(UIComp* comp) {
    ScreenManager& screens = ScreenManager::Instance();
    if (Named(comp, "NewsImage")) {
        if (!item.valid || item.link.Length() <= 2) return true;
        // Only web links leave the game; any other scheme from the reply is refused.
        if (NewsFetcher::IsOpenableLink(item.link.c_str()) && dr && dr->DR_Call) {
            dr->DR_Call("OpenURL", item.link.c_str());
        }
        reported = true;
        screens.PopScreen(this, true);
        return true;
    }
    if (Named(comp, "Close")) {
        if (!reported) NewsFetcher::SendEventFor(item, "skipped");
        reported = true;
        screens.PopScreen(this, true);
        return true;
    }
    return false;
}

bool ScreenDrabexNews::OnEvent(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenDrabexNews::Animate(float dt) {
    const float t = time + dt;
    time = t;
    UIComp* image = GetComp("NewsImage");
    if (!image) return;
    if (t < 1.25f) {
        const float u = Clamp01(t);
        const float s = 1.0f - Smooth(u);
        image->position_offset_x = s;
        image->position_offset_y = 0.1f - 0.8f * s;
        image->angle_z = Smooth(1.0f - u) * kPi * 0.37f;
        image->scale = fit_scale * (1.0f + Smooth(Clamp01(1.0f - t)));
    } else {
        const float k = (t - 1.4f) * 2.0f;
        image->position_offset_x = 0.0f;
        image->position_offset_y = 0.1f * Smooth(1.0f - Clamp01(k));
        image->scale = fit_scale * (1.0f - 0.1f * Smooth(Clamp01(k)));
        image->angle_z = 0.0f;
    }
    image->alpha = transition_phase;
    UIComp* close = GetComp("Close");
    if (close && t >= 0.95f && !close->visible) close->SetVisibleWithAnimation(true);
}
