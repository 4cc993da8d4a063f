#pragma once
// The application object: fixes the render context, the design resolution
// and the frame rate, creates the shared state and starts the splash screen;
// pauses and resumes everything when the app leaves and re-enters the screen.

#include "engine/platform/Application.h"

class AppShell : public engine::Application {
public:
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
