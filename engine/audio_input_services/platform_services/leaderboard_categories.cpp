// Leaderboard category queries and the developer check of category ids.
#include "engine/audio_input_services/platform_services/leaderboard_categories.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"

namespace {

constexpr char kCategoriesDatabase[] = "leaderboards/leaderboards.xml";
constexpr char kCategoriesArray[] = "CATEGORIES";
constexpr size_t kCategoryIdLimit = 31;

DMNode* FindCategory(const char* category_id) {
    DMArray* categories = DRI_GetLeaderboardCategories();
    if (!categories || !category_id) return nullptr;
    for (int i = 0; i < categories->GetNodeCount(); i++) {
        DMNode* node = categories->GetNodeAt(i);
        if (node && node->GetId() && strcmp(node->GetId(), category_id) == 0) return node;
    }
    return nullptr;
}

bool IsEnglishLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DMArray* DRI_GetLeaderboardCategories() {
    return DataManager::GetEngineInstance().GetArray(kCategoriesDatabase, kCategoriesArray);
}

int DR_Leaderboards_GetCategoryCount() {
    DMArray* categories = DRI_GetLeaderboardCategories();
    return categories ? categories->GetNodeCount() : 0;
}

const char* DR_Leaderboards_GetCategoryId(int index) {
    DMArray* categories = DRI_GetLeaderboardCategories();
    if (!categories || index < 0 || index >= categories->GetNodeCount()) return nullptr;
    DMNode* node = categories->GetNodeAt(index);
    return node ? node->GetId() : nullptr;
}

int DR_Leaderboards_GetCategoryIndex(const char* category_id) {
    DMArray* categories = DRI_GetLeaderboardCategories();
    if (!categories || !category_id) return -1;
    for (int i = 0; i < categories->GetNodeCount(); i++) {
        DMNode* node = categories->GetNodeAt(i);
        if (node && node->GetId() && strcmp(node->GetId(), category_id) == 0) return i;
    }
    return -1;
}

bool DR_Leaderboards_IsCategoryLowestScoreFirst(const char* category_id) {
    DMNode* node = FindCategory(category_id);
    const char* sort = node ? node->GetValue("sort") : nullptr;
    return sort && (strcmp(sort, "LOWEST_SCORE_FIRST") == 0 || strcmp(sort, "ASCENDING") == 0);
}

const char* DR_Leaderboards_GetCategoryParameter(const char* category_id, const char* key) {
    DMNode* node = FindCategory(category_id);
    return node && key ? node->GetValue(key) : nullptr;
}

void DRI_CheckLeaderboardCategoryIds() {
    const int count = DR_Leaderboards_GetCategoryCount();
    for (int i = 0; i < count; i++) {
        const char* id = DR_Leaderboards_GetCategoryId(i);
        if (!id) {
            dr->DR_Popup(1, "Leaderboard category with index %d has no id. Id is required.", i);
            continue;
        }
        if (strlen(id) > kCategoryIdLimit) {
            dr->DR_Popup(1, "Leaderboard category id '%s' is too long (can be max 31 characters).", id);
        }
        if (id[0] == '\0') {
            dr->DR_Popup(1, "Leaderboard category with index %d has no id. Id is required.", i);
            continue;
        }
        if (!IsEnglishLetter(id[0])) {
            dr->DR_Popup(1, "Leaderboard category id '%s' has to start with an English alphabet.", id);
            continue;
        }
        for (const char* at = id; *at; at++) {
            if (IsEnglishLetter(*at) || IsDigit(*at) || *at == '_') continue;
            dr->DR_Popup(1,
                         "Leaderboard category id '%s' can only contain English alphabets, digits, and '_' "
                         "character.",
                         id);
        }
    }
}
