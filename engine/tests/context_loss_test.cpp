// A GL context lost and a new one made, as a phone does on every return from
// the background: the next frame looks exactly as the last one before the
// loss. Pictures that kept their pixels are uploaded from them without
// reading their asset again; pictures that let them go are decoded again
// from their asset, a label's text is drawn again, a canvas is redrawn by its
// owner. Whatever happens while there is no context draws nothing and breaks
// nothing.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetSource.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextRasterizer.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/tests/support/render_gl.h"

using namespace engine;
using rendertest::Picture;

namespace {

/// The test data as folders, counting what is read from them.
class CountingSource : public FolderSource {
public:
    using FolderSource::FolderSource;
    mutable std::map<std::string, int> reads;

protected:
    AssetData load(const std::string& name) const override {
        ++reads[name];
        return FolderSource::load(name);
    }
};

/// What a canvas's owner draws into it, again after a loss: a blue band over a red ground.
void paintCanvas(RenderTexture* canvas) {
    canvas->beginWithClear(1, 0, 0, 1);
    DrawNode* band = DrawNode::create();
    band->drawSolidRect({20, 20}, {180, 60}, Color4F{0, 0, 1, 1});
    canvas->renderNode(band);
    canvas->end();
}

class ContextLoss : public rendertest::GLTest {
protected:
    void SetUp() override {
        rendertest::GLTest::SetUp();
        if (IsSkipped()) return;
        saved_ = FileUtils::getInstance().getSearchRoots();
        source_ = std::make_shared<CountingSource>(
            std::vector<std::string>{TAMIRO_TEST_DATA_DIR, TAMIRO_ASSET_DIR});
        FileUtils::getInstance().setAssetSource(source_);
        TextureCache::getInstance().removeAllTextures();
        sink_ = addLogSink([this](const std::string& line) { logs_.push_back(line); });
        setLogToStderr(false);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            if (renderer().isContextLost()) gl().restoreContext();
            removeLogSink(sink_);
            setLogToStderr(true);
            TextureCache::getInstance().removeAllTextures();
            TextRasterizer::purgeFonts();
            FileUtils::getInstance().setSearchRoots(saved_);
        }
        rendertest::GLTest::TearDown();
    }
    /// A frame of scene, read back.
    Picture frame(Scene* scene) {
        gl().renderScene(scene);
        return {gl().getWidth(), gl().getHeight(), gl().readPixels()};
    }
    int logsWith(const std::string& piece) const {
        int n = 0;
        for (const std::string& l : logs_) n += l.find(piece) != std::string::npos;
        return n;
    }

    std::shared_ptr<CountingSource> source_;
    std::vector<std::string> saved_, logs_;
    int sink_ = 0;
};

TEST_F(ContextLoss, TheFrameAfterANewContextLooksAsTheLastOneBefore) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create({40, 160, 90, 255}));
    Sprite* kept = Sprite::create("sprites/sheet.png");
    kept->setPosition(200, 400);
    kept->getTexture()->setKeepPixels(true);  // as a reader of its pixels would ask
    scene->addChild(kept);
    Sprite* released = Sprite::create("spine/hero.png");
    released->setPosition(600, 300);
    scene->addChild(released);
    Label* label = Label::createWithTTF("타미로 Tamiro", "myfont.ttf", 40, Size{}, TextHAlignment::CENTER,
                                        TextVAlignment::CENTER);
    label->setPosition(512, 80);
    label->enableOutline({0, 0, 0, 255}, 3);
    scene->addChild(label);
    RenderTexture* canvas = RenderTexture::create(200, 80);
    canvas->setPosition(850, 500);
    scene->addChild(canvas);
    int redrawn = 0;
    canvas->setContentRestorer([&](RenderTexture* c) {
        ++redrawn;
        paintCanvas(c);
    });
    paintCanvas(canvas);

    frame(scene);
    // Once on the GPU, the picture and the label's text let their CPU copy go; the one kept keeps it.
    ASSERT_FALSE(released->getTexture()->hasPixels());
    ASSERT_FALSE(label->getTexture()->hasPixels());
    ASSERT_TRUE(kept->getTexture()->hasPixels());
    const Picture before = frame(scene);
    rendertest::savePicture(before, "context_loss_before");
    source_->reads.clear();

    gl().loseContext();
    EXPECT_TRUE(renderer().isContextLost());
    EXPECT_EQ(renderer().getTextureCount(), 5u);  // three pictures, the canvas and the renderer's white
    renderer().render(scene);                     // no context: nothing is drawn, nothing breaks
    ASSERT_TRUE(gl().restoreContext());
    EXPECT_FALSE(renderer().isContextLost());
    const Picture after = frame(scene);
    rendertest::savePicture(after, "context_loss_after");

    EXPECT_TRUE(before.rgba == after.rgba);
    EXPECT_EQ(redrawn, 1);
    // Only the picture that had let its pixels go was read again, once; the label's text was drawn again.
    EXPECT_EQ(source_->reads, (std::map<std::string, int>{{"spine/hero.png", 1}}));
    EXPECT_EQ(logsWith("2 textures from the pixels they kept, 2 made again from their source, 1 render targets, "
                       "0 lost"),
              1)
        << (logs_.empty() ? "" : logs_.back());
    // Everything is on the GPU of the new context again.
    EXPECT_EQ(renderer().getTextureCount(), 5u);
}

TEST_F(ContextLoss, WhatComesAndGoesWhileThereIsNoContextIsHandledAtTheNextFrame) {
    RefPtr<Scene> holder(Scene::create());
    Scene* scene = holder.get();
    RefPtr<Sprite> gone(Sprite::create("spine/hero.png"));
    scene->addChild(gone.get());
    RenderTexture* unowned = RenderTexture::create(64, 64);
    unowned->setPosition(100, 100);
    scene->addChild(unowned);
    unowned->clear(1, 1, 0, 1);
    frame(scene);

    gl().loseContext();
    // A picture on the GPU goes for good, a new one comes, a canvas is drawn into: none of it touches GL.
    gone->removeFromParent();
    gone = nullptr;
    TextureCache::getInstance().removeAllTextures();
    AutoreleasePool::current().drain();
    Sprite* fresh = Sprite::create("sprites/sheet.png");
    fresh->setPosition(512, 307);
    scene->addChild(fresh);
    unowned->clear(0, 1, 0, 1);
    ASSERT_TRUE(gl().restoreContext());

    const Picture p = frame(scene);
    // The new picture draws; the canvas nobody redraws comes back transparent, and says so.
    EXPECT_EQ(rendertest::str(p.at(500, 319)), "(255,0,0,255)");  // its red quarter
    EXPECT_EQ(rendertest::str(p.at(100, 100)), "(0,0,0,255)");
    EXPECT_EQ(logsWith("RenderTexture: a 64x64 canvas lost what was drawn on it"), 1);
    EXPECT_EQ(logsWith("cannot be made again"), 0);
}

TEST_F(ContextLoss, APictureThatCannotBeMadeAgainIsNamedAndTheRestComesBack) {
    Scene* scene = Scene::create();
    Sprite* picture = Sprite::create("sprites/sheet.png");
    picture->setPosition(512, 307);
    scene->addChild(picture);
    ASSERT_EQ(rendertest::str(frame(scene).at(500, 319)), "(255,0,0,255)");
    ASSERT_FALSE(picture->getTexture()->hasPixels());  // on the GPU only
    // The asset is gone when the pictures come back (a package replaced under the app).
    FileUtils::getInstance().setSearchRoots({TAMIRO_ASSET_DIR});
    gl().loseContext();
    ASSERT_TRUE(gl().restoreContext());
    EXPECT_EQ(logsWith("texture \"sprites/sheet.png\" cannot be made again after the context loss"), 1);
    const Picture p = frame(scene);
    EXPECT_EQ(rendertest::str(p.at(500, 319)), "(0,0,0,255)");  // drawn as nothing, not as garbage
    frame(scene);
    // The missing asset, the picture it leaves without pixels and the texture lost, once each: no more
    // tries at every frame.
    EXPECT_EQ(logsWith("sprites/sheet.png"), 3);
}

}  // namespace
