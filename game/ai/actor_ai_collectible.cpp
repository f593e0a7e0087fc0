#include "game/ai/actor_ai_collectible.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/random_generator.h"
#include "engine/core/root_services.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_prop.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/collider_model.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/stage.h"
#include "game/ai/actor_ai_player.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/ai/player_game_stand_in.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/minimap_module.h"


CollectibleAIState::~CollectibleAIState() {
    delete item;
    delete affix;
}

void CarryInCollectible(SOActor* actor, GXItem* item, GXItemAffix* affix) {
    ActorAIState* state = actor ? actor->ai_state : nullptr;
    GloomkinAIState* gloomkin = dynamic_cast<GloomkinAIState*>(state);
    if (!gloomkin || gloomkin->actor_kind != ACTOR_KIND_COLLECTIBLE) {
        delete item;
        delete affix;
        return;
    }
    CollectibleAIState* collectible = static_cast<CollectibleAIState*>(gloomkin);
    if (item) {
        delete collectible->item;
        collectible->item = item;
    }
    if (affix) {
        delete collectible->affix;
        collectible->affix = affix;
    }
}

bool TakeCollectibleContent(SOActor* actor, GXItem** item, GXItemAffix** affix) {
    GloomkinAIState* gloomkin = dynamic_cast<GloomkinAIState*>(actor ? actor->ai_state : nullptr);
    if (!gloomkin || gloomkin->actor_kind != ACTOR_KIND_COLLECTIBLE) return false;
    CollectibleAIState* collectible = static_cast<CollectibleAIState*>(gloomkin);
    if (item) *item = collectible->item;
    if (affix) *affix = collectible->affix;
    if (item) collectible->item = nullptr;
    if (affix) collectible->affix = nullptr;
    return true;
}

namespace {

constexpr float kPickupDelay = 0.3f;

bool IsLiving(const SOActor* actor) {
    return actor && actor->stage && actor->serial != 0 && actor->attributes.hit_points > 0.0f;
}

// The collectibles draw their spin direction from the game's shared generator.
RandomGenerator& SharedRandom() { return GloomkinGame::Instance().random; }

void SendCount(Stage* stage, SOActor* player, const char* word, int32_t value) {
    const uint16_t id = GetCommandWordId(word);
    if (!id || !stage) return;
    Command command;
    command.InitWithCommandWord(id);
    command.integer_value = value;
    stage->QueueActorCommand(player, &command);
}

}  // namespace

void ActorAICollectible::OnAllocateActor(SOActor* actor) {
    seek_player_range = actor->GetKeyValueFloat("seek_player_range", -1.0f);
    const float minimum = actor->GetKeyValueFloat("rotation_speed_min", 0.0f);
    const float maximum = actor->GetKeyValueFloat("rotation_speed_max", minimum);
    const float r = static_cast<float>(GameplayRand()) / 2147483647.0f;
    rotation_speed = (minimum + r * (maximum - minimum)) * 1.3f;
    if (actor->GetKeyValueBoolean("rand_rot_dir", false) && SharedRandom().Uniform() < 0.5f) rotation_speed = -rotation_speed;
    rotate_in_air = actor->GetKeyValueBoolean("rotate_in_air", true);
    rotate_on_ground = actor->GetKeyValueBoolean("rotate_on_ground", true);
    auto_collect_radius = actor->GetKeyValueFloat("auto_collect_radius", -1.0f);
    magnet_all = false;
    on_ground = false;
    stuck_time = 0.0f;

    delete actor->ai_state;
    actor->ai_state = new CollectibleAIState();
    // The model renderer's extra (glow) colour is black and opaque, for the model and each prop.
    const float black[4] = {0, 0, 0, 1};
    actor->model_renderable.SetGlowColor(black);
    for (ActorProp* prop : actor->props) {
        if (prop && prop->actor) prop->actor->model_renderable.SetGlowColor(black);
    }
    pickup_interaction = actor->FindInteraction("pickup");
    if (pickup_interaction) pickup_interaction->enabled = false;
    if (actor->actor_type && actor->actor_type->custom_key_values.FindKeyValue("minimap_bm")) {
        const float white[4] = {1, 1, 1, 1};
        if (GloomkinModuleMinimap* minimap = GloomkinGame::Instance().minimap) {
            minimap->AddMarker(actor, nullptr, white, false);
        }
    }
    ApplyActorClassOverride(this, actor);
}

void ActorAICollectible::OnDeallocateActor(SOActor* actor) {
    delete actor->ai_state;
    actor->ai_state = nullptr;
    pickup_interaction = nullptr;
}

bool ActorAICollectible::CanCollideWith(SOActor* actor, SOActor*) {
    if (!actor) return true;
    return !(magnet_all && seek_player_range > 0.0f && actor->GetAge() > 0.5f * actor->random_phase + 1.0f);
}

bool ActorAICollectible::CollectBy(SOActor* actor, SOActor* player) {
    const char* type = actor->actor_type ? actor->actor_type->GetFileName() : "";
    if (strcmp(type, "actors/coin.xml") == 0) {
        SendCount(actor->stage, player, "add_coin", 1);
    } else if (strcmp(type, "actors/coin_10.xml") == 0) {
        SendCount(actor->stage, player, "add_coin", 10);
    } else if (strcmp(type, "actors/blood-crystal.xml") == 0) {
        SendCount(actor->stage, player, "add_bloodstone", 1);
    } else {
        if (dr && dr->DR_Log) dr->DR_Log(2, "unkown collectible type with auto collect %s", type);
        return false;
    }
    if (actor->stage) actor->stage->KillActor(actor);
    return true;
}

void ActorAICollectible::OnThink(SOActor* actor, ActorIntent*, float dt) {
    if (!actor || actor->HasActorFlag(ACTOR_FLAG_PROP) || !actor->stage) return;
    Stage* stage = actor->stage;
    const float age = actor->GetAge();
    const float* p = actor->transform.position;

    if (auto_collect_radius > 0.0f && age > kPickupDelay) {
        const PlayerManager& players = GloomkinGame::Instance().players;
        for (int i = 0; i < PlayerManager::kMaxPlayers; i++) {
            SOActor* player = players.GetPlayer(i);
            if (!IsLiving(player)) continue;
            const float dx = player->transform.position[0] - p[0];
            const float dy = player->transform.position[1] - p[1];
            const float dz = player->transform.position[2] - p[2];
            if (dx * dx + dy * dy + dz * dz > auto_collect_radius * auto_collect_radius) continue;
            CollectBy(actor, player);
            return;
        }
    }
    if (age > kPickupDelay && pickup_interaction) pickup_interaction->enabled = true;

    const float ground = stage->GetGroundZAtPosition(vec3_t{p[0], p[1], p[2]}, 10000.0f);
    const bool grounded = ground <= p[2] && std::fabs(actor->linear_velocity[2]) < 1.0f;
    if (age > 0.5f) actor->owner.Set(nullptr);
    if (grounded) {
        actor->SetActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY, false);
        if (!on_ground && !actor->FindPlayingAnimation("effect")) actor->PlayAnimation("effect");
        on_ground = true;
    } else {
        on_ground = false;
        if (CellHasGround(stage->GetCellAtPosition(p[0], p[1]))) stuck_time += dt;
        else stuck_time = 0.0f;
        const float vx = actor->linear_velocity[0], vy = actor->linear_velocity[1];
        if (stuck_time > 0.4f && vx * vx + vy * vy > 1.0f) Unstick(actor);
    }
    if (seek_player_range > 0.0f && (on_ground || !actor->HasActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY))) {
        Magnet(actor, dt);
    }
    Spin(actor, ground, dt);
}

void ActorAICollectible::Unstick(SOActor* actor) {
    Stage* stage = actor->stage;
    const float radius = actor->collider_bounds.radius_xy;
    const float* p = actor->transform.position;
    const vec3_t centre = {p[0], p[1], -radius};
    SOActor* owner = static_cast<SOActor*>(static_cast<StageObject*>(actor->owner.Get()));
    SOActor* wall = nullptr;
    float best = 0.0f;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* other = stage->GetActorByIndex(i);
        if (!other || other == actor || other == owner) continue;
        if (!other->HasActorFlag(ACTOR_FLAG_STATIC) || !other->HasActorFlag(ACTOR_FLAG_SOLID)) continue;
        // Overlapping the resting sphere.
        const float ox = other->bounds[0] - centre.x, oy = other->bounds[1] - centre.y, oz = other->bounds[2] - centre.z;
        const float touch = other->bounds[3] + radius;
        if (ox * ox + oy * oy + oz * oz > touch * touch) continue;
        const float* q = other->transform.position;
        const float px = q[0] - p[0], py = q[1] - p[1], pz = q[2] - p[2];
        const float reach = radius + other->collider_bounds.radius_xy;
        if (px * px + py * py > reach * reach) continue;
        const float d = px * px + py * py + pz * pz;
        if (!wall || d < best) wall = other, best = d;
    }
    if (!wall) return;
    float dx = p[0] - wall->bounds[0], dy = p[1] - wall->bounds[1];
    float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) dx /= length, dy /= length;
    float* v = actor->linear_velocity;
    if (v[0] * dx + v[1] * dy > 0.0f) return;
    const ColliderModel* shape = wall->collider_bounds.collider;
    const int type = shape ? shape->type : ColliderModel::TYPE_NONE;
    if (type != ColliderModel::TYPE_SPHERE && type != ColliderModel::TYPE_CYLINDER && type != ColliderModel::TYPE_CAPSULE) {
        BulletCollisionDetection::CollisionResult hit;
        if (!stage->collision_detection || !stage->collision_detection->SphereTestActor(centre, wall, &hit, radius)) return;
        dx = hit.normal[0], dy = hit.normal[1];
        length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0f) dx /= length, dy /= length;
    }
    const float* back = actor->previous_transform.position;
    stage->SetStageObjectPosition(actor, vec3_t{back[0], back[1], back[2]});
    const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    float push = std::max(speed, 100.0f) * 1.2f;
    push = std::min(push, actor->attributes.max_move_speed);
    v[0] = dx * push;
    v[1] = dy * push;
    v[2] = 0.0f;
}

void ActorAICollectible::Magnet(SOActor* actor, float dt) {
    const float* p = actor->transform.position;
    SOActor* player = GloomkinGame::Instance().players.FindNearestPlayer(vec3_t{p[0], p[1], p[2]}, false);
    if (!player || !(dt > 0.0f)) return;
    const bool ending = IsPlayersLevelEnding();
    const float radius = ending ? 4000.0f : seek_player_range;
    const float limit = ending ? 1500.0f : actor->attributes.max_move_speed;
    const float* q = player->transform.position;
    const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
    const float g = std::sqrt(dx * dx + dy * dy);
    if (g > radius) return;
    if (ending) magnet_all = true;
    const float h = (1.0f - g / radius + 0.05f) * 1.5f;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float speed = std::min(g / dt, h * limit);
    actor->linear_velocity[0] = length > 0.0f ? dx / length * speed : 0.0f;
    actor->linear_velocity[1] = length > 0.0f ? dy / length * speed : 0.0f;
    actor->linear_velocity[2] = 0.0f;
}

void ActorAICollectible::Spin(SOActor* actor, float ground, float dt) {
    if (rotation_speed == 0.0f) return;
    const bool in_air = ground > actor->transform.position[2];
    float turn = 0.0f;
    if (in_air && rotate_in_air) {
        turn = rotation_speed * dt;
        if (!rotate_on_ground) rotation_speed *= 1.0f - 0.03f * dt;
    } else if (!in_air && rotate_on_ground) {
        turn = rotation_speed * dt;
    }
    if (turn != 0.0f) actor->stage->SetStageObjectAngle(actor, actor->transform.GetAngle() + turn);
}
