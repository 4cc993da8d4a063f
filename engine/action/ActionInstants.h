#pragma once
// Instant actions: they take effect on their first step and take no time,
// so inside a sequence they run in the same frame as the end of the action
// before them.

#include <functional>

#include "engine/action/Action.h"
#include "engine/base/Types.h"

namespace engine {

/// Makes the node visible.
class Show : public ActionInstant {
public:
    static Show* create();
    bool init() { return true; }
    void update(float t) override;
    Show* clone() const override { return create(); }
};

/// Makes the node invisible.
class Hide : public ActionInstant {
public:
    static Hide* create();
    bool init() { return true; }
    void update(float t) override;
    Hide* clone() const override { return create(); }
};

/// Flips the node's visibility.
class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    bool init() { return true; }
    void update(float t) override;
    ToggleVisibility* clone() const override { return create(); }
};

/// Removes the node from its parent; with cleanup its actions and schedules stop for good.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    bool init(bool cleanup);
    void update(float t) override;
    RemoveSelf* clone() const override { return create(cleanup_); }

private:
    bool cleanup_ = true;
};

/// Puts the node at a position.
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    bool init(const Vec2& position);
    void update(float t) override;
    Place* clone() const override { return create(position_); }

private:
    Vec2 position_;
};

/// Calls a function (bind a member function with a lambda). The node stays alive during the call,
/// even when the function removes it.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    bool init(std::function<void()> fn);
    void update(float t) override;
    CallFunc* clone() const override { return create(fn_); }

private:
    std::function<void()> fn_;
};

/// Calls a function with the node the action runs on.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    bool init(std::function<void(Node*)> fn);
    void update(float t) override;
    CallFuncN* clone() const override { return create(fn_); }

private:
    std::function<void(Node*)> fn_;
};

}  // namespace engine
