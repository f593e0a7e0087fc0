#include "game/saves/save_services.h"

#include "engine/core/threading.h"
#include "framework/screens/achievement_services.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_manager.h"
#include "game/saves/achievement_manager.h"
#include "game/saves/item_stash.h"
#include "game/saves/key_ring.h"
#include "game/saves/leaderboards_manager.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"

namespace {

void ClearKeyRing() { KeyRing::Instance().Clear(); }

void LoadKeyRing(bool hub) {
    KeyRing& ring = KeyRing::Instance();
    ring.LoadFromProfile(KeyRing::kArray, KeyRing::kNode);
    if (hub) ring.RemoveNonPersistentKeys();
}

void SaveKeyRing(bool lose_keys) {
    KeyRing& ring = KeyRing::Instance();
    if (lose_keys) ring.RemoveNonPersistentKeys();
    ring.SaveToProfile(KeyRing::kArray, KeyRing::kNode);
}

void UpgradeItemUids() { ItemStash::Instance().UpgradeItemUids(); }

void AddToStash(const GXItem* item) { ItemStash::Instance().Add(item); }

// Every present player's coins and the world's "COIN" currency.
int64_t CoinTotal() {
    PlayerManager& players = GloomkinGame::Instance().players;
    int64_t total = 0;
    for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
        if (const PlayerData* data = dynamic_cast<const PlayerData*>(players.GetPlayerData(slot))) {
            total += data->stats.coins;
        }
    }
    if (GloomkinModuleWorldState* world = GetWorldState()) total += world->currencies.GetCurrencyValue("COIN");
    return total;
}

int32_t KeyIcons(dr_bitmap_t** icons, int32_t max) {
    const Array<dr_bitmap_t*> ring = KeyRing::Instance().GetKeyIcons();
    int32_t count = 0;
    for (int i = 0; i < ring.Count() && count < max; i++) icons[count++] = ring[i];
    return count;
}

// The first player's time spent in this run.
float PlaySeconds() {
    const PlayerData* data = dynamic_cast<const PlayerData*>(GloomkinGame::Instance().players.GetPlayerData(0));
    return data ? static_cast<float>(data->stats.time_spent) : 0.0f;
}

bool TimeSpent(const PlayerDataBase* base, double* seconds) {
    const PlayerData* data = dynamic_cast<const PlayerData*>(base);
    if (!data || !seconds) return false;
    *seconds = data->stats.time_spent;
    return true;
}

AchievementManager& Achievements() { return AchievementManager::Instance(); }

void UnlockAchievement(const char* id) { Achievements().UnlockAchievement(id); }

void SyncAllAchievements() { Achievements().SyncWithPlatform(false); }

// The framework's screens reach the two managers through these. Start-up fills them on the
// loading thread while the main thread's frames read them: under the main-thread access lock.
void FillAchievementServices(AchievementServices* hooks) {
    MainThreadAccessScope main_thread;
    hooks->update_notifications = [](float seconds) { Achievements().UpdateNotifications(seconds); };
    hooks->draw_notification = [] { Achievements().DrawNotification(); };
    hooks->handle_achievement_event = [](const dr_event_t* event) { return Achievements().HandleEvent(event); };
    hooks->handle_leaderboards_event = [](const dr_event_t* event) {
        return LeaderboardsManager::Instance().HandleEvent(event);
    };
    hooks->sync_all_achievements = SyncAllAchievements;
    hooks->collect_texts = [] { Achievements().CollectTexts(); };
}

}  // namespace

void InstallSaveServices(GloomkinGameServices* services) {
    services->clear_key_ring = ClearKeyRing;
    services->load_key_ring = LoadKeyRing;
    services->save_key_ring = SaveKeyRing;
    services->upgrade_item_uids = UpgradeItemUids;
    services->add_to_stash = AddToStash;
    services->get_coin_total = CoinTotal;
    services->get_key_icons = KeyIcons;
    services->get_play_seconds = PlaySeconds;
    services->get_time_spent = TimeSpent;
    services->unlock_achievement = UnlockAchievement;
    services->sync_achievements = SyncAllAchievements;
    FillAchievementServices(&GetAchievementServices());
}

void RemoveSaveServices(GloomkinGameServices* services) {
    services->clear_key_ring = nullptr;
    services->load_key_ring = nullptr;
    services->save_key_ring = nullptr;
    services->upgrade_item_uids = nullptr;
    services->add_to_stash = nullptr;
    services->get_coin_total = nullptr;
    services->get_key_icons = nullptr;
    services->get_play_seconds = nullptr;
    services->get_time_spent = nullptr;
    services->unlock_achievement = nullptr;
    services->sync_achievements = nullptr;
    GetAchievementServices() = AchievementServices{};
}
