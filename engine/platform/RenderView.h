#pragma once
// The surface the director draws on: a desktop window, a phone's surface or
// an offscreen buffer. The host installs a factory so scene-level code can
// ask for a view without knowing which kind it gets.

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class RenderView : public Ref {
public:
    /// Makes a view through the host's factory (null when the host has none).
    static RenderView* createWithRect(const std::string& title, const Rect& rect);
    using Factory = std::function<RenderView*(const std::string& title, int width, int height)>;
    static void setFactory(Factory factory);

    /// Size of the drawing surface in pixels.
    virtual Size getFrameSize() const = 0;
    virtual void setFrameSize(float width, float height) = 0;
    virtual const std::string& getTitle() const = 0;
    /// Design resolution with the show-all policy (forwards to the director).
    void setDesignResolutionSize(float width, float height);
};

}  // namespace engine
