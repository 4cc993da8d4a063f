#pragma once
// Scene change through a colour: the old scene fades to the colour during the
// first half, the new one fades in from it during the second. Touches are
// ignored while it runs. The new scene enters when the transition starts;
// the old one exits when it ends.

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace engine {

class TransitionFade : public Scene {
public:
    static TransitionFade* create(float duration, Scene* incoming, const Color3B& color = Color3B::black());
    bool init(float duration, Scene* incoming, const Color3B& color);
    const char* getTypeName() const override { return "TransitionFade"; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    /// It draws scenes that are not its children: the cull pass leaves all it shows alone.
    CullWalk getCullWalk() const override { return CullWalk::Unknown; }
    void cleanup() override;

    /// Set by the director when the transition takes over the screen.
    void setOutgoingScene(Scene* scene) { outgoing_ = scene; }
    Scene* getIncomingScene() const { return incoming_.get(); }
    Scene* getOutgoingScene() const { return outgoing_.get(); }
    /// Overlay opacity now (0..255): rises over the first half, falls over the second.
    uint8_t getOverlayOpacity() const;

private:
    float duration_ = 0;
    double elapsed_ = 0;
    Color3B color_;
    RefPtr<Scene> incoming_, outgoing_;
    bool finished_ = false;
};

}  // namespace engine
