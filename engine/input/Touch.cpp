/*
 * Starts a finger's three points equal, then shifts only current and previous on each move.
 */
#include "engine/input/Touch.h"

namespace engine {

Touch* Touch::create(int id, const Vec2& location) {
    return createAutoreleased<Touch>(id, location);
}

bool Touch::init(int id, const Vec2& location) {
    id_ = id;
    location_ = previous_ = start_ = location;
    return true;
}

void Touch::moveTo(const Vec2& location) {
    // Must precede the overwrite, or getDelta() would always be zero.
    previous_ = location_;
    location_ = location;
}

}  // namespace engine
