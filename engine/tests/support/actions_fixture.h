#pragma once
// Fixture for tests of nodes, actions and the scheduler: a fresh director, a
// running scene with one node in it, and steps of the virtual clock.

#include <gtest/gtest.h>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine::testing {

constexpr float kFrame = 1.f / 60;

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
        step();  // the scene enters; nothing runs yet
    }
    void TearDown() override { Director::getInstance()->reset(); }

    /// Advances n frames of 1/60 s.
    static void step(int n = 1) {
        for (int i = 0; i < n; ++i) Director::getInstance()->step(kFrame);
    }
    /// Steps until fn() is true or limit frames passed; returns the number of steps taken.
    template <class Fn>
    static int stepUntil(Fn fn, int limit = 10000) {
        int steps = 0;
        while (!fn() && steps < limit) {
            step();
            ++steps;
        }
        return steps;
    }

    Scene* scene = nullptr;
    Node* node = nullptr;
};

}  // namespace engine::testing
