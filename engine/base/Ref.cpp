/*
 * Counts the references held on each object and keeps the list of releases that the autorelease
 * pool still owes.
 */
#include "engine/base/Ref.h"

#include <algorithm>
#include <cassert>

namespace engine {

Ref::~Ref() = default;

void Ref::retain() {
    assert(refs_ > 0);
    ++refs_;
}

void Ref::release() {
    assert(refs_ > 0);
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    // The count does not change: the pool takes over the caller's reference, and each further call
    // must have another one to give.
    AutoreleasePool::current().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::current() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::add(Ref* object) {
    objects_.push_back(object);
}

void AutoreleasePool::drain() {
    std::vector<Ref*> draining;
    // Swapped out so that a destructor that autoreleases something appends to another list, not
    // the one being walked.
    draining.swap(objects_);
    for (Ref* object : draining) object->release();
    // The buffer serves the next frame too, unless a release autoreleased something meanwhile.
    if (objects_.empty()) {
        draining.clear();
        objects_.swap(draining);
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace engine
