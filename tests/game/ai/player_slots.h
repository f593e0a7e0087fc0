// The game core's player slots for tests that make player actors themselves: each player goes
// in the next free slot of the player manager (the slot count grows to cover it), and the slots
// and their count are put back around each test.
#pragma once

#include <gtest/gtest.h>

#include "game/modules/gloomkin_game.h"
#include "game/modules/player_data_base.h"

namespace actor_test {

class PlayerSlots {
public:
    // Empties the slots and their count, remembering the count.
    void Begin() {
        saved_count_ = Manager().count;
        Clear();
    }
    // Empties the slots and gives the count back.
    void End() {
        Clear();
        Manager().count = saved_count_;
    }
    // Every slot empty, the count 0.
    static void Clear() {
        for (StageObjectHandle& handle : Manager().players) handle.Set(nullptr);
        Manager().count = 0;
    }
    // Puts the player in the first slot without an actor and binds its data (when it has some)
    // to the actor and slot, as the player manager does; a test that needs a fifth fails.
    static void Put(SOActor* player) {
        PlayerManager& players = Manager();
        for (int i = 0; i < PlayerManager::kMaxPlayers; i++) {
            if (players.players[i].Get()) continue;
            players.players[i].Set(player);
            if (players.count < i + 1) players.count = i + 1;
            if (PlayerDataBase* data = FindActorPlayerData(player)) data->SetPlayer(player, i);
            return;
        }
        ADD_FAILURE() << "every player slot is taken";
    }

private:
    static PlayerManager& Manager() { return GloomkinGame::Instance().players; }
    int32_t saved_count_ = 1;
};

}  // namespace actor_test
