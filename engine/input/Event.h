#pragma once
// What a listener callback receives besides the touch or key: which node the
// listener belongs to, and a way to keep the event from later listeners.

namespace engine {

class Node;

class Event {
public:
    enum class Type { Touch, Keyboard };

    explicit Event(Type type) : type_(type) {}

    Type getType() const { return type_; }
    /// The node of the listener being called (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return currentTarget_; }
    /// No later listener receives this event.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

    /// Set by the dispatcher before each call.
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

private:
    Type type_;
    Node* currentTarget_ = nullptr;
    bool stopped_ = false;
};

}  // namespace engine
