// The damager things' sprites drawn into a quad batch, in the ground pass.
#pragma once

class QuadBatcher;
struct DamagerThing;

// The thing's sprite, swollen by its draw swell and turned by its angle, into the batch
// (nothing without a bitmap or a batch).
void DrawDamagerThing(const DamagerThing& thing, QuadBatcher* batch);
// Every live thing's sprite, in list order.
void DrawDamagerThings(QuadBatcher* batch);
