#pragma once
// The test game as a host of activity layers, the way the real games host
// them: at gameBegin it puts an activity layer (tag 0; a tap layer unless the
// options build another) into a content layer of its own, makes itself the
// layer's delegate and starts play (by default with the spoken instruction);
// on endFormat it records the report and slides the content layer away,
// removing it with the activity.

#include <functional>
#include <vector>

#include "Classes/layers/GameFormatLayerDelegate.h"
#include "tests/support/format_tap_layer.h"
#include "tests/support/game_test_scene.h"

namespace formattest {

struct FormatGameOptions {
    gametest::TestGameOptions game;
    int formatType = GameFormatLayer::kSketch;
    /// setPlayEnable(true, narrate) at the start of the activity.
    bool narrate = true;
    /// Starts the activity at gameBegin; otherwise a test calls startActivity().
    bool autoStart = true;
    /// Builds the activity layer (unset: a tap layer of formatType).
    std::function<GameFormatLayer*()> makeActivity;
    /// Starts play on the new layer (unset: setPlayEnable(true, narrate)).
    std::function<void(GameFormatLayer*)> startPlay;
};

class FormatTestGame : public gametest::TestGameScene, public GameFormatLayerDelegate {
public:
    /// How long the content layer slides away after the report before it is removed.
    static constexpr float kSlideAway = 0.5f;

    static FormatTestGame* create(const FormatGameOptions& options);
    bool init(const FormatGameOptions& options);
    const char* getTypeName() const override { return "FormatTestGame"; }

    void gameBegin() override;
    /// Creates the content layer with a new activity layer in it and starts play.
    void startActivity();
    /// The activity layer (tag 0 of the content layer) as a Layer, or null once it is gone or of another
    /// type.
    template <class Layer = FormatTapLayer>
    Layer* activity() const {
        return dynamic_cast<Layer*>(activityLayer());
    }
    GameFormatLayer* activityLayer() const;

    void endFormat(GameFormatLayer* layer) override;

    struct Report {
        GameFormatLayer* layer;
        double at;  // virtual clock time
    };
    std::vector<Report> reports;

    /// A placement the layer reported (the node is only valid during the frame it came in).
    struct Placement {
        engine::Node* node;
        int tag;
        double at;
    };
    void actionFormat(engine::Node* node) override;
    std::vector<Placement> placements;

    /// The content layer that holds the activity while it exists.
    engine::Layer* content = nullptr;

private:
    FormatGameOptions options_;
};

}  // namespace formattest
