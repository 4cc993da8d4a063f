#pragma once
// The skeleton viewer: one skeleton file and its atlas, drawn by the engine's
// own runtime exactly as the game would draw it, for artists checking an
// export and for us checking the runtime.
//
// In a window the skeleton plays, centred; Left/Right change the animation,
// Up/Down the skin, Space pauses, + and - zoom (the wheel too), a drag pans,
// Escape closes. The animation's name and time and whatever part of the file
// the runtime could not use are written over it.
//
// Headless it draws one frame (at --at seconds, stepped there from the
// animation's start as a playing viewer would) on a canvas of its own size
// (not the game's design area) with the skeleton's origin at the centre,
// writes it as a PNG
// and prints one JSON line: the drawn geometry's bounds in skeleton units,
// the triangles and draw calls of the frame, and what was skipped.

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"
#include "engine/spine/SkeletonAnimation.h"

namespace engine {
class Label;
}

/// The viewer's arguments as given on the command line; runSkeletonViewer checks them.
struct ViewerArgs {
    std::string json, atlas;  // atlas "" = the .atlas beside the json with its base name
    std::string skin, animation, at, scale, size, background, screenshot;
};

/// Runs the viewer headless (one frame, one JSON line on stdout) or in a window. Returns the exit status:
/// 0 when the skeleton loaded, 2 (with a log line saying why) when it or an argument cannot be used, 1 when
/// nothing could be drawn (no GL, no window, the PNG not written).
int runSkeletonViewer(const ViewerArgs& args, bool headless);

/// A canvas holding one skeleton: its origin at the canvas centre moved by the pan, scaled by the zoom,
/// with an overlay of what is showing (only when the overlay is on).
class SkeletonViewer : public engine::Layer {
public:
    /// A viewer of skeleton (retained) on a canvas of the visible size.
    static SkeletonViewer* create(engine::SkeletonAnimation* skeleton);
    using Layer::init;
    bool init(engine::SkeletonAnimation* skeleton);

    engine::SkeletonAnimation& getSkeleton() { return *skeleton_; }

    /// Shows a skin by name ("" = the default skin alone) from its setup attachments; false if unknown.
    bool showSkin(const std::string& name);
    /// Plays an animation by name from `at` seconds (looping or held at its end), stepped there from its start
    /// at 60 frames a second as a playing viewer would show it (physics bones swinging); false if unknown.
    bool showAnimation(const std::string& name, bool loop, float at = 0);
    /// The next (+1) or previous (-1) animation or skin of the file, wrapping around.
    void stepAnimation(int delta);
    void stepSkin(int delta);
    void togglePause();
    bool isPaused() const { return paused_; }

    /// Canvas pixels per skeleton unit.
    void setZoom(float zoom);
    float getZoom() const { return zoom_; }
    void zoomBy(float factor) { setZoom(zoom_ * factor); }
    /// Moves the skeleton's origin away from the canvas centre (canvas pixels).
    void setPan(const engine::Vec2& pan);
    const engine::Vec2& getPan() const { return pan_; }
    /// Pans so the setup pose's bounds sit in the middle of the canvas.
    void centreSetupPose();

    /// A colour filling the canvas behind the skeleton (straight alpha).
    void setBackdrop(const engine::Color4F& color);
    /// The text over the skeleton (name, time, skin, zoom, what was skipped, the keys).
    void setOverlayVisible(bool visible);
    /// The canvas follows the size of the surface it is shown on (a resizable window).
    void setFollowsFrame(bool follows) { followsFrame_ = follows; }

    void onEnter() override;
    void update(float dt) override;
    const char* getTypeName() const override { return "SkeletonViewer"; }

private:
    void addOverlay();
    void layout();
    void refreshText();
    std::string timeText() const;

    engine::RefPtr<engine::SkeletonAnimation> skeleton_;
    std::vector<std::string> animations_, skins_;
    int animation_ = -1, skin_ = -1;
    bool paused_ = false, followsFrame_ = false;
    float zoom_ = 1;
    engine::Vec2 pan_;
    engine::LayerColor* backdrop_ = nullptr;
    engine::Label *status_ = nullptr, *time_ = nullptr, *skipped_ = nullptr, *keys_ = nullptr;
};
