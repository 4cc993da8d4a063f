#pragma once
// The modal message box: a dimmed backdrop that swallows every touch, a
// nine-slice panel sized to its message, and one or two buttons. A press plays
// the click sound, reports the button's index (0 first, 1 second) and closes
// the box; nothing else closes it.
//
// The box is built completely by its constructor and not handed to the
// deferred release: the caller owns the reference `new` gives, adds the box
// to its scene and then releases that reference.

#include <functional>
#include <string>

#include "engine/scene/Scene.h"

namespace engine {
class Label;
class MenuItemSprite;
class Ref;
}  // namespace engine

class ToastBox : public engine::Layer {
public:
    /// Called with the box and the index of the pressed button.
    using ClickedCallback = std::function<void(ToastBox* box, int button)>;

    /// A box showing message with button1 and, unless button2 is empty, button2; animate opens the panel
    /// with a scale from 0.7.
    ToastBox(ClickedCallback clicked, const std::string& message, const std::string& button1,
             const std::string& button2, bool animate);
    ~ToastBox() override;
    const char* getTypeName() const override { return "ToastBox"; }

    /// Builds backdrop, panel, message and buttons (the title is not shown by this box).
    void setContents(const std::string& title, const std::string& message, const std::string& button1,
                     const std::string& button2);
    /// The action of both buttons: sound, callback with the sender's tag, then the box leaves.
    void menuButtonCallback(engine::Ref* sender);

    // Read by tests.
    engine::Node* getPanel() const { return panel; }
    engine::Label* getMessageLabel() const { return messageLabel; }
    /// Button 0 or 1 (null when the box has no such button).
    engine::MenuItemSprite* getButton(int index) const { return buttons[index == 1 ? 1 : 0]; }

    /// Font size of a button caption: 23, shrunk so the caption fits the button less 20 points.
    static int captionFontSize(float captionWidth, float buttonWidth);

private:
    engine::MenuItemSprite* makeButton(const std::string& caption, int tag);

    ClickedCallback clickedCallback;
    bool isAnimated = false;
    engine::Node* panel = nullptr;  // the nine-slice picture
    engine::Label* messageLabel = nullptr;
    engine::MenuItemSprite* buttons[2] = {nullptr, nullptr};
};
