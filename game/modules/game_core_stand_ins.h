// Members of the game core whose own parts of the game are not built yet: each stands for its
// object in the game core's member list, so the list keeps its order and owners.
#pragma once

// stand-in(game_modules): the in-game HUD (bars, dash charges, coins, level numbers).
class GameHud {};
// stand-in(game_modules): the ground telegraphs of attack areas.
class AttackVisualizer {};
// stand-in(game_modules): the segmented health bars over enemies.
class EnemyBarList {};
// stand-in(game_modules): the solid health bars of living BOSS-tagged actors.
class BossBarList {};
// stand-in(game_modules): the taunt texts of "taunts.xml".
class TauntList {};
// stand-in(game_modules): the queued announcement banners.
class Announcements {};
// stand-in(game_modules): the floating texts at actors.
class ActorNotificationManager {};
// stand-in(items): the item and affix types and the default weapon, head and boots item types.
class ItemDatabase {};
// stand-in(saves): the profile's saved inventories and loadouts.
class SavedLoadouts {};
// stand-in(level_generation): the biome records.
class BiomeDatabase {};
// stand-in(game_core): the player actors, their HUD records and the game-over state.
class PlayerManager {};
// stand-in(game_core): the current quest, its level numbers and the healing bag.
class LevelFlow {};
