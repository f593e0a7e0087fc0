#include "framework/physics/collider_actor.h"

#include <cmath>

void ColliderActorRotation(const float* angles, float* r) {
    if (angles[0] == 0.0f && angles[1] == 0.0f && std::isfinite(angles[2])) {
        // Turned about z alone, Ry and Rx have ones on the diagonal and signed zeros off it:
        // each entry of the product is Rz's, the cosine never zero, a zero of either sign coming
        // out +0 as the products' sums (started at +0) give it; hence the + 0.0f.
        const float c = std::cos(angles[2]), s = std::sin(angles[2]);
        const float z_only[9] = {c, -s + 0.0f, 0, s + 0.0f, c, 0, 0, 0, 1};
        for (int i = 0; i < 9; i++) r[i] = z_only[i];
        return;
    }
    // Rz(z) x Ry(-y) x Rx(-x) for column vectors.
    const float cx = std::cos(-angles[0]), sx = std::sin(-angles[0]);
    const float cy = std::cos(-angles[1]), sy = std::sin(-angles[1]);
    const float cz = std::cos(angles[2]), sz = std::sin(angles[2]);
    const float rz[9] = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
    const float ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    const float rx[9] = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
    float zy[9];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            zy[3 * i + j] = 0;
            for (int k = 0; k < 3; k++) zy[3 * i + j] += rz[3 * i + k] * ry[3 * k + j];
        }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            r[3 * i + j] = 0;
            for (int k = 0; k < 3; k++) r[3 * i + j] += zy[3 * i + k] * rx[3 * k + j];
        }
}
