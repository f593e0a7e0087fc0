// The device-seeded generator and the disc helper on the C library's rand().
#include "engine/core/random_generator.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/mersenne_twister.h"

bool DRI_ReadRandomDevice(uint32_t* value) {
    if (!value) return false;
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint32_t read_value = 0;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&read_value);
    size_t have = 0;
    while (have < sizeof(read_value)) {
        const ssize_t n = read(fd, bytes + have, sizeof(read_value) - have);
        if (n > 0) {
            have += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(fd);
    if (have != sizeof(read_value)) return false;
    *value = read_value;
    return true;
}

RandomGenerator::RandomGenerator() : engine(MersenneTwister::kDefaultSeed), normal(0.0f, 1.0f) {
    uint32_t seed = 0;
    if (DRI_ReadRandomDevice(&seed)) {
        engine.seed(seed);
    } else {
        DR_Log(1, "Could not read the system random device; using the default seed.");
    }
}

float RandomGenerator::Uniform() { return DRI_UnitFloatFromOutput(Next()); }

void RandomPointInDisc(float cx, float cy, float radius, float* x, float* y) {
    const double angle = rand() / 2147483647.0 * 6.2831854820251465;
    const float s = static_cast<float>(rand() / 2147483647.0) + static_cast<float>(rand() / 2147483647.0);
    const float r = (s > 1.0f ? 2.0f - s : s) * radius;
    if (x) *x = static_cast<float>(cx + std::cos(angle) * r);
    if (y) *y = static_cast<float>(cy + std::sin(angle) * r);
}
