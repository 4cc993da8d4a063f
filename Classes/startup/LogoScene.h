#pragma once
// The first screen: black while the host plays the splash video; when the host
// reports the video's end it moves on to the consent form (until accepted
// once) or straight to the main menu. It also resets the language to Korean
// at every launch.

#include "engine/scene/Scene.h"

class LogoScene : public engine::Layer {
public:
    /// A scene holding a new splash layer; null when the layer cannot be made.
    static engine::Scene* createScene();
    /// The splash layer.
    static LogoScene* create();
    bool init() override;
    const char* getTypeName() const override { return "LogoScene"; }
    ~LogoScene() override;

    /// The splash video ended: after 0.5 s, replace this screen with the next one.
    void videoPlayerCallback();

    /// The host's splash-finished entry, from any thread: runs videoPlayerCallback on the main thread
    /// on the splash layer that exists then (ignored when there is none).
    static void onHostSplashFinished();

private:
    void goNextScene();
    bool leaving_ = false;
};

/// The splash layer while it exists (null otherwise); the host's splash-finished call goes through it.
extern LogoScene* logoScene;
