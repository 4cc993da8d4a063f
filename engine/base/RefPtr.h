#pragma once
// Owning smart pointer for Ref-counted engine objects.

#include <cstddef>
#include <utility>

#include "engine/base/Ref.h"

namespace engine {

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Adds a reference of its own: an object fresh from createAutoreleased goes from 1 to 2, then
    // back to 1 when the pool drains.
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& o) {
        reset(o.p_);
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    RefPtr& operator=(T* p) {
        reset(p);
        return *this;
    }

    /// Points at p (retained) after dropping the current object.
    void reset(T* p = nullptr) {
        // Retained before the old object is released, so resetting to the same object cannot
        // delete it on the way.
        if (p) p->retain();
        T* old = std::exchange(p_, p);
        if (old) old->release();
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // The raw pointer is borrowed: it carries no reference.
    operator T*() const { return p_; }

private:
    T* p_ = nullptr;
};

/// A new T made by its constructor (objects built whole there, like the menu's dialogs), owned by the
/// returned pointer alone: whoever keeps it or adds it to a parent holds it, and nothing releases it by
/// hand.
template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args) {
    RefPtr<T> made(new T(std::forward<Args>(args)...));
    made->release();  // the reference new gave is the pointer's own
    return made;
}

}  // namespace engine
