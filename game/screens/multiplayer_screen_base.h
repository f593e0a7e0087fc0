// The base of the screens one player answers while several may play (the item picker, the perk
// picker): the screen takes only that player's gamepad and is tinted in the player's colour.
#pragma once

#include <cstdint>

#include "framework/screens/screen.h"

class MultiplayerScreenBase : public Screen {
public:
    // The user string of the components the base tints.
    static constexpr const char* kColorableTag = "COLORABLE";

    // 1 while fewer than two players are in play, else 4 (one selector per gamepad).
    int GetPlayerCount() override;

    // Keyboard and mouse in use by any player in play, or fewer than two players: everyone may
    // use the screen and the first tinted component is white. Otherwise the screen is tinted
    // in the player's colour and only the player's last gamepad reaches it (everyone when the
    // player has none, so the screen never locks every input out).
    void ShowForPlayer(int32_t player);
    // The screen belongs to the player of the slot (0-3): ShowForPlayer.
    void SetPlayer(int32_t slot) { ShowForPlayer(slot); }
    // Below 0 the first tinted component becomes white; otherwise every tinted component takes
    // the player's colour with alpha 1; a player without data leaves the colours as they are.
    void ColorForPlayer(int32_t player);
};
