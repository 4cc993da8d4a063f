/*
 * Shows one skeleton file with a chosen skin, animation, time and zoom, either drawn once without
 * a window, with its numbers printed as JSON, or in a window driven by keys, wheel and dragging.
 * Both ways start with readOptions(), which checks the arguments, and makeViewer(), which builds
 * the posed viewer before any GL or window exists, so bad input fails early. The viewer node keeps
 * the current animation and skin as indices into name lists, with -1 for none. Zoom and pan live
 * in zoom_ and pan_, and layout() turns them into the skeleton's scale and position.
 */
#include "desktop/SkeletonViewer.h"

#include <SDL2/SDL.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "desktop/SdlWindow.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/OffscreenContext.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"

using namespace engine;

namespace {

// The overlay's font is the game's own: it is in every asset tree the program is built with.
const char* const kFont = "common/font/lumora.ttf";
constexpr float kFontSize = 18;
constexpr float kMargin = 12;
constexpr int kMaxCanvasSide = 8192;
// setZoom() clamps to this range, which also bounds a scale given as an argument. The lower end
// stays above zero because setZoom() divides by the zoom it had before.
constexpr float kMinZoom = 1 / 64.f, kMaxZoom = 64;
// Zooming out multiplies by the reciprocal, so a step in and a step out cancel.
constexpr float kZoomStep = 1.25f;
// An animation shown from a time is stepped there from its start at the frame rate of a playing viewer, so
// physics bones swing there as they would have; at most the last few minutes before it (physics forgets its
// start long before, and a time of hours would take long to step).
constexpr float kStepRate = 60;
constexpr float kMaxStepped = 300;

/// The checked form of ViewerArgs.
struct ViewerOptions {
    std::string json, atlas, skin, animation, screenshot;
    // These defaults hold for each argument left empty: time 0, scale 1 and a canvas of 1024x1024.
    float at = 0, scale = 1;
    int width = 1024, height = 1024;
    Color4F background{0, 0, 0, 0};
    // Tells an explicit background from the default, which is fully transparent. The window puts
    // its own grey in place of the default but keeps a transparent one that was asked for.
    bool backgroundGiven = false;
};

bool parseFloat(const std::string& text, float& out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text has to be a number: "1.5s" stops at the s and fails. Empty text needs its own
    // test, since strtod then ends on the terminator as well. The 1e30 limit keeps the value
    // within the range of a float.
    if (text.empty() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e30) return false;
    out = float(v);
    return true;
}

bool parseSize(const std::string& text, int& width, int& height) {
    // Splits at the first x, so "640x480" gives 640 and 480, while "1x2x3" fails because its
    // second part still holds an x. On failure width or height may already be overwritten.
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    auto side = [](const std::string& s, int& out) {
        // Five digits at most keep atoi within int; the range test below then rejects 0 and
        // anything above the limit.
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::atoi(s.c_str());
        return out >= 1 && out <= kMaxCanvasSide;
    };
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

bool parseColor(const std::string& text, Color4F& out) {
    if ((text.size() != 8 && text.size() != 6) ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    // Alpha starts at 1, so six digits mean opaque. "ff800080" gives 1, 0.502, 0 and 0.502, each
    // byte pair divided by 255.
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < text.size() / 2; ++i)
        c[i] = std::strtoul(text.substr(i * 2, 2).c_str(), nullptr, 16) / 255.f;
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

/// Checks the arguments; false with the reason.
bool readOptions(const ViewerArgs& args, ViewerOptions& o, std::string& why) {
    namespace fs = std::filesystem;
    // The comma expression stores the reason and then returns false; the checks below use the same
    // form.
    if (args.json.empty()) return why = "--view needs a skeleton file", false;
    // Absolute, so the names do not depend on the asset search roots.
    o.json = fs::absolute(args.json).lexically_normal().string();
    // With no atlas named, the skeleton's own name is used with its extension replaced: hero.json
    // looks for hero.atlas in the same folder.
    o.atlas = args.atlas.empty() ? fs::path(o.json).replace_extension(".atlas").string()
                                 : fs::absolute(args.atlas).lexically_normal().string();
    o.skin = args.skin;
    o.animation = args.animation;
    o.screenshot = args.screenshot;
    if (!args.at.empty()) {
        if (args.animation.empty()) return why = "--at needs --animation", false;
        if (!parseFloat(args.at, o.at) || o.at < 0)
            return why = "bad --at \"" + args.at + "\" (seconds, 0 or more)", false;
    }
    if (!args.scale.empty() && (!parseFloat(args.scale, o.scale) || o.scale <= 0))
        return why = "bad --scale \"" + args.scale + "\" (a number above 0)", false;
    if (!args.size.empty() && !parseSize(args.size, o.width, o.height))
        return why = "bad --size \"" + args.size + "\" (WxH, each side 1 to " +
                     std::to_string(kMaxCanvasSide) + ")",
               false;
    if (!args.background.empty()) {
        if (!parseColor(args.background, o.background))
            return why = "bad --background \"" + args.background + "\" (RRGGBBAA in hex)", false;
        o.backgroundGiven = true;
    }
    for (const std::string* file : {&o.json, &o.atlas}) {
        std::error_code error;
        // The error_code form does not throw, so a path that cannot be examined is reported as a
        // missing file.
        if (!fs::is_regular_file(*file, error)) return why = "no file " + *file, false;
    }
    // The atlas names its page images beside it; the folder of a file an artist points at is an asset folder.
    FileUtils::getInstance().addSearchRoot(fs::path(o.atlas).parent_path().string());
    return true;
}

std::string nameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return list.empty() ? "none" : list;
}

/// The skeleton posed as the options ask, in a viewer on a canvas of their size; null with the reason.
RefPtr<SkeletonViewer> makeViewer(const ViewerOptions& o, std::string& why) {
    Director::getInstance()->setDesignResolutionSize(float(o.width), float(o.height));
    // Held by a RefPtr here because nothing else owns the skeleton until the viewer adds it as a
    // child.
    RefPtr<SkeletonAnimation> skeleton(SkeletonAnimation::create(o.json, o.atlas, 1));
    if (!skeleton) {
        why = "cannot load " + o.json + " with the atlas " + o.atlas + " (the lines above say why)";
        return nullptr;
    }
    RefPtr<SkeletonViewer> viewer(SkeletonViewer::create(skeleton.get()));
    const spine::SkeletonData& data = skeleton->getSkeleton().getData();
    // The skin comes before the animation, so the stepping in showAnimation() already runs with
    // the chosen skin.
    if (!o.skin.empty() && !viewer->showSkin(o.skin)) {
        std::vector<std::string> names;
        for (const auto& s : data.getSkins()) names.push_back(s->getName());
        why = "no skin \"" + o.skin + "\" in " + o.json + " (skins: " + nameList(names) + ")";
        return nullptr;
    }
    if (!o.animation.empty() && !viewer->showAnimation(o.animation, false, o.at)) {
        std::vector<std::string> names;
        for (const auto& a : data.getAnimations()) names.push_back(a->getName());
        why = "no animation \"" + o.animation + "\" in " + o.json + " (animations: " + nameList(names) + ")";
        return nullptr;
    }
    // The pan is still zero here, so without a later centring the skeleton's origin sits at the
    // middle of the canvas.
    viewer->setZoom(o.scale);
    return viewer;
}

/// The frame's numbers as one JSON object.
std::string frameLine(const Rect& bounds, const Renderer::Stats& stats, const spine::SkeletonData& data) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    // Further digits are cut off, not rounded: 1.23456 is written as 1.2345.
    w.SetMaxDecimalPlaces(4);
    w.StartObject();
    w.Key("bounds");
    w.StartObject();
    w.Key("x"), w.Double(bounds.origin.x);
    w.Key("y"), w.Double(bounds.origin.y);
    w.Key("width"), w.Double(bounds.size.width);
    w.Key("height"), w.Double(bounds.size.height);
    w.EndObject();
    w.Key("triangles"), w.Int(stats.triangles);
    w.Key("draws"), w.Int(stats.drawCalls);
    // The editor version the file was written by: which layout was read.
    w.Key("version"), w.String(data.getVersion().c_str(), rapidjson::SizeType(data.getVersion().size()));
    w.Key("skipped");
    w.StartArray();
    for (const std::string& s : data.getSkipped()) w.String(s.c_str(), rapidjson::SizeType(s.size()));
    w.EndArray();
    w.EndObject();
    return out.GetString();
}

int runHeadless(const ViewerOptions& o) {
    std::string why;
    RefPtr<SkeletonViewer> viewer = makeViewer(o, why);
    // Status 2 means the input could not be used, 1 that drawing or writing the picture failed.
    if (!viewer) {
        log("tamiro: view: %s", why.c_str());
        return 2;
    }
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(o.width, o.height);
    if (!gl) {
        log("tamiro: view: nothing can be drawn without GL (%s)", OffscreenContext::lastError().c_str());
        return 1;
    }
    gl->renderNode(viewer.get(), o.background);
    // A picture that cannot be written ends the run before the JSON line is printed, so a printed
    // line means the steps before it succeeded.
    if (!o.screenshot.empty() && !gl->writePng(o.screenshot)) return 1;
    const spine::Skeleton& skeleton = viewer->getSkeleton().getSkeleton();
    // The frame's counts are read after the drawing above. The bounds come from the skeleton
    // itself, not from the node that carries zoom and pan.
    const std::string line = frameLine(skeleton.computeBounds(), gl->getRenderer().getFrameStats(), skeleton.getData());
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return 0;
}

/// The keys and the wheel of the window; everything else goes on to the window itself.
bool handleWindowEvent(SkeletonViewer& viewer, const SDL_Event& e) {
    if (e.type == SDL_MOUSEWHEEL) {
        // A purely horizontal scroll has y = 0 and multiplies the zoom by 1; it is still consumed.
        viewer.zoomBy(e.wheel.y > 0 ? kZoomStep : e.wheel.y < 0 ? 1 / kZoomStep : 1);
        return true;
    }
    if (e.type != SDL_KEYDOWN) return false;
    switch (e.key.keysym.sym) {
        case SDLK_LEFT:
            viewer.stepAnimation(-1);
            return true;
        case SDLK_RIGHT:
            viewer.stepAnimation(+1);
            return true;
        case SDLK_UP:
            viewer.stepSkin(-1);
            return true;
        case SDLK_DOWN:
            viewer.stepSkin(+1);
            return true;
        case SDLK_SPACE:
            // Key repeat is ignored here, or a held space bar would switch between pause and play.
            // The arrow and zoom keys do act on repeats.
            if (!e.key.repeat) viewer.togglePause();
            return true;
        case SDLK_PLUS:
        case SDLK_EQUALS:  // + without shift on most layouts
        case SDLK_KP_PLUS:
            viewer.zoomBy(kZoomStep);
            return true;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            viewer.zoomBy(1 / kZoomStep);
            return true;
        case SDLK_ESCAPE: {
            // Closing goes through the event queue: this handler lets SDL_QUIT pass, and the
            // window then ends its loop as it does for its close button.
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return true;
        }
        default:
            return false;
    }
}

/// The window's application: the viewer (made before the window, so a file that cannot be used opens no
/// window) shown in a window of the canvas size.
class ViewerApp : public Application {
public:
    explicit ViewerApp(SkeletonViewer* viewer, const ViewerOptions& o) : viewer_(viewer), options_(o) {}
    bool applicationDidFinishLaunching() override {
        window_ = SdlWindow::create("tamiro view " + std::filesystem::path(options_.json).filename().string(),
                                    options_.width, options_.height);
        if (!window_) return false;
        Director* director = Director::getInstance();
        director->setRenderView(window_);
        // From here update() fits the canvas to the window's real size, which may differ from the
        // size asked for.
        viewer_->setFollowsFrame(true);
        viewer_->setOverlayVisible(true);
        // Dark grey unless asked: the black parts of a picture stay visible on it.
        viewer_->setBackdrop(options_.backgroundGiven ? options_.background
                                                      : Color4F{0.25f, 0.25f, 0.25f, 1});
        // With nothing chosen the index is -1, and a step forward starts the first animation. A
        // chosen one was posed unlooped by makeViewer(), so it is started again here as a loop.
        if (options_.animation.empty())
            viewer_->stepAnimation(+1);
        else
            viewer_->showAnimation(options_.animation, true, options_.at);
        // Needs the zoom that makeViewer() set, because the pan is measured in canvas units. Being
        // relative to the canvas centre, it still holds after a resize.
        viewer_->centreSetupPose();
        Scene* scene = Scene::create();
        scene->addChild(viewer_.get());
        director->runWithScene(scene);
        SkeletonViewer* viewer = viewer_.get();
        // The hook holds a plain pointer; viewer_ keeps the node alive, and run() clears the hook
        // after the loop.
        window_->setEventHook([viewer](const SDL_Event& e) { return handleWindowEvent(*viewer, e); });
        return true;
    }
    int run() {
        if (!applicationDidFinishLaunching()) return 1;
        const int status = window_->runLoop(*this);
        window_->setEventHook(nullptr);
        return status;
    }

private:
    RefPtr<SkeletonViewer> viewer_;
    ViewerOptions options_;
    SdlWindow* window_ = nullptr;
};

int runWindow(const ViewerOptions& o) {
    std::string why;
    RefPtr<SkeletonViewer> viewer = makeViewer(o, why);
    if (!viewer) {
        log("tamiro: view: %s", why.c_str());
        return 2;
    }
    ViewerApp app(viewer.get(), o);
    return app.run();
}

}  // namespace

// Returns the exit status, 2 for arguments that do not pass, before anything is loaded or opened.
int runSkeletonViewer(const ViewerArgs& args, bool headless) {
    ViewerOptions options;
    std::string why;
    if (!readOptions(args, options, why)) {
        log("tamiro: view: %s", why.c_str());
        return 2;
    }
    return headless ? runHeadless(options) : runWindow(options);
}

// --- the viewer node -----------------------------------------------------------------------

SkeletonViewer* SkeletonViewer::create(SkeletonAnimation* skeleton) {
    return createAutoreleased<SkeletonViewer>(skeleton);
}

bool SkeletonViewer::init(SkeletonAnimation* skeleton) {
    if (!skeleton || !Layer::init()) return false;
    skeleton_ = skeleton;
    // Pan and zoom move the viewer's camera, not the skeleton through a world: no swing from them.
    skeleton->setMovesPhysics(false);
    addChild(skeleton);
    const spine::SkeletonData& data = skeleton->getSkeleton().getData();
    for (const auto& a : data.getAnimations()) animations_.push_back(a->getName());
    for (const auto& s : data.getSkins()) skins_.push_back(s->getName());
    // Starts on the skin in use or, with none set, on the file's default skin, so the first step
    // goes to its neighbour. A name missing from the list leaves -1.
    if (const spine::Skin* active = skeleton->getSkeleton().getSkin()) {
        auto it = std::find(skins_.begin(), skins_.end(), active->getName());
        skin_ = it == skins_.end() ? -1 : int(it - skins_.begin());
    } else if (const spine::Skin* fallback = data.getDefaultSkin()) {
        auto it = std::find(skins_.begin(), skins_.end(), fallback->getName());
        skin_ = it == skins_.end() ? -1 : int(it - skins_.begin());
    }
    // No labels or backdrop exist yet, so this call only places the skeleton.
    layout();
    return true;
}

bool SkeletonViewer::showSkin(const std::string& name) {
    // An unknown name returns before the slots or the index are touched.
    if (!skeleton_->setSkin(name)) return false;
    // A skin's own setup attachments, not the names the last one showed.
    skeleton_->setSlotsToSetupPose();
    // Whatever is playing poses the slots again at once (a paused viewer too).
    if (animation_ >= 0) skeleton_->getState().apply(skeleton_->getSkeleton());
    auto it = std::find(skins_.begin(), skins_.end(), name);
    skin_ = it == skins_.end() ? -1 : int(it - skins_.begin());
    refreshText();
    return true;
}

bool SkeletonViewer::showAnimation(const std::string& name, bool loop, float at) {
    auto it = std::find(animations_.begin(), animations_.end(), name);
    // Looked up before the reset, so an unknown name leaves the current pose alone.
    if (it == animations_.end()) return false;
    // From the setup pose: what the last animation keyed and this one does not goes back.
    skeleton_->setToSetupPose();
    if (!skeleton_->setAnimation(0, name, loop)) return false;
    animation_ = int(it - animations_.begin());
    spine::AnimationState& state = skeleton_->getState();
    float stepped = at;
    if (at > kMaxStepped) {
        stepped = kMaxStepped;
        log("tamiro: view: %g s is long to step through: the animation jumps to %g s and steps the last %g s",
            double(at), double(at - kMaxStepped), double(kMaxStepped));
        // For at = 1000 the track jumps to 700 s and the remaining 300 s are stepped as 18000
        // frames.
        state.update(at - kMaxStepped);
    }
    // Posed where the stepping starts, the physics bones at rest there.
    state.apply(skeleton_->getSkeleton());
    skeleton_->getSkeleton().updateWorldTransform();
    const float timeScale = skeleton_->getTimeScale();  // a paused viewer steps too
    // Pausing works by a time scale of 0, under which these updates would not advance. The old
    // scale is put back afterwards, so a paused viewer shows the new animation and stays paused.
    skeleton_->setTimeScale(1);
    // Whole frames first, then the remainder: 0.11 s gives 6 frames, which make 0.1 s, and a last
    // step of about 0.01 s.
    const int frames = int(stepped * kStepRate);
    for (int i = 0; i < frames; ++i) skeleton_->update(1 / kStepRate);
    if (const float rest = stepped - float(frames) / kStepRate; rest > 0) skeleton_->update(rest);
    skeleton_->setTimeScale(timeScale);
    refreshText();
    return true;
}

void SkeletonViewer::stepAnimation(int delta) {
    if (animations_.empty()) return;
    const int n = int(animations_.size());
    // Adding n before the second remainder wraps negative values: with 3 animations, going back
    // from 0 gives (-1 + 3) % 3 = 2. From the setup pose, forward starts at the first and back at
    // the last.
    const int next = animation_ < 0 ? (delta > 0 ? 0 : n - 1) : ((animation_ + delta) % n + n) % n;
    showAnimation(animations_[size_t(next)], true);
}

void SkeletonViewer::stepSkin(int delta) {
    if (skins_.empty()) return;
    const int n = int(skins_.size());
    // With no skin listed as current, either direction starts at the first one.
    const int next = skin_ < 0 ? 0 : ((skin_ + delta) % n + n) % n;
    showSkin(skins_[size_t(next)]);
}

void SkeletonViewer::togglePause() {
    paused_ = !paused_;
    // A time scale of 0 freezes the time but leaves the animation set, so resuming carries on from
    // the same place.
    skeleton_->setTimeScale(paused_ ? 0 : 1);
    refreshText();
}

void SkeletonViewer::setZoom(float zoom) {
    const float before = zoom_;
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The point of the skeleton at the canvas centre stays there.
    pan_ = pan_ * (zoom_ / before);
    layout();
    refreshText();
}

void SkeletonViewer::setPan(const Vec2& pan) {
    pan_ = pan;
    layout();
}

void SkeletonViewer::centreSetupPose() {
    // The node's content is the setup pose's bounds, its anchor on the skeleton's origin.
    const Size& size = skeleton_->getContentSize();
    const Vec2 anchor = skeleton_->getAnchorPoint();
    // The vector from the anchor to the middle of the bounds. For a size of 200x400 with the
    // anchor at (0.5, 0) it is (0, 200); at zoom 0.5 the pan becomes (0, -100), which lowers the
    // origin so that the middle lands on the canvas centre.
    const Vec2 middle{(0.5f - anchor.x) * size.width, (0.5f - anchor.y) * size.height};
    setPan(Vec2{-middle.x * zoom_, -middle.y * zoom_});
}

// Places everything from the canvas size, zoom_ and pan_. Anything that changes one of them, or
// the height of a label, has to call it again.
void SkeletonViewer::layout() {
    const Size& canvas = getContentSize();
    skeleton_->setScale(zoom_);
    skeleton_->setPosition(canvas.width / 2 + pan_.x, canvas.height / 2 + pan_.y);
    if (backdrop_) backdrop_->setContentSize(canvas);
    // The four labels are made together, so status_ stands for them all.
    if (!status_) return;
    // A canvas of 1024 leaves 1000 for text. The floor of 1 keeps the width positive on a canvas
    // narrower than both margins.
    const float wrap = std::max(1.f, canvas.width - 2 * kMargin);
    status_->setMaxLineWidth(wrap);
    skipped_->setMaxLineWidth(wrap);
    keys_->setMaxLineWidth(wrap);
    status_->setPosition(kMargin, canvas.height - kMargin);
    // The widths were set first because wrapping decides the heights. Each label hangs below the
    // one above, so a status that wraps onto two lines pushes the others down.
    time_->setPosition(kMargin, canvas.height - kMargin - status_->getContentSize().height);
    skipped_->setPosition(kMargin, time_->getPositionY() - time_->getContentSize().height);
    keys_->setPosition(kMargin, kMargin);
}

void SkeletonViewer::setBackdrop(const Color4F& color) {
    // Rounds to the nearest byte after clamping: 0.25 gives 63.75 and so 64.
    const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    if (!backdrop_) {
        backdrop_ = LayerColor::create(Color4B{0, 0, 0, 0});
        // The negative order draws it behind the skeleton. It is made once and only recoloured by
        // later calls, and layout() below gives a new one its size.
        addChild(backdrop_, -1);
    }
    backdrop_->setColor(Color3B{byte(color.r), byte(color.g), byte(color.b)});
    backdrop_->setOpacity(byte(color.a));
    layout();
}

void SkeletonViewer::setOverlayVisible(bool visible) {
    // The labels are made the first time they are shown; the headless path never asks for them, so
    // its pictures carry no text.
    if (visible && !status_) addOverlay();
    for (Label* l : {status_, time_, skipped_, keys_})
        if (l) l->setVisible(visible);
}

void SkeletonViewer::addOverlay() {
    auto label = [this](const Color4B& color, const Vec2& anchor) {
        Label* l = Label::createWithTTF(TTFConfig{kFont, kFontSize, 0}, "");
        l->setTextColor(color);
        l->enableOutline(Color4B{0, 0, 0, 255}, 2);
        l->setAnchorPoint(anchor);
        addChild(l, 1);
        return l;
    };
    // An anchor of (0, 1) puts a label's position at its top left corner, as the downward stacking
    // in layout() needs; the key help is anchored at its bottom left.
    status_ = label(Color4B{255, 255, 255, 255}, {0, 1});
    time_ = label(Color4B{255, 255, 255, 255}, {0, 1});
    skipped_ = label(Color4B{255, 170, 60, 255}, {0, 1});
    keys_ = label(Color4B{200, 200, 200, 255}, {0, 0});
    keys_->setString(
        "Left/Right animation    Up/Down skin    Space pause    +/- zoom    drag to pan    Esc close");
    // The list belongs to the loaded file and does not change, so this text is set once and
    // refreshText() leaves it out.
    const std::vector<std::string>& skipped = skeleton_->getSkeleton().getData().getSkipped();
    skipped_->setString(skipped.empty() ? "" : "not used by the runtime: " + nameList(skipped));
    refreshText();
}

std::string SkeletonViewer::timeText() const {
    const spine::TrackEntry* entry = skeleton_->getCurrent(0);
    // With no animation on the track, as in the setup pose, the line is empty.
    if (!entry) return "";
    char text[96];
    std::snprintf(text, sizeof text, "%.2f / %.2f s%s", entry->getAnimationTime(),
                  entry->getAnimation()->getDuration(), paused_ ? "   paused" : "");
    return text;
}

void SkeletonViewer::refreshText() {
    // Skin, animation and zoom changes call this whether or not the overlay exists.
    if (!status_) return;
    char text[512];
    const std::string animation = animation_ < 0 ? "(setup pose)" : animations_[size_t(animation_)];
    const std::string skin = skin_ < 0 ? "(none)" : skins_[size_t(skin_)];
    // Indices count from 0 and the display from 1, so -1 reads as "0 of n". The zoom is rounded to
    // a tenth of a percent: 1/64 shows as 1.6%. A text too long for the buffer is cut.
    std::snprintf(text, sizeof text, "animation %s  (%d of %zu)    skin %s  (%d of %zu)    zoom %g%%",
                  animation.c_str(), animation_ + 1, animations_.size(), skin.c_str(), skin_ + 1,
                  skins_.size(), std::round(zoom_ * 1000) / 10);
    status_->setString(text);
    time_->setString(timeText());
    layout();
}

void SkeletonViewer::onEnter() {
    Layer::onEnter();
    scheduleUpdate();
    auto* drag = EventListenerTouchOneByOne::create();
    // Only touch 0 pans, which is the mouse or the first finger; a second finger would otherwise
    // add its own movement to the pan.
    drag->onTouchBegan = [](Touch* t, Event*) { return t->getId() == 0; };
    drag->onTouchMoved = [this](Touch* t, Event*) { setPan(pan_ + t->getDelta()); };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(drag, this);
}

void SkeletonViewer::update(float) {
    if (followsFrame_) {
        // A resized window: the canvas is the window, one canvas pixel per window pixel.
        const Size frame = Director::getInstance()->getFrameSize();
        // An empty frame is skipped, so the canvas keeps its last usable size, and an unchanged
        // one costs no new layout.
        if (frame.width > 0 && frame.height > 0 && !(frame == getContentSize())) {
            Director::getInstance()->setDesignResolutionSize(frame.width, frame.height);
            setContentSize(frame);
            layout();
        }
    }
    // Only the time changes from frame to frame; the label draws its text again only when it differs.
    if (time_ && !paused_) {
        const std::string text = timeText();
        if (text != time_->getString()) time_->setString(text);
    }
}
