// Bullet's debug-drawing interface turned into the engine's 3D lines: the lines Bullet's drawing
// functions produce, and a collision shape drawn at a position in a colour.
#pragma once

#include <LinearMath/btIDebugDraw.h>

#include "engine/core/geometry.h"
#include "engine/core/string.h"

class btCollisionShape;

class BulletVisualizer : public btIDebugDraw {
public:
    explicit BulletVisualizer(float line_alpha = 1.0f) : alpha(line_alpha) {}
    ~BulletVisualizer() override {}

    // One 3D line; colour components and alpha become bytes (x 255, truncated) of 0xAARRGGBB.
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    int getDebugMode() const override { return 0; }

    // The process-wide instance that Visualize draws through (alpha 1 at start).
    static BulletVisualizer& Global();
    // Draws the shape unrotated at the position; a null shape draws nothing. The default depth
    // is 0 while it draws and afterwards.
    static void Visualize(btCollisionShape* shape, const vec3_t& position, const color_t& color);

    float alpha;  // given to every line drawn
};
