// The item and perk cards every item and perk screen draws: an item's card with its title,
// description, damage, armour bar and affix lines, the empty-slot card, perk cards and framed
// or circular perk icons, each at a point, scale and alpha or filling a component.
#pragma once

#include <stdint.h>

#include "engine/core/string.h"

class AffixType;
class BarSolid;
class GXItem;
class GXItemAffix;
class ItemPreview;
class UIComp;

namespace ItemInfoPanel {

// Fills the shared armour bar's colour, pictures, same-colour flag and length. Item cards with
// armour run it again before their bar, so a card drawn before the HUD loaded has its bar too.
void InitArmorBar(ItemPreview* preview);
// A trinket with an affix as the perk card of its first affix's type, any other item as its card.
void DrawItemCard(ItemPreview* preview, const GXItem* item, UIComp* comp);
void DrawItemCardAt(ItemPreview* preview, const GXItem* item, float x, float y, float s, float a);
void DrawEmptySlotCard(int32_t slot, UIComp* comp);
void DrawEmptySlotCardAt(int32_t slot, float x, float y, float s, float a);
void DrawPerkCard(const AffixType* type, int32_t level, int32_t rarity, UIComp* comp);
void DrawPerkCardForType(const AffixType* type, UIComp* comp);
void DrawPerkCardForAffix(const GXItemAffix* affix, UIComp* comp);
// The icon (the placeholder picture without a type) in a frame of the perk's colour; leaves the
// blend mode additive.
void DrawPerkIcon(const AffixType* type, int32_t rarity, float x, float y, float s);
void DrawPerkIconInComponent(const AffixType* type, UIComp* comp, int32_t rarity);
// The icon through the "CirclePerk" effect under the circle overlay; leaves the blend additive.
void DrawCirclePerkIcon(const AffixType* type, int32_t rarity, float x, float y, float s);

// Points the HUD's perk row (through the items' perk icon slot) at DrawPerkIcon; the screens'
// start-up calls it, Remove empties the slot again.
void InstallGameDrawing();
void RemoveGameDrawing();

// ---- Pieces of the cards, open for their tests. ----
// The shared armour bar the item cards draw.
BarSolid& GetArmorBar();
// The item's title: its coloured name at alpha a, then its damage as a range, a single value
// or nothing.
String BuildTitleLine(const GXItem* item, float a);
// Sets alignment and wrap width W·s, then lowers the text transform from f0·s in steps of 0.01
// until the text's height is at most L·s. A scale of 0 or less, which no height fits, and the
// smallest factor (kSmallestFactor) end the search; the factor left set is returned.
float FitText(const char* text, int32_t align, float W, float f0, float L, float s);
constexpr float kSmallestFactor = 0.01f;

}  // namespace ItemInfoPanel
