// Leaderboard categories: the "CATEGORIES" array of the engine's database
// "leaderboards/leaderboards.xml", read by every leaderboards implementation and the program.
#pragma once

class DMArray;

// The database's "CATEGORIES" array (loaded on first use), or null.
DMArray* DRI_GetLeaderboardCategories();

// Number of categories; 0 without the database or the array.
int DR_Leaderboards_GetCategoryCount();
// The id of the category at a 0-based index; null out of range.
const char* DR_Leaderboards_GetCategoryId(int index);
// The index of the first category with that id; -1 when none or for a null id.
int DR_Leaderboards_GetCategoryIndex(const char* category_id);
// True when "sort" is "LOWEST_SCORE_FIRST" or "ASCENDING"; false for a missing category.
bool DR_Leaderboards_IsCategoryLowestScoreFirst(const char* category_id);
// A free-form value of the category's node, or null.
const char* DR_Leaderboards_GetCategoryParameter(const char* category_id, const char* key);

// Developer check of every category id: present, at most 31 characters, starting with an
// English letter, made of English letters, digits and '_'. Each finding is a level 1 popup.
void DRI_CheckLeaderboardCategoryIds();
