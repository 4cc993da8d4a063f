#pragma once
// Base of the touch and keyboard listeners. A listener is registered once
// with the dispatcher, either tied to a node (ordered by the scene graph,
// paused and removed with the node) or with a fixed priority.

#include <cstdint>

#include "engine/base/Ref.h"

namespace engine {

class Node;

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, Keyboard };

    Type getType() const { return type_; }

    /// A disabled listener receives nothing; its claims stay but hear nothing until it is enabled again.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    /// Paused with its node (set by the dispatcher).
    bool isPaused() const { return paused_; }
    /// Registered with the dispatcher and not yet removed.
    bool isRegistered() const { return registered_; }
    /// The node it is tied to (null for fixed-priority listeners and after removal).
    Node* getAssociatedNode() const { return node_; }
    /// The fixed priority (0 for scene-graph listeners).
    int getFixedPriority() const { return fixedPriority_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;

    Type type_;
    bool enabled_ = true;
    bool paused_ = false;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    uint64_t arrival_ = 0;
};

}  // namespace engine
