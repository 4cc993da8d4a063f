#include <gtest/gtest.h>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

TEST(Node, SmokeBuild) {
    Director::getInstance()->reset();
    Scene* s = Scene::create();
    Node* n = Node::create();
    s->addChild(n);
    Director::getInstance()->runWithScene(s);
    Director::getInstance()->step(1.f / 60);
    EXPECT_TRUE(n->isRunning());
}
