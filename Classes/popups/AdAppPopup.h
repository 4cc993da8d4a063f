#pragma once
// The cross-promotion popup over the menu: the next promotion of the server's
// list in turn (its downloaded picture and caption) with a store button and a
// close button. Building it advances the rotation, stores the time it was
// shown and sends the "show" report; every store press opens the store page
// and sends one "click" report.
//
// With nothing to show (an empty list, a picture that cannot be loaded, or a
// picture name that is not a plain file name of the writable folder) it
// builds nothing and reports nothing: hasContent() says so, and the owner
// then does not add it.
//
// Built completely by the constructor; the owner adds it (and releases the
// reference `new` gives).

#include <string>

#include "Classes/net/PopupInfo.h"
#include "engine/scene/Scene.h"

namespace engine {
class LayerColor;
class Label;
class Menu;
class Ref;
class Sprite;
}  // namespace engine

class AdAppPopup : public engine::Layer {
public:
    static constexpr int kStoreTag = 10;
    static constexpr int kCloseTag = 100;
    /// The caption is scaled down to this width when it is wider.
    static constexpr float kCaptionWidth = 664;

    AdAppPopup();
    const char* getTypeName() const override { return "AdAppPopup"; }

    /// Takes the promotion at the stored rotation index and advances the index.
    void setPopupInfo();
    /// The dimmed layer whose invisible full-screen buttons take every touch.
    void makeBlockMenu();
    /// Picture, buttons and caption, then the show report.
    void setUi();
    /// Handler of both buttons.
    void menuButtonCallback(engine::Ref* sender);
    /// Opens the store page of package (pausing the frame loop while the host shows it) and reports the
    /// click.
    void moveAppStore(const std::string& package);

    /// False when there was nothing to show: the popup is empty and sent no report.
    bool hasContent() const { return picture != nullptr; }
    /// Scale that fits a caption of width into kCaptionWidth (never enlarging).
    static float captionScale(float width);

    // Read by tests.
    engine::Sprite* getPicture() const { return picture; }
    engine::Label* getCaption() const { return caption; }
    const std::string& getTargetPackage() const { return targetPackage; }

private:
    void report(const char* action) const;
    /// Whether the promotion's downloaded picture is there and can be shown.
    static bool hasUsablePicture(const PopupInfo& info);

    engine::LayerColor* dimmingLayer = nullptr;
    engine::Menu* buttonGroup = nullptr;
    std::string imageName;
    std::string targetPackage;
    std::string captionText;
    bool chosen = false;
    engine::Sprite* picture = nullptr;
    engine::Label* caption = nullptr;
};
