#pragma once
// How a game hears its activity layers: the end of an activity, and (for the
// sticker and jigsaw layers, when asked) every piece put in place. Games that
// host activity layers take it as a second base.

namespace engine {
class Node;
}
class GameFormatLayer;

class GameFormatLayerDelegate {
public:
    virtual ~GameFormatLayerDelegate() = default;

    /// The activity of layer is over (2 s after its sparkle began); the game moves on.
    virtual void endFormat(GameFormatLayer* layer) = 0;
    /// A placement the game asked to hear (the placed sprite, or an empty node tagged 8888 after the last
    /// sticker); ignored unless the game overrides it.
    virtual void actionFormat(engine::Node* node) {}
};
