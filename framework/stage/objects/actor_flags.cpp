#include "framework/stage/objects/actor_flags.h"

#include <cstring>
#include <string>

#include "engine/core/string_tokenizer.h"

namespace {

const char* const kActorFlagNames[30] = {
    "STATIC", "PERMANENT", "SOLID", "IGNORE_GROUND_COLLISIONS", "SEETHROUGH", "PROJECTILE", "FRIEND_OR_FOE",
    "AFFECTED_BY_GRAVITY", "COLLIDE_AGAINST_STATIC_EDGES", "NO_2D_COLLISIONS", "SET_NONSOLID_ON_DEATH_END",
    "INDESTRUCTIBLE", "PROP", "ONLY_VISIBLE_IN_EDITOR", "WALL", "WALL_CAP", "DOOR", "STAYS_ON_GROUND",
    "SKIP_DEATH_EFFECTS", "NO_MOMENTUM_FROM_COLLISIONS", "ALIVE", "DELETE_ACTOR_AFTER_DEATH",
    "CAN_STAND_ON_ACTORS", "CAN_BE_STOOD_ON", "SEND_COMMANDS_TO_PROPS", "FADE_OUT_PARTICLES_ON_DEATH",
    "PROCESS_COMMANDS_AFTER_DEATH", "IGNORE_COLLIDER_WHEN_PICKING", nullptr, nullptr,
};

}  // namespace

const char* GetActorFlagBitName(int bit) { return bit >= 0 && bit < 30 ? kActorFlagNames[bit] : nullptr; }

uint32_t ActorFlagsFromString(const char* text) {
    if (!text || !*text) return 0;
    uint32_t flags = 0;
    StringTokenizer tokens(text, ",");
    while (const char* token = tokens.GetNextToken()) {
        for (int bit = 0; bit < 30; bit++) {
            if (kActorFlagNames[bit] && strcmp(kActorFlagNames[bit], token) == 0) flags |= 1u << bit;
        }
    }
    return flags;
}

void ActorFlagsToString(uint32_t flags, char* out, int size) {
    if (!out || size <= 0) return;
    std::string text;
    for (int bit = 0; bit < 30; bit++) {
        if (!(flags & (1u << bit))) continue;
        if (kActorFlagNames[bit]) text += kActorFlagNames[bit];
        text += ",";
    }
    int length = static_cast<int>(text.size());
    if (length > 0) length--;
    if (length > size - 1) length = size - 1;
    memcpy(out, text.c_str(), static_cast<size_t>(length));
    out[length] = '\0';
}
