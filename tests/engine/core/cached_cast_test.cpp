// Tests of CachedDowncast: the same answer as dynamic_cast for every dynamic type, on the first
// cast of a type and on the casts after it, with more types than its table has places.
#include "engine/core/cached_cast.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

struct Base {
    virtual ~Base() = default;
};
struct Middle : Base {};
template <int N>
struct Under : Middle {};  // casts to Middle
template <int N>
struct Beside : Base {};  // does not

template <int... N>
void AddTypes(std::vector<std::unique_ptr<Base>>* objects, std::integer_sequence<int, N...>) {
    (objects->push_back(std::make_unique<Under<N>>()), ...);
    (objects->push_back(std::make_unique<Beside<N>>()), ...);
}

TEST(CachedCastTest, AnswersAsDynamicCastForEveryTypeEveryTime) {
    std::vector<std::unique_ptr<Base>> objects;
    objects.push_back(std::make_unique<Base>());
    objects.push_back(std::make_unique<Middle>());
    AddTypes(&objects, std::make_integer_sequence<int, 100>());
    // Three passes: the first casts each type anew, the later ones read the answers kept, also
    // for the types whose places in the table others took in the meantime.
    for (int pass = 0; pass < 3; pass++) {
        for (size_t i = 0; i < objects.size(); i++) {
            Base* object = objects[i].get();
            EXPECT_EQ(dynamic_cast<Middle*>(object), CachedDowncast<Middle>(object)) << "pass " << pass << ", type " << i;
        }
    }
    // Alternating between two types, as the casts of one frame do.
    for (int k = 0; k < 8; k++) {
        Base* object = objects[k % 2 == 0 ? 0 : objects.size() - 1].get();
        EXPECT_EQ(dynamic_cast<Middle*>(object), CachedDowncast<Middle>(object));
    }
    EXPECT_EQ(nullptr, CachedDowncast<Middle>(static_cast<Base*>(nullptr)));
}

}  // namespace
