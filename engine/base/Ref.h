#pragma once
// Intrusive reference counting for engine objects.
//
// A new object starts with one reference owned by the autorelease pool: it
// survives until the end of the current frame unless something (a parent, a
// running action, a RefPtr) retains it. That matches the "create, then add to
// the scene" habit of scene code without manual deletes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    /// Takes one more reference.
    void retain();
    /// Drops one reference; deletes the object at zero.
    void release();
    /// Hands the caller's reference to the current pool, released when it drains.
    Ref* autorelease();
    /// Current number of references (pool reference included).
    unsigned getReferenceCount() const { return refs_; }

protected:
    Ref() = default;
    virtual ~Ref();

private:
    unsigned refs_ = 1;
};

/// Holds the references handed over by autorelease() until drain().
class AutoreleasePool {
public:
    /// The one pool (drained by the director at the end of each frame).
    static AutoreleasePool& current();

    /// Takes over one reference of object until the next drain.
    void add(Ref* object);
    /// Releases every object added so far (objects added during drain are kept for the next one).
    void drain();
    /// True when object waits in the pool.
    bool contains(const Ref* object) const;
    /// References waiting for the next drain.
    size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
};

/// Allocates a T, runs its init(args...) and autoreleases it; null (and no leak) when init fails.
template <class T, class... Args>
T* createAutoreleased(Args&&... args) {
    T* object = new T();
    if (!object->init(static_cast<Args&&>(args)...)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace engine
