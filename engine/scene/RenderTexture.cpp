/*
 * Draws nodes into an offscreen texture by making it the renderer's target, and shows that texture
 * through a child sprite. begin() and end() share a depth count and a flag telling whether the
 * target was really pushed; beginWithClear() and renderNode() test that flag and draw nothing
 * without it. A listener that init() adds redraws the content through the owner's restorer.
 */
#include "engine/scene/RenderTexture.h"

#include "engine/base/Log.h"
#include "engine/render/ImageWriter.h"
#include "engine/render/Renderer.h"

namespace engine {

RenderTexture* RenderTexture::create(int width, int height) {
    return createAutoreleased<RenderTexture>(width, height);
}

bool RenderTexture::init(int width, int height) {
    if (width < 1 || height < 1) {
        log("RenderTexture: cannot make a %dx%d canvas", width, height);
        return false;
    }
    Node::init();
    texture_ = Texture2D::createRenderTarget(width, height);
    if (!texture_) return false;
    sprite_ = Sprite::createWithTexture(texture_.get());
    if (!sprite_) return false;
    setContentSize({float(width), float(height)});
    setAnchorPoint({0.5f, 0.5f});
    sprite_->setPosition(width / 2.f, height / 2.f);
    addChild(sprite_.get());
    // Added last, so texture_ is set whenever restoreContent() runs and a failed init() leaves the
    // id at 0. The callback holds a bare this, so the destructor must remove it.
    restoreListener_ = Renderer::addRestoreListener([this] { restoreContent(); });
    return true;
}

RenderTexture::~RenderTexture() {
    // A canvas dropped mid-drawing must not leave the renderer pointed at it.
    while (depth_ > 0) end();
    if (restoreListener_) Renderer::removeRestoreListener(restoreListener_);
}

void RenderTexture::setContentRestorer(std::function<void(RenderTexture* canvas)> restore) {
    restorer_ = std::move(restore);
}

void RenderTexture::restoreContent() {
    if (restorer_)
        restorer_(this);
    else
        log("RenderTexture: a %dx%d canvas lost what was drawn on it with the GL context",
            texture_->getPixelsWide(), texture_->getPixelsHigh());
}

void RenderTexture::begin() {
    if (depth_++ > 0) return;
    Renderer* r = Renderer::obtain();
    onTarget_ = r && r->pushTarget(texture_.get());
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    if (onTarget_) Renderer::getCurrent()->clearTarget({r, g, b, a});
}

void RenderTexture::end() {
    if (depth_ == 0) return;
    // Only the outermost end() pops the target: after two begin() calls, the first end() takes
    // depth_ from 2 to 1 and returns here.
    if (--depth_ > 0) return;
    if (onTarget_) {
        if (Renderer* r = Renderer::getCurrent()) r->popTarget();
    }
    onTarget_ = false;
}

void RenderTexture::clear(float r, float g, float b, float a) {
    // Inside an open begin() this takes depth_ from 1 to 2 and back, so the canvas stays the
    // target.
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::renderNode(Node* node) {
    if (!node || !onTarget_) return;
    // Identity replaces the parent's transform; the node's own position and scale still apply.
    if (Renderer* r = Renderer::getCurrent()) node->visit(*r, AffineTransform::identity());
}

void RenderTexture::setOpaque(bool opaque) {
    texture_->setKnownOpaque(opaque);
}

std::vector<uint8_t> RenderTexture::readPixels() const {
    Renderer* r = Renderer::getCurrent();
    if (!r) return {};
    return r->readTexturePixels(texture_.get());
}

bool RenderTexture::saveToFile(const std::string& path) const {
    const std::vector<uint8_t> pixels = readPixels();
    if (pixels.empty()) {
        log("RenderTexture: nothing to save to \"%s\" (no renderer or never drawn)", path.c_str());
        return false;
    }
    return writePng(path, texture_->getPixelsWide(), texture_->getPixelsHigh(), pixels.data(), true);
}

}  // namespace engine
