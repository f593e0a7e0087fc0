#include "framework/stage/spring_system.h"

#include <math.h>

int32_t SpringSystem::AddPoint(const vec3_t& position) {
    SpringPoint point;
    point.position = position;
    points.Add(point);
    return points.Count() - 1;
}

int32_t SpringSystem::AddSpring(int32_t first, int32_t second, float rest_length, float stiffness) {
    if (first < 0 || second < 0 || first >= points.Count() || second >= points.Count() || first == second) return -1;
    Spring spring;
    spring.first = first;
    spring.second = second;
    spring.rest_length = rest_length;
    spring.stiffness = stiffness;
    springs.Add(spring);
    return springs.Count() - 1;
}

void SpringSystem::Update(float step_length) {
    for (const Spring& spring : springs) {
        if (!spring.active) continue;
        SpringPoint& a = points[spring.first];
        SpringPoint& b = points[spring.second];
        const float d[3] = {b.position.x - a.position.x, b.position.y - a.position.y, b.position.z - a.position.z};
        const float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Two points in one place have no direction to be pushed apart in.
        if (length <= 1e-6f) continue;
        // Each point takes half of the correction, toward the other when stretched.
        const float pull = 0.5f * spring.stiffness * (length - spring.rest_length) * step_length / length;
        a.velocity.x += d[0] * pull, a.velocity.y += d[1] * pull, a.velocity.z += d[2] * pull;
        b.velocity.x -= d[0] * pull, b.velocity.y -= d[1] * pull, b.velocity.z -= d[2] * pull;
    }
    for (SpringPoint& point : points) {
        if (!point.active) continue;
        const vec3_t old_velocity = point.velocity;
        point.velocity.x += gravity.x * step_length;
        point.velocity.y += gravity.y * step_length;
        point.velocity.z += gravity.z * step_length;
        point.position.x += 0.5f * (old_velocity.x + point.velocity.x) * step_length;
        point.position.y += 0.5f * (old_velocity.y + point.velocity.y) * step_length;
        point.position.z += 0.5f * (old_velocity.z + point.velocity.z) * step_length;
        if (point.position.z > 0.0f) {
            point.position.z = 0.0f;
            point.velocity.z = -0.5f * point.velocity.z;
            point.velocity.x *= 0.5f;
            point.velocity.y *= 0.5f;
        }
    }
}
