#pragma once
// The settings panel the menu opens from its header: a row of entries, each
// an icon over a labelled button, and a close button. It carries out no
// option itself: the pressed entry's tag goes to the owner's callback and the
// panel stays open. The close button calls nothing and removes the panel.
//
// Built completely by the constructor; the owner adds it (and releases the
// reference `new` gives).

#include <functional>
#include <string>

#include "engine/scene/Scene.h"

namespace engine {
class LayerColor;
class Menu;
class Ref;
class Sprite;
}  // namespace engine

enum E_CATEGORY {
    CATEGORY_TWO = 0,  // one entry: the privacy policy
};

class OptionPopup : public engine::Layer {
public:
    /// Tag of the privacy-policy entry (also the value its press reports).
    static constexpr int kPrivacyTag = 1;
    /// Tag of the close button.
    static constexpr int kCloseTag = 100;

    OptionPopup(E_CATEGORY category, std::function<void(int)> callback);
    const char* getTypeName() const override { return "OptionPopup"; }

    /// Dimmed layer, touch blocker and panel.
    void makeBlockMenu();
    /// The group holding the entry buttons and the close button.
    void createMenu();
    void createCloseButton();
    void setUITwo();
    /// Handler of every button.
    void callbackMenuButtons(engine::Ref* sender);
    /// The panel's opening: an eased scale to 1 in 0.3 s.
    void showAnimationPopup();

    // Read by tests.
    engine::Sprite* getPanel() const { return panel; }
    engine::Menu* getButtonGroup() const { return buttonGroup; }

private:
    std::function<void(int)> callback;
    std::string panelImagePath;
    E_CATEGORY category;
    engine::LayerColor* dimmingLayer = nullptr;
    engine::Menu* buttonGroup = nullptr;
    engine::Sprite* panel = nullptr;
};
