#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

struct ActionManager::Entry {
    RefPtr<Node> target;
    std::vector<RefPtr<Action>> actions;  // null slots are removed actions, compacted after a step
    size_t stepLimit = 0;                 // actions present when the current pass began
};

namespace {

/// Takes the action out of its slot and stops it (the slot's reference is dropped last).
void stopSlot(RefPtr<Action>& slot) {
    RefPtr<Action> action = std::move(slot);
    slot.reset();
    if (action && action->getTarget()) action->stop();
}

}  // namespace

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    if (action->getTarget()) {
        // One action object drives one target at a time; a second run would corrupt the first.
        log("ActionManager::addAction: action is already running; run a clone() instead");
        return;
    }
    Entry* entry = find(target);
    if (!entry) {
        entries_.push_back(std::make_unique<Entry>());
        entry = entries_.back().get();
        entry->target = target;
        byTarget_[target] = entry;
    }
    entry->actions.emplace_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Entry* entry = find(action->getOriginalTarget());
    if (!entry) return;
    for (auto& slot : entry->actions) {
        if (slot.get() == action) {
            stopSlot(slot);
            break;
        }
    }
    if (!updating_) purgeEmptyEntries();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* entry = find(target);
    if (!entry) return;
    for (auto& slot : entry->actions) {
        if (slot && slot->getTag() == tag) {
            stopSlot(slot);
            break;
        }
    }
    if (!updating_) purgeEmptyEntries();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Entry* entry = find(target);
    if (!entry) return;
    for (auto& slot : entry->actions)
        if (slot && slot->getTag() == tag) stopSlot(slot);
    if (!updating_) purgeEmptyEntries();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* entry = find(target);
    if (!entry) return;
    for (auto& slot : entry->actions) stopSlot(slot);
    if (!updating_) purgeEmptyEntries();
}

void ActionManager::removeAllActions() {
    for (auto& entry : entries_)
        for (auto& slot : entry->actions) stopSlot(slot);
    if (!updating_) purgeEmptyEntries();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* entry = find(target);
    if (!entry) return nullptr;
    for (auto& slot : entry->actions)
        if (slot && slot->getTag() == tag) return slot.get();
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* entry = find(target);
    if (!entry) return 0;
    return std::count_if(entry->actions.begin(), entry->actions.end(), [](auto& a) { return a != nullptr; });
}

std::vector<Node*> ActionManager::getTargets() const {
    std::vector<Node*> targets;
    for (auto& entry : entries_)
        if (std::any_of(entry->actions.begin(), entry->actions.end(), [](auto& a) { return a != nullptr; }))
            targets.push_back(entry->target.get());
    return targets;
}

void ActionManager::update(float dt) {
    updating_ = true;
    // Entries and actions added during this pass start next frame; existing entry pointers and slot
    // indices stay valid because purging waits until the pass is over.
    const size_t entryCount = entries_.size();
    for (size_t e = 0; e < entryCount; ++e) entries_[e]->stepLimit = entries_[e]->actions.size();
    for (size_t e = 0; e < entryCount; ++e) {
        Entry* entry = entries_[e].get();
        for (size_t i = 0; i < entry->stepLimit; ++i) {
            // Checked per action: a callback may pause its own node (or hold every node) mid-pass.
            if (entry->target->isFrozen()) break;
            RefPtr<Action> action = entry->actions[i];  // keeps it alive if it removes itself
            if (!action) continue;
            action->step(dt);
            if (action->isDone() && entry->actions[i] == action) {
                entry->actions[i].reset();
                action->stop();
            }
        }
    }
    updating_ = false;
    purgeEmptyEntries();
}

void ActionManager::purgeEmptyEntries() {
    // Targets are dropped after the bookkeeping, since a release may delete a node whose teardown comes back
    // here. The list borrows the buffer of earlier purges; a nested purge finds it taken and uses its own.
    std::vector<RefPtr<Node>> released = std::move(releaseBuffer_);
    released.clear();
    for (auto& entry : entries_) {
        std::erase_if(entry->actions, [](auto& a) { return a == nullptr; });
        if (entry->actions.empty()) {
            byTarget_.erase(entry->target.get());
            released.push_back(std::move(entry->target));
        }
    }
    std::erase_if(entries_, [](auto& entry) { return entry->actions.empty(); });
    released.clear();
    if (released.capacity() > releaseBuffer_.capacity()) releaseBuffer_ = std::move(released);
}

}  // namespace engine
