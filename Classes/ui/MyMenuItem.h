#pragma once
// Image buttons that grow by 10 % around their centre while pressed.
// MyMenuItem shows a sprite frame (by name); ScaleMenuItem shows an image file.

#include <string>

#include "engine/ui/MenuItemSprite.h"

class MyMenuItem : public engine::MenuItemSprite {
public:
    /// A button of the frame; null when the frame is unknown.
    static MyMenuItem* create(const std::string& frameName, const engine::MenuCallback& callback);
    bool init(const std::string& frameName, const engine::MenuCallback& callback);
    const char* getTypeName() const override { return "MyMenuItem"; }
    /// Shows another frame as both the normal and the pressed picture.
    void setFrame(const std::string& frameName);

    using engine::MenuItemSprite::init;
};

class ScaleMenuItem : public engine::MenuItemSprite {
public:
    /// A button of the image file. When the file cannot be loaded the item is created without
    /// pictures or callback (it shows nothing and does not react) and a line is logged.
    static ScaleMenuItem* create(const std::string& file, const engine::MenuCallback& callback);
    bool init(const std::string& file, const engine::MenuCallback& callback);
    const char* getTypeName() const override { return "ScaleMenuItem"; }

    using engine::MenuItemSprite::init;
};

/// The pressed picture: the same picture scaled 1.1 about its middle, placed at the item's centre.
void placeScaledPressedImage(engine::Node* pressed, const engine::Size& itemSize);
