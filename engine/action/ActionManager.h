#pragma once
// Runs every action of every node, in the order targets first received one.
// Actions may add or remove actions (and nodes) while the manager is
// stepping: removals take effect at once, additions start with the next frame.

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/action/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

class ActionManager {
public:
    ActionManager();
    ~ActionManager();

    /// Starts action on target (both retained until the action ends or is removed).
    void addAction(Action* action, Node* target);
    /// Stops one action wherever it runs.
    void removeAction(Action* action);
    /// Stops target's first action with the tag.
    void removeActionByTag(int tag, Node* target);
    /// Stops every action of target with the tag.
    void removeAllActionsByTag(int tag, Node* target);
    /// Stops every action of target.
    void removeAllActionsFromTarget(Node* target);
    /// Stops every action of every target.
    void removeAllActions();
    /// Target's first running action with the tag, or null.
    Action* getActionByTag(int tag, const Node* target) const;
    /// Actions target has that are not stopped.
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    /// Every node that currently has actions.
    std::vector<Node*> getTargets() const;

    /// Steps the actions of every target that is not frozen (Node::isFrozen).
    void update(float dt);

private:
    struct Entry;
    Entry* find(const Node* target) const;
    void purgeEmptyEntries();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_map<const Node*, Entry*> byTarget_;
    std::vector<RefPtr<Node>> releaseBuffer_;  // kept between purges, so a purge allocates nothing
    bool updating_ = false;
};

}  // namespace engine
