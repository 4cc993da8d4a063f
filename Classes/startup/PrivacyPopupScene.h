#pragma once
// The one-time consent form: two required rows (terms of service, privacy
// policy), each with a link to its page, and an accept button that works only
// when both are ticked. Accepting stores the consent and opens the main menu.
// A row is ticked exactly when its highlight sprite is visible.

#include "engine/scene/Scene.h"

namespace engine {
class Menu;
class Ref;
}  // namespace engine

class PrivacyPopupScene : public engine::Layer {
public:
    /// A scene holding a new consent layer; null when the layer cannot be made.
    static engine::Scene* createScene();
    /// The consent layer.
    static PrivacyPopupScene* create();
    bool init() override;
    const char* getTypeName() const override { return "PrivacyPopupScene"; }

    void setUi();
    void setMenu();
    /// Handler of every button, by tag.
    void menuButtonCallbacks(engine::Ref* sender);
    /// Toggles the row of highlight tag 9 (terms) or 10 (privacy) and updates the accept button.
    void clickTermBox(int highlightTag);
    /// Opens the page of link tag 6 (terms) or 7 (privacy) in the host's web view.
    void clickViewBox(int linkTag);
    void clickAcceptButton();
    bool isCheckEnable() const;

private:
    engine::Node* panel() const;
    engine::Menu* buttonGroup_ = nullptr;
};
