#pragma once
// The smallest activity layer: one tap of the first finger while play is on
// completes it, the way the real layers finish (play off, a pause of their
// own, then the common end sequence). Tests use it to follow the report path
// from a tap to the game's endFormat.

#include "Classes/layers/GameFormatLayer.h"

namespace formattest {

class FormatTapLayer : public GameFormatLayer {
public:
    /// Pause between the completing tap and endGame1 (the sketch's 1 s).
    static constexpr float kEndPause = 1.0f;

    /// A layer of the given activity kind, its sparkle over 0.8 x the visible size at the centre.
    static FormatTapLayer* create(int formatType);
    bool initWithInfo(int formatType);
    const char* getTypeName() const override { return "FormatTapLayer"; }

    FormatTapLayer() { ++alive; }
    ~FormatTapLayer() override { --alive; }

    /// Taps the layer claimed.
    int claimedTaps = 0;
    /// Number of tap layers alive.
    static int alive;
};

}  // namespace formattest
