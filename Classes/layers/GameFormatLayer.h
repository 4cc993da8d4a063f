#pragma once
// The base of the five activity layers (sketch, hidden objects, differences,
// stickers, jigsaw). It holds what they share: whether touches count, how
// many targets are done, which activity it is, and the end sequence: a
// sound, a sparkle over the activity and, 2 s later, the report to the game
// through its delegate. A subclass runs init() first from its own
// initialisation, sets formatType, blingSize and blingPosition, decides
// when it is complete and then calls endGame1() through a delayed action.

#include <utility>

#include "Classes/effects/BlingBling.h"
#include "Classes/layers/GameFormatLayerDelegate.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace engine {
class EventListenerTouchOneByOne;
}

class GameFormatLayer : public engine::Layer {
public:
    /// Kinds of activity (formatType) and the spoken instruction each has.
    enum FormatType { kSketch = 0, kHidden = 1, kWrong = 2, kSticker = 3, kJigsaw = 4 };

    /// The base initialisation: not playable, nothing done, no delegate, the visible size taken.
    bool init() override;
    const char* getTypeName() const override { return "GameFormatLayer"; }

    /// Turns touch handling on or off; with narrate, speaks the activity's instruction (when sound is on)
    /// whether or not play is enabled.
    void setPlayEnable(bool enable, bool narrate);
    /// Asks the sticker and jigsaw layers to report every placement to the delegate's actionFormat.
    void setActionCallBack();
    /// The end sequence, at most once per layer: end sound, sparkle over blingSize at blingPosition, and
    /// endGame2() 2 s later.
    void endGame1();
    /// Reports the end to the delegate's endFormat.
    void endGame2();
    /// Freezes the end sparkle's stars (after endGame1).
    void pauseBling();

    /// Plays a sound of an activity (once, or looping) at volume 1.0 when the sound switch is on; its id, or
    /// -1 when the switch is off or the file cannot be played.
    static int playEffect(const char* file, bool loop = false);

    /// The spoken instruction of an activity kind ("" for an unknown kind).
    static const char* narrationName(int formatType);

    bool isPlayEnabled() const { return isPlayEnable; }
    bool hasEnded() const { return isEnded; }
    bool isActionCallBackSet() const { return isActionCallBack; }
    int getCount() const { return count; }
    int getFormatType() const { return formatType; }
    BlingBling* getBling() const { return bling.get(); }
    const engine::Size& getBlingSize() const { return blingSize; }
    const engine::Vec2& getBlingPosition() const { return blingPosition; }

    /// The game that hears the end; not owned. Set by the game right after creating the layer.
    GameFormatLayerDelegate* delegate = nullptr;

    GameFormatLayer() = default;
    /// Drops every texture nothing uses any more (the layer's own pictures included).
    ~GameFormatLayer() override;

protected:
    /// Allocates a layer of class L, runs its initWithInfo(args...) and hands it to the deferred release;
    /// null (the half-built layer destroyed) when the initialisation fails. Subclasses' create() use it.
    template <class L, class... A>
    static L* createWithInfo(A&&... args) {
        L* layer = new L();
        if (!layer->initWithInfo(std::forward<A>(args)...)) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }
    /// A swallowing one-finger listener tied to this layer; the caller sets its handlers.
    engine::EventListenerTouchOneByOne* addTouchListener();
    /// The end sparkle over 0.8 x the visible size at the visible centre (the full-screen activities).
    void setScreenBling();

    bool isEnded = false;
    engine::RefPtr<BlingBling> bling;
    engine::Size visibleSize;
    engine::Size blingSize;
    engine::Vec2 blingPosition;
    bool isPlayEnable = false;
    bool isActionCallBack = false;
    int count = 0;
    int formatType = kSketch;
};
