// What textures and caches keep: a picture read from a file or a label's
// text keeps no CPU copy once on the GPU and is made again from its source
// when wanted (a texture whose GL side went, a reader); pixels made in code,
// and textures told to, keep theirs; and after a change of scene the caches
// let go of what only the old scene used, keeping what the new one asked for.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/assets/Animation.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/ImageWriter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionFade.h"
#include "engine/tests/support/render_gl.h"
#include "support/sprites_fixture.h"

using namespace engine;
using rendertest::Picture;

namespace {

class TextureMemory : public rendertest::WithOffscreenGL<engine::testing::SpritesFixture> {
protected:
    void SetUp() override {
        rendertest::WithOffscreenGL<engine::testing::SpritesFixture>::SetUp();
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        rendertest::WithOffscreenGL<engine::testing::SpritesFixture>::TearDown();
        std::filesystem::remove_all(dir_);
    }

    /// A 32 x 32 PNG of its own (absolute path): opaque red with a transparent 8-pixel border.
    std::string writePicture(const std::string& name = "bordered.png") {
        const std::string path = (dir_ / name).string();
        std::vector<uint8_t> px(32 * 32 * 4, 0);
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 24; ++x) {
                uint8_t* p = &px[size_t(y * 32 + x) * 4];
                p[0] = 255, p[3] = 255;
            }
        EXPECT_TRUE(writePng(path, 32, 32, px.data(), false));
        return path;
    }

    /// Draws the texture once, as a sprite at (100, 100), and returns the pixel at its centre.
    Color4B drawn(Texture2D* texture) {
        RefPtr<Sprite> s = Sprite::createWithTexture(texture);
        s->setPosition(100, 100);
        return draw(s.get()).at(100, 100);
    }

    const std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("texture_memory_test_" + std::to_string(::getpid()));
};

TEST_F(TextureMemory, PicturesAndTextsKeepNoCpuCopyOnceUploadedAndAreMadeAgainWhenWanted) {
    RefPtr<Texture2D> picture = Texture2D::createFromFile(writePicture());
    ASSERT_TRUE(picture);
    const std::vector<uint8_t> decoded = picture->getPixels();  // decoded at its first use
    ASSERT_TRUE(picture->hasPixels());
    const size_t before = Texture2D::getCpuPixelBytes();
    EXPECT_TRUE(rendertest::near(drawn(picture.get()), {255, 0, 0, 255}));
    EXPECT_FALSE(picture->hasPixels());
    EXPECT_EQ(Texture2D::getCpuPixelBytes(), before - decoded.size());

    // A reader gets them from the file again, the same bytes.
    EXPECT_EQ(picture->getPixels(), decoded);
    EXPECT_TRUE(picture->hasPixels());

    // The GL side gone (a lost context): the next draw reads the file again and looks the same.
    picture->releasePixels();
    picture->glRelease(picture->glName);
    picture->glName = 0;
    EXPECT_TRUE(rendertest::near(drawn(picture.get()), {255, 0, 0, 255}));
    EXPECT_FALSE(picture->hasPixels());

    // A label renders its text again the same way.
    RefPtr<Label> label = Label::createWithTTF("Tamiro", "/usr/share/fonts/truetype/nanum/NanumSquareRoundR.ttf", 24);
    ASSERT_TRUE(label);
    label->setPosition(200, 200);
    const Picture first = draw(label.get());
    Texture2D* text = label->getTexture();
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->hasPixels());
    text->glRelease(text->glName);
    text->glName = 0;
    EXPECT_EQ(draw(label.get()).rgba, first.rgba);
    EXPECT_TRUE(logs.empty()) << allLogs();
}

TEST_F(TextureMemory, PixelsMadeInCodeAndTexturesToldToKeepThemStayOnTheCpu) {
    const uint8_t green[4 * 4 * 4] = {0, 255, 0, 255};
    RefPtr<Texture2D> made = Texture2D::createFromPixels(1, 1, green, true);
    RefPtr<Texture2D> kept = Texture2D::createFromFile(writePicture());
    kept->setKeepPixels(true);
    drawn(made.get());
    drawn(kept.get());
    EXPECT_TRUE(made->hasPixels()) << "nothing could make them again";
    EXPECT_TRUE(kept->hasPixels());
    kept->setKeepPixels(false);
    EXPECT_TRUE(kept->releasePixels());
    EXPECT_FALSE(kept->hasPixels());

    // Pixels given by hand are the caller's: the file is no longer their source.
    std::vector<uint8_t> blue(32 * 32 * 4);
    for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = 255, blue[i + 3] = 255;
    kept->updatePixels(blue.data());
    EXPECT_TRUE(rendertest::near(drawn(kept.get()), {0, 0, 255, 255}));
    EXPECT_TRUE(kept->hasPixels());
    EXPECT_FALSE(kept->canReloadPixels());
}

TEST_F(TextureMemory, APictureWhoseFileNoLongerHoldsItIsNotTakenBack) {
    const std::string path = writePicture();
    RefPtr<Texture2D> picture = Texture2D::createFromFile(path);
    drawn(picture.get());
    const uint8_t one[4] = {1, 2, 3, 255};
    ASSERT_TRUE(writePng(path, 1, 1, one, false));
    EXPECT_TRUE(picture->getPixels().empty());
    EXPECT_FALSE(picture->hasPixels());
    EXPECT_TRUE(picture->getPixels().empty());
    EXPECT_EQ(logsMentioning({"bordered.png", "size"}), 1) << "told once: " << allLogs();
}

/// A scene showing one sprite of an image file.
Scene* sceneShowing(const std::string& file) {
    Scene* scene = Scene::create();
    scene->addChild(Sprite::create(file));
    return scene;
}

TEST_F(TextureMemory, AfterASceneChangeTheCachesDropWhatOnlyTheOldSceneUsed) {
    auto& textures = TextureCache::getInstance();
    auto& frames = SpriteFrameCache::getInstance();
    auto& animations = AnimationCache::getInstance();
    Director* director = Director::getInstance();
    director->runWithScene(sceneShowing("sprites/sheet_f0.png"));
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sprites/sheet_f3.plist"));  // the old scene's sheet
    ASSERT_TRUE(textures.addImage("sprites/sheet.png"));                    // asked for, not shown
    animations.addAnimation(Animation::createWithSpriteFrames({frames.findSpriteFrame("hero.png")}, 0.1f, 1),
                            "old");
    director->step(1.f / 60);

    // Just before the next scene is built; it asks for the unshown picture again and shows its own.
    director->purgeCachedDataAfterSceneChange();
    ASSERT_TRUE(textures.addImage("sprites/sheet.png"));
    const std::string own = writePicture("own.png");
    director->replaceScene(TransitionFade::create(0.5f, sceneShowing(own)));
    for (int f = 0; f < 20; ++f) director->step(1.f / 60);
    EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded("sprites/sheet_f3.plist")) << "not while the fade runs";
    for (int f = 0; f < 30; ++f) director->step(1.f / 60);

    EXPECT_FALSE(textures.getTextureForKey("sprites/sheet_f0.png")) << "only the old scene showed it";
    EXPECT_TRUE(textures.getTextureForKey("sprites/sheet.png")) << "the new scene asked for it";
    EXPECT_TRUE(textures.getTextureForKey(own)) << "the new scene shows it";
    EXPECT_FALSE(frames.isSpriteFramesWithFileLoaded("sprites/sheet_f3.plist"));
    EXPECT_EQ(frames.findSpriteFrame("hero.png"), nullptr);
    EXPECT_EQ(animations.getAnimationCount(), 0u);
}

TEST_F(TextureMemory, ACacheEntryInUseOrAskedForAgainStays) {
    auto& frames = SpriteFrameCache::getInstance();
    Director* director = Director::getInstance();
    director->runWithScene(Scene::create());
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sprites/sheet_f3.plist"));
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sprites/sheet_f0.plist"));
    RefPtr<SpriteFrame> held = frames.findSpriteFrame("rot.png");
    ASSERT_TRUE(held);
    director->purgeCachedDataAfterSceneChange();
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sprites/sheet_f0.plist"));
    director->replaceScene(Scene::create());
    director->step(1.f / 60);
    director->step(1.f / 60);
    EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded("sprites/sheet_f3.plist")) << "a frame of it is held";
    EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded("sprites/sheet_f0.plist")) << "asked for again";
    held = nullptr;
    director->purgeUnusedCachedData();
    EXPECT_FALSE(frames.isSpriteFramesWithFileLoaded("sprites/sheet_f3.plist"));
    EXPECT_FALSE(frames.isSpriteFramesWithFileLoaded("sprites/sheet_f0.plist"));
}

}  // namespace
