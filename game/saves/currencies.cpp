// Currencies: amounts by name, their text form, their display and their resets.
#include "game/saves/currencies.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/upgrades.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"

namespace {

float GameBloodbank() { return Upgrades::Game().GetSkillValue("BLOODBANK", nullptr); }

constexpr const char* kBloodstone = "BLOODSTONE";
// The longest field the text form keeps; longer fields are cut to it.
constexpr size_t kMaxFieldLength = 511;

// The decimal integer at the start of the field (after blanks, with a sign), held inside the
// 32-bit range; 0 when the field starts with no number.
int32_t ParseAmount(const std::string& field) {
    const long long value = strtoll(field.c_str(), nullptr, 10);
    return ClampToInt(value);
}

float ParseFloat(const char* text, float default_value) {
    if (!text) return default_value;
    char* end = nullptr;
    const float value = strtof(text, &end);
    return end == text ? default_value : value;
}

dr_bitmap_t* LoadIcon(const char* name) {
    if (!name || !dr || !dr->graphics || !dr->graphics->DR_Graphics_GetBitmap) return nullptr;
    return dr->graphics->DR_Graphics_GetBitmap(name);
}

// The icon's file name for the inline image markup; null when the currency has no
// definition or no icon.
const char* IconName(const CurrencyDefinition* definition) {
    if (!definition || !definition->icon || !definition->icon->name) return nullptr;
    return definition->icon->name;
}

// The quest being played is an endless challenge: its bloodstones are not touched by a death.
bool PlayingEndlessChallenge() {
    const Quest* quest = GloomkinGame::Instance().level_flow.current_quest;
    return quest && strcmp(quest->forced_feature.c_str(), "ENDLESS_CHALLENGE") == 0;
}

}  // namespace

float (*Currencies::bloodbank_skill_value)() = &GameBloodbank;

Currencies::~Currencies() {
    for (CurrencyDefinition* definition : definitions) delete definition;
}

void Currencies::LoadDefinitions(const char* file_name) {
    amounts.Clear();
    all_time_amounts.Clear();
    DMArray* array = DataManager::GetProgramInstance().GetArray(file_name, "currencies");
    if (!array) return;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node || !node->GetId()) continue;
        auto* definition = new CurrencyDefinition();
        definition->name = node->GetId();
        definition->display_name = node->GetValue("display_name");
        definition->icon = LoadIcon(node->GetValue("icon"));
        definition->percentage_after_death = ParseFloat(node->GetValue("percentage_after_death"), 1.0f);
        definitions.Add(definition);
        amounts.GetOrAdd(definition->name.c_str());
        all_time_amounts.GetOrAdd(definition->name.c_str());
    }
}

void Currencies::ChangeCurrency(const char* name, int32_t amount) {
    if (!name) return;
    SERVICE_DEBUG("ChangeCurrency %s with %d", name, amount);
    int32_t* current = amounts.GetOrAdd(name);
    *current = ClampToInt(static_cast<long long>(*current) + amount);
    if (amount >= 0) {
        int32_t* all_time = all_time_amounts.GetOrAdd(name);
        *all_time = ClampToInt(static_cast<long long>(*all_time) + amount);
    }
}

void Currencies::SetCurrencyToValue(const char* name, int32_t value) {
    if (!name) return;
    SERVICE_DEBUG("SetCurrencyToValue %s to %d", name, value);
    *amounts.GetOrAdd(name) = value;
}

void Currencies::SetAllTimeCurrencyToValue(const char* name, int32_t value) {
    if (!name) return;
    SERVICE_DEBUG("SetAllTimeCurrencyToValue %s to %d", name, value);
    *all_time_amounts.GetOrAdd(name) = value;
}

int32_t Currencies::GetCurrencyValue(const char* name) { return name ? *amounts.GetOrAdd(name) : 0; }

int32_t Currencies::GetAllTimeCurrencyValue(const char* name) {
    return name ? *all_time_amounts.GetOrAdd(name) : 0;
}

String Currencies::GetSaveableString(int32_t which) {
    const StringIntMap& map = which == kAllTime ? all_time_amounts : amounts;
    String text;
    for (int i = 0; i < map.entries.Count(); i++) {
        const StringIntMap::Entry* entry = map.entries[i];
        text.AppendFormat(i == 0 ? "%s;%d" : ";%s;%d", entry->name.c_str(), entry->value);
    }
    SERVICE_DEBUG("Currencies::GetSaveableString: %s", text.c_str());
    return text;
}

void Currencies::SetCurrenciesFromString(const char* text, int32_t which) {
    if (!text || !*text || !strchr(text, ';')) return;
    StringIntMap& map = which == kAllTime ? all_time_amounts : amounts;
    std::vector<std::string> fields;
    const char* start = text;
    for (;;) {
        const char* end = strchr(start, ';');
        const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
        fields.emplace_back(start, length < kMaxFieldLength ? length : kMaxFieldLength);
        if (!end) break;
        start = end + 1;
    }
    // A trailing ';' leaves one empty field after it, which is no name.
    if (!fields.empty() && fields.back().empty()) fields.pop_back();
    for (size_t i = 0; i < fields.size(); i += 2) {
        const char* name = fields[i].c_str();
        const int32_t amount = i + 1 < fields.size() ? ParseAmount(fields[i + 1]) : 0;
        // Removed first, so that the currency moves to the end of the map.
        map.Remove(name);
        *map.GetOrAdd(name) = amount;
    }
    for (const StringIntMap::Entry* entry : map.entries) {
        SERVICE_DEBUG("SetCurrenciesFromString set %s to %d", entry->name.c_str(), entry->value);
    }
}

void Currencies::SetCurrencyText(const char* name, UICompTextbox* textbox, bool with_icon) {
    if (!textbox) return;
    const char* icon = IconName(GetDefinition(name));
    if (!icon) {
        textbox->SetText("error");
        return;
    }
    const int32_t amount = GetCurrencyValue(name);
    if (with_icon) {
        textbox->SetText("%d|img src='%s' valign='center' scale=0.5|", amount, icon);
    } else {
        textbox->SetText("%d", amount);
    }
}

String Currencies::GetCurrencyText(const char* name, bool with_icon, int32_t extra_amount) {
    const char* icon = IconName(GetDefinition(name));
    if (!icon) return String("error");
    const long long sum = static_cast<long long>(GetCurrencyValue(name)) + extra_amount;
    if (!with_icon) return String::Format("%lld", sum);
    if (sum < 1000) return String::Format("%lld|img src='%s' valign='center' scale=0.4|", sum, icon);
    return String::Format("%.1fk|img src='%s' valign='center' scale=0.4|", static_cast<double>(sum) * 0.001, icon);
}

void Currencies::Reset(int32_t mode) {
    if (mode == kResetNewGame) {
        *amounts.GetOrAdd(kBloodstone) = 0;
        return;
    }
    if (mode == kResetAfterDeath) {
        for (int i = 0; i < definitions.Count(); i++) {
            const CurrencyDefinition* definition = definitions[i];
            const char* name = definition->name.c_str();
            // A currency defined twice (definitions loaded again) loses its share once.
            if (strcmp(name, kBloodstone) == 0 || GetDefinition(name) != definition) continue;
            int32_t* amount = amounts.GetOrAdd(name);
            *amount = RoundToInt(static_cast<double>(definition->percentage_after_death) * *amount);
        }
        const float bloodbank = bloodbank_skill_value ? bloodbank_skill_value() : 1.0f;
        if (!PlayingEndlessChallenge() && bloodbank > 1.0f) {
            int32_t* bloodstones = amounts.GetOrAdd(kBloodstone);
            *bloodstones = RoundToInt((static_cast<double>(bloodbank) - 1.0) * *bloodstones);
        }
        return;
    }
    amounts.Clear();
    all_time_amounts.Clear();
    for (const CurrencyDefinition* definition : definitions) {
        *amounts.GetOrAdd(definition->name.c_str()) = 0;
        *all_time_amounts.GetOrAdd(definition->name.c_str()) = 0;
    }
}

const CurrencyDefinition* Currencies::GetDefinition(const char* name) const {
    if (!name) return nullptr;
    for (const CurrencyDefinition* definition : definitions) {
        if (strcmp(definition->name.c_str(), name) == 0) return definition;
    }
    return nullptr;
}
