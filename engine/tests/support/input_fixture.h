#pragma once
// Fixture for input tests: a fresh director with a running scene, and touch
// listeners that write what they hear into one log ("A.b0" = listener A,
// touch began, finger 0; m = moved, e = ended, c = cancelled).

#include <gtest/gtest.h>

#include <string>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine::testing {

class InputFixture : public ::testing::Test {
public:
    void SetUp() override {
        Director::getInstance()->reset();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        step();
    }
    void TearDown() override { Director::getInstance()->reset(); }

    static void step(int n = 1) {
        for (int i = 0; i < n; ++i) Director::getInstance()->step(1.f / 60);
    }
    static EventDispatcher& dispatcher() { return EventDispatcher::instance(); }

    /// A node added to parent (the scene when null) at z.
    Node* addNode(Node* parent = nullptr, int z = 0) {
        Node* n = Node::create();
        (parent ? parent : scene)->addChild(n, z);
        return n;
    }

    /// A recording listener; claims touches whose id is claimId (-1 = every touch).
    EventListenerTouchOneByOne* makeListener(const std::string& name, bool swallow = false,
                                             int claimId = -1) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, name, claimId](Touch* t, Event*) {
            record(name, 'b', t);
            return claimId < 0 || t->getId() == claimId;
        };
        l->onTouchMoved = [this, name](Touch* t, Event*) { record(name, 'm', t); };
        l->onTouchEnded = [this, name](Touch* t, Event*) { record(name, 'e', t); };
        l->onTouchCancelled = [this, name](Touch* t, Event*) { record(name, 'c', t); };
        return l;
    }
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name, bool swallow = false,
                                       int claimId = -1) {
        auto* l = makeListener(name, swallow, claimId);
        dispatcher().addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    EventListenerTouchOneByOne* listenFixed(int priority, const std::string& name, bool swallow = false) {
        auto* l = makeListener(name, swallow);
        dispatcher().addEventListenerWithFixedPriority(l, priority);
        return l;
    }

    void record(const std::string& name, char phase, Touch* t) {
        if (!log.empty()) log += ' ';
        log += name + '.' + phase + std::to_string(t->getId());
    }
    /// The log so far, emptied.
    std::string take() { return std::exchange(log, {}); }

    void tap(int id = 0, Vec2 p = {10, 10}) {
        dispatcher().dispatchTouchBegan(id, p);
        dispatcher().dispatchTouchEnded(id, p);
    }

    Scene* scene = nullptr;
    std::string log;
};

}  // namespace engine::testing
