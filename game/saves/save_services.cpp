#include "game/saves/save_services.h"

#include "game/modules/gloomkin_game.h"
#include "game/saves/item_stash.h"
#include "game/saves/key_ring.h"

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

}  // namespace

void InstallSaveServices(GloomkinGameServices* services) {
    services->clear_key_ring = ClearKeyRing;
    services->load_key_ring = LoadKeyRing;
    services->save_key_ring = SaveKeyRing;
    services->upgrade_item_uids = UpgradeItemUids;
    services->add_to_stash = AddToStash;
}

void RemoveSaveServices(GloomkinGameServices* services) {
    services->clear_key_ring = nullptr;
    services->load_key_ring = nullptr;
    services->save_key_ring = nullptr;
    services->upgrade_item_uids = nullptr;
    services->add_to_stash = nullptr;
}
