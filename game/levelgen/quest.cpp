// Quests: the saved record and the values the game derives from it.
#include "game/levelgen/quest.h"

#include "game/levelgen/story.h"

QuestWorldServices& GetQuestWorldServices() {
    static QuestWorldServices services;
    return services;
}

Quest::Quest() : instructions_template(new LevelInstructions()) {}

Quest::~Quest() {
    delete story;
    delete instructions_template;
}

void Quest::SaveToKeyValues() {}

void Quest::LoadFromKeyValues() {}

void Quest::InitRandom(int32_t new_seed, int32_t, int32_t) { seed = new_seed; }

void Quest::UpdateFromStaticQuest(const Quest&) {}

int32_t Quest::GetBaseDifficulty() const { return difficulty; }

int32_t Quest::GetLength() { return length; }

int32_t Quest::GetBloodstoneReward() { return 0; }

int32_t Quest::GetMaxHealingPlaces() { return 0; }

int32_t Quest::GetDifficultyTier(const Quest* quest) { return quest && quest->tier > 0 ? quest->tier : 2; }

const char* Quest::GetDifficultyTierKey(const Quest*) { return "MEDIUM"; }

const char* Quest::GetDifficultyTierText(const Quest*) { return "Medium"; }

void Quest::GetDifficultyColor(float rgba[4]) const {
    for (int i = 0; i < 4; i++) rgba[i] = 1.0f;
}

Story* Quest::GetStory() {
    if (!story) story = GenerateQuestStory(this);
    return story;
}

Array<int32_t> Quest::GetStoryFeatures() {
    Story* quest_story = GetStory();
    return quest_story ? quest_story->GetFeatures() : Array<int32_t>();
}

void Quest::GetWorldMapPosition(Screen*, float* x, float* y) const {
    if (x) *x = 0.0f;
    if (y) *y = 0.0f;
}
