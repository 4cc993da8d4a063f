#pragma once
// A modal notice with one confirm button over the current screen: the network
// error notice or the maintenance notice. It only shows text; what follows
// the button is its owner's callback (called with 0), after which the notice
// removes itself. It does not react to the back key and starts no timers.
//
// Built completely by the constructor; the owner adds it (and releases the
// reference `new` gives).

#include <functional>

#include "engine/scene/Scene.h"

namespace engine {
class Label;
class LayerColor;
class Menu;
class Ref;
class Sprite;
}  // namespace engine

// A fixed underlying type, so any int is a kind the notice may be given; an unknown one builds nothing.
enum E_POPUP : int {
    NETWORK_ERROR = 0,
    MAINTENANCE = 1,
};

class CommonPopup : public engine::Layer {
public:
    /// A notice of kind (any other value builds nothing) reporting its confirm button to callback.
    CommonPopup(E_POPUP kind, std::function<void(int)> callback);
    const char* getTypeName() const override { return "CommonPopup"; }

    /// The dimmed layer whose invisible full-screen buttons take every touch.
    void makeBlockMenu();
    void setNetworkErrorUI();
    void setMaintanenceUI();
    /// The confirm button: sound, callback(0), then the notice leaves.
    void callbackMenuButtons(engine::Ref* sender);

    // Read by tests.
    engine::Sprite* getPanel() const { return panel; }
    engine::Menu* getButtonGroup() const { return buttonGroup; }
    bool isSmallScreen() const { return smallScreen; }

private:
    struct Look;
    void buildCommon(const Look& look);

    std::function<void(int)> callback;
    engine::LayerColor* touchBlocker = nullptr;
    engine::Menu* buttonGroup = nullptr;
    bool smallScreen = false;
    E_POPUP kind;
    engine::Sprite* panel = nullptr;
    engine::Label* message = nullptr;
};
