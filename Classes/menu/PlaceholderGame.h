#pragma once
// Stands in for a game that is not in this build: says so, and a tap or the
// back key returns to a new main menu.

#include <string>

#include "engine/scene/Scene.h"

class PlaceholderGame : public engine::Layer {
public:
    /// A scene holding the stand-in of the named game.
    static engine::Scene* createScene(const std::string& gameName);
    bool init(const std::string& gameName);
    using engine::Layer::init;
    const char* getTypeName() const override { return "PlaceholderGame"; }
    const std::string& getGameName() const { return gameName_; }

private:
    void backToMenu();
    std::string gameName_;
    bool leaving_ = false;
};
