// Clipping nodes on the stencil buffer: a piece-shaped sprite mask with
// alpha threshold 0 shows the picture only inside the shape (the jigsaw
// piece arrangement), inverted masks show it only outside, nested masks
// intersect, neighbouring pieces in one frame do not disturb each other, a
// scroll view shows its content only inside the view, piece masks within (on
// whole pixels through the scissor alone), and no frame's masks, ended or left
// open, clip the frame after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/assets/SpriteFrame.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/tests/support/render_gl.h"
#include "engine/tests/support/render_pictures.h"
#include "engine/ui/ScrollView.h"

using namespace engine;
using rendertest::GLTest;
using rendertest::Picture;

namespace {

constexpr int kPiece = 100;
const Color4B kBackground{0, 0, 0, 255};

/// A piece as the jigsaw builds it: a clipping node of the piece's size anchored at its middle, the mask
/// sprite at its centre as stencil (threshold 0), and the picture inside, offset so the piece shows the part
/// of the picture under its home.
ClippingNode* makePiece(Texture2D* picture, Texture2D* mask, Vec2 home, Vec2 picturePos) {
    ClippingNode* clip = ClippingNode::create(Sprite::createWithTexture(mask));
    clip->setContentSize({float(kPiece), float(kPiece)});
    clip->setAnchorPoint({0.5f, 0.5f});
    clip->setPosition(home);
    clip->getStencil()->setPosition(kPiece / 2.f, kPiece / 2.f);
    clip->setAlphaThreshold(0);
    Sprite* inside = Sprite::createWithTexture(picture);
    inside->setPosition(kPiece / 2.f + picturePos.x - home.x, kPiece / 2.f + picturePos.y - home.y);
    clip->addChild(inside);
    return clip;
}

/// Whether a screen point lies inside the piece shape of a piece at home (mask rows top-first).
bool inPiece(int x, int y, Vec2 home) {
    const float lx = x + 0.5f - (home.x - kPiece / 2.f);
    const float ly = (home.y + kPiece / 2.f) - (y + 0.5f);  // from the mask's top row
    return lx >= 0 && lx < kPiece && ly >= 0 && ly < kPiece && rendertest::insidePieceShape(lx, ly, kPiece);
}

bool nearEdge(int x, int y, Vec2 home) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (inPiece(x + dx, y + dy, home) != inPiece(x, y, home)) return true;
    return false;
}

class ClippingTest : public GLTest {
protected:
    /// A scene drawn through the stencil, then again with sprite masks clipped in the shader, and the draw
    /// calls of each.
    struct BothWays {
        Picture stencil, masked;
        int stencilDraws = 0, maskedDraws = 0;
    };
    BothWays drawBothWays(Node* scene) {
        BothWays w;
        renderer().setMaskedContent(false);
        w.stencil = draw(scene);
        w.stencilDraws = renderer().getFrameStats().drawCalls;
        renderer().setMaskedContent(true);
        w.masked = draw(scene);
        w.maskedDraws = renderer().getFrameStats().drawCalls;
        return w;
    }
};

TEST_F(ClippingTest, PieceMaskShowsThePictureOnlyInsideTheShape) {
    Texture2D* picture = rendertest::gradientTexture(400, 300);
    const Vec2 picturePos{512, 307}, home{450, 330};
    Sprite* whole = Sprite::createWithTexture(picture);
    whole->setPosition(picturePos);
    const Picture reference = draw(whole);

    Scene* scene = Scene::create();
    scene->addChild(makePiece(picture, rendertest::pieceMaskTexture(kPiece), home, picturePos));
    const Picture p = draw(scene);
    rendertest::savePicture(p, "clipping_piece");

    int inside = 0;
    for (int y = int(home.y) - 60; y < int(home.y) + 60; ++y)
        for (int x = int(home.x) - 60; x < int(home.x) + 60; ++x) {
            if (nearEdge(x, y, home)) continue;
            if (inPiece(x, y, home)) {
                ++inside;
                ASSERT_TRUE(rendertest::near(p.at(x, y), reference.at(x, y), 1))
                    << x << "," << y << " " << rendertest::str(p.at(x, y)) << " vs "
                    << rendertest::str(reference.at(x, y));
            } else {
                ASSERT_EQ(rendertest::str(p.at(x, y)), rendertest::str(kBackground)) << x << "," << y;
            }
        }
    EXPECT_GT(inside, 3000);
}

TEST_F(ClippingTest, NinePiecesInOneFrameEachKeepTheirOwnShape) {
    Texture2D* picture = rendertest::gradientTexture(400, 300);
    Texture2D* mask = rendertest::pieceMaskTexture(kPiece);
    const Vec2 picturePos{512, 307};
    Sprite* whole = Sprite::createWithTexture(picture);
    whole->setPosition(picturePos);
    const Picture reference = draw(whole);

    Scene* scene = Scene::create();
    std::vector<Vec2> homes;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            homes.push_back({392.f + col * 80, 207.f + row * 80});  // boxes overlap
    for (Vec2 h : homes) scene->addChild(makePiece(picture, mask, h, picturePos));
    const Picture p = draw(scene);
    rendertest::savePicture(p, "clipping_nine_pieces");

    for (int y = 150; y < 460; y += 2)
        for (int x = 330; x < 700; x += 2) {
            bool in = false, edge = false;
            for (Vec2 h : homes) in |= inPiece(x, y, h), edge |= nearEdge(x, y, h);
            if (edge) continue;
            const Color4B expected = in ? reference.at(x, y) : kBackground;
            ASSERT_TRUE(rendertest::near(p.at(x, y), expected, 1)) << x << "," << y;
        }
}

TEST_F(ClippingTest, InvertedThresholdAndNestingCases) {
    // A 200 x 200 red layer clipped by a centred 100 x 100 square (a solid draw node) at (300, 300).
    struct Case {
        const char* name;
        bool inverted;
        bool nestedInLeftHalf;  // an outer clip that keeps only x < 300
        Color4B atCenter, atOutside, atRightInside;
    } cases[] = {
        {"plain", false, false, {255, 0, 0, 255}, kBackground, {255, 0, 0, 255}},
        {"inverted", true, false, kBackground, {255, 0, 0, 255}, kBackground},
        {"nested", false, true, {255, 0, 0, 255}, kBackground, kBackground},
    };
    for (const Case& c : cases) {
        DrawNode* square = DrawNode::create();
        square->drawSolidRect({250, 250}, {350, 350}, Color4F{1, 1, 1, 1});
        ClippingNode* clip = ClippingNode::create(square);
        clip->setInverted(c.inverted);
        LayerColor* red = LayerColor::create({255, 0, 0, 255}, 200, 200);
        red->setPosition(200, 200);
        clip->addChild(red);
        Scene* scene = Scene::create();
        if (c.nestedInLeftHalf) {
            DrawNode* left = DrawNode::create();
            left->drawSolidRect({0, 0}, {300.5f, 614}, Color4F{1, 1, 1, 1});
            ClippingNode* outer = ClippingNode::create(left);
            outer->addChild(clip);
            scene->addChild(outer);
        } else {
            scene->addChild(clip);
        }
        const Picture p = draw(scene);
        EXPECT_TRUE(rendertest::near(p.at(280, 300), c.atCenter))
            << c.name << " " << rendertest::str(p.at(280, 300));
        EXPECT_TRUE(rendertest::near(p.at(220, 220), c.atOutside))
            << c.name << " " << rendertest::str(p.at(220, 220));
        EXPECT_TRUE(rendertest::near(p.at(330, 300), c.atRightInside)) << c.name;
        EXPECT_TRUE(rendertest::near(p.at(100, 100), kBackground)) << c.name;
    }
}

TEST_F(ClippingTest, ThresholdOneUsesTheStencilsWholeQuad) {
    ClippingNode* clip =
        ClippingNode::create(Sprite::createWithTexture(rendertest::pieceMaskTexture(kPiece)));
    clip->getStencil()->setPosition(300, 300);  // box 250..350
    LayerColor* red = LayerColor::create({255, 0, 0, 255}, 400, 400);
    clip->addChild(red);
    const Picture p = draw(clip);
    // (255, 345) is a transparent corner of the mask, yet inside its quad.
    EXPECT_TRUE(rendertest::near(p.at(255, 345), {255, 0, 0, 255}));
    EXPECT_TRUE(rendertest::near(p.at(245, 300), kBackground));
    clip->setAlphaThreshold(0.05f);
    EXPECT_TRUE(rendertest::near(draw(clip).at(255, 345), kBackground));
}

TEST_F(ClippingTest, WithoutStencilChildrenDrawUnclipped) {
    ClippingNode* clip = ClippingNode::create();
    clip->addChild(LayerColor::create({0, 255, 0, 255}, 100, 100));
    EXPECT_TRUE(rendertest::near(draw(clip).at(50, 50), {0, 255, 0, 255}));
}

// A scroll view clips its content to the view's rectangle;
// a clipping node inside it still cuts its own shape, and both levels end with the view.
TEST_F(ClippingTest, ScrollViewShowsItsContentOnlyInsideTheView) {
    Scene* scene = Scene::create();
    ScrollView* view = ScrollView::create({200, 150});
    view->setPosition(300, 200);  // covers x 300..500, y 200..350
    view->setContainerSize({200, 600});
    view->setContentOffset({0, -100});
    LayerColor* tall = LayerColor::create({0, 0, 255, 255}, 200, 600);
    view->getContainer()->addChild(tall);
    ClippingNode* piece =
        ClippingNode::create(Sprite::createWithTexture(rendertest::pieceMaskTexture(kPiece)));
    piece->getStencil()->setPosition(100, 175);  // container point (100, 175): screen (400, 275)
    piece->setAlphaThreshold(0);
    LayerColor* red = LayerColor::create({255, 0, 0, 255}, 200, 600);
    piece->addChild(red);
    view->getContainer()->addChild(piece);
    scene->addChild(view);
    LayerColor* after = LayerColor::create({0, 255, 0, 255}, 50, 50);  // drawn after the view, unclipped
    after->setPosition(600, 500);
    scene->addChild(after);

    const Picture p = draw(scene);
    rendertest::savePicture(p, "clipping_scroll_view");
    const Color4B blue{0, 0, 255, 255}, red4{255, 0, 0, 255};
    EXPECT_TRUE(rendertest::near(p.at(310, 210), blue));
    EXPECT_TRUE(rendertest::near(p.at(400, 275), red4));         // the piece's middle
    EXPECT_TRUE(rendertest::near(p.at(305, 340), blue));         // in the view, beside the piece
    EXPECT_TRUE(rendertest::near(p.at(400, 360), kBackground));  // content above the view is cut
    EXPECT_TRUE(rendertest::near(p.at(400, 190), kBackground));  // and below it
    EXPECT_TRUE(rendertest::near(p.at(620, 520), {0, 255, 0, 255}));

    view->setClippingToBounds(false);
    EXPECT_TRUE(rendertest::near(draw(scene).at(400, 360), blue));
}

// On whole pixels a scroll view clips with the scissor alone: the picture a rectangular stencil mask gives,
// a piece's mask inside it still cutting its shape, with no mask of the view drawn (fewer pixels and draw
// calls); half a pixel off it masks as before.
TEST_F(ClippingTest, AScrollViewOnWholePixelsClipsWithoutAMask) {
    const auto content = [](Node* parent) {
        parent->addChild(LayerColor::create({0, 0, 255, 255}, 200, 600));
        ClippingNode* piece =
            ClippingNode::create(Sprite::createWithTexture(rendertest::pieceMaskTexture(kPiece)));
        piece->getStencil()->setPosition(100, 175);
        piece->setAlphaThreshold(0);
        piece->addChild(LayerColor::create({255, 0, 0, 255}, 200, 600));
        parent->addChild(piece);
    };
    const struct Case {
        const char* name;
        Vec2 at;
        bool masked;
    } cases[] = {{"on whole pixels", {300, 200}, false}, {"half a pixel off", {300.5f, 200.5f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer().setCountCoverage(true);
        ScrollView* view = ScrollView::create({200, 150});
        view->setPosition(c.at);
        view->setContainerSize({200, 600});
        view->setContentOffset({0, -100});
        content(view->getContainer());
        const Picture viewed = draw(view);
        const Renderer::Stats viewedStats = renderer().getFrameStats();
        // The same content under a clipping node whose mask is the view's rectangle.
        DrawNode* rect = DrawNode::create();
        rect->drawSolidRect(c.at, c.at + Vec2{200, 150}, Color4F{1, 1, 1, 1});
        ClippingNode* clip = ClippingNode::create(rect);
        Node* container = Node::create();
        container->setPosition(c.at + Vec2{0, -100});
        content(container);
        clip->addChild(container);
        const Picture masked = draw(clip);
        const Renderer::Stats maskedStats = renderer().getFrameStats();
        renderer().setCountCoverage(false);
        EXPECT_TRUE(viewed.rgba == masked.rgba);
        const double mask = 200.0 * 150 / (1024 * 614);
        EXPECT_NEAR(viewedStats.screenfuls, maskedStats.screenfuls - (c.masked ? 0 : mask), 1e-3);
        EXPECT_EQ(viewedStats.drawCalls, maskedStats.drawCalls - (c.masked ? 0 : 1));
    }
}

/// A node that starts a clipping level with a square mask at its place and leaves it as told: ended, with
/// its content unclipped afterwards, or open at the end of the frame (its mask, or its level).
class ClipLeftAs : public Node {
public:
    enum Ends { ENDED, MASK_OPEN, LEVEL_OPEN };
    static ClipLeftAs* create(Ends ends) {
        auto* n = createAutoreleased<ClipLeftAs>();
        n->ends_ = ends;
        return n;
    }
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override {
        const AffineTransform world = parentToWorld * getNodeToParentTransform();
        if (!renderer.beginClip(false, 1)) return;
        drawColorRect(renderer, world, {0, 0, 100, 100}, {255, 255, 255, 255},
                      BlendFunc::alphaPremultiplied());
        if (ends_ == MASK_OPEN) return;
        renderer.endClipMask();
        drawColorRect(renderer, world, {0, 0, 100, 100}, {0, 255, 0, 255}, BlendFunc::alphaPremultiplied());
        if (ends_ == ENDED) renderer.endClip();
    }

private:
    Ends ends_ = ENDED;
};

// The stencil is cleared only when a frame may have left bits in it: whatever the frame before did with its
// clipping levels, an inverted mask in the next frame shows its content everywhere but inside the mask.
TEST_F(ClippingTest, AFramesMasksDoNotClipTheNextFrame) {
    struct Case {
        const char* name;
        ClipLeftAs::Ends ends;
    } cases[] = {{"ended", ClipLeftAs::ENDED},
                 {"mask left open", ClipLeftAs::MASK_OPEN},
                 {"level left open", ClipLeftAs::LEVEL_OPEN}};
    for (const Case& c : cases) {
        Scene* first = Scene::create();
        ClipLeftAs* earlier = ClipLeftAs::create(c.ends);
        earlier->setPosition(100, 100);  // covers 100..200
        first->addChild(earlier);
        draw(first);
        DrawNode* square = DrawNode::create();
        square->drawSolidRect({600, 300}, {700, 400}, Color4F{1, 1, 1, 1});
        ClippingNode* clip = ClippingNode::create(square);
        clip->setInverted(true);
        clip->addChild(LayerColor::create({255, 0, 0, 255}, 1024, 614));
        const Picture p = draw(clip);
        EXPECT_TRUE(rendertest::near(p.at(150, 150), {255, 0, 0, 255}))
            << c.name << ": the earlier mask's place " << rendertest::str(p.at(150, 150));
        EXPECT_TRUE(rendertest::near(p.at(50, 50), {255, 0, 0, 255})) << c.name;
        EXPECT_TRUE(rendertest::near(p.at(650, 350), kBackground)) << c.name << ": inside this frame's mask";
    }
}

}  // namespace

// A clipping node whose stencil is one sprite, over sprites alone, clips in the sprites' own shader: the
// same pixels as the stencil, whatever the transforms and however the mask's frame lies on its sheet, in
// fewer draw calls; any other clipping node still takes the stencil.
namespace {

/// A sheet whose alpha rises and falls in bands (zero in places), mask frames cut from it with pixels of
/// the sheet beside them that must not leak in, and a face frame beside the masks.
Texture2D* maskSheet() {
    return rendertest::makeTexture(256, 256, [](int x, int y) {
        const float wave = std::sin(x * 0.15f) * std::cos(y * 0.11f);
        const auto a = uint8_t(std::clamp(300.f * wave, 0.f, 255.f));
        return Color4B{a, a, a, a};
    });
}

struct MaskedCase {
    const char* name;
    bool rotatedFrame;  // stored turned on the sheet
    bool trimmed;       // the frame's picture is a trimmed part of a bigger original
    float clipRotation, clipScale, maskRotation, maskScale;
    uint8_t maskOpacity;
    float threshold;
};

/// Six pieces in a row, each a clipping node at the given rotation and scale with the whole picture inside
/// (far bigger than its mask), and an upright face from the sheet above each.
Scene* maskedRow(Texture2D* sheet, Texture2D* picture, const MaskedCase& c) {
    Scene* scene = Scene::create();
    for (int i = 0; i < 6; ++i) {
        SpriteFrame* frame =
            c.trimmed ? SpriteFrame::create(sheet, {20, 30, 70, 60}, c.rotatedFrame, {6, -4}, {90, 80})
                      : SpriteFrame::create(sheet, {20, 30, 70, 60}, c.rotatedFrame, {0, 0}, {70, 60});
        Sprite* mask = Sprite::createWithSpriteFrame(frame);
        mask->setPosition(50, 50);
        mask->setRotation(c.maskRotation);
        mask->setScale(c.maskScale);
        mask->setOpacity(c.maskOpacity);
        ClippingNode* clip = ClippingNode::create(mask);
        clip->setContentSize({100, 100});
        clip->setAnchorPoint({0.5f, 0.5f});
        const Vec2 home{140.f + i * 150, 300.f + (i % 2) * 40};
        clip->setPosition(home);
        clip->setRotation(c.clipRotation);
        clip->setScale(c.clipScale);
        clip->setAlphaThreshold(c.threshold);
        Sprite* inside = Sprite::createWithTexture(picture);
        inside->setPosition(Vec2{512, 307} - home + Vec2{50, 50});
        clip->addChild(inside);
        scene->addChild(clip);
        Sprite* face = Sprite::createWithSpriteFrame(SpriteFrame::create(sheet, {150, 150, 40, 30}));
        face->setPosition(home + Vec2{0, 90});
        scene->addChild(face);
    }
    return scene;
}

/// Pixels of a and b more than two levels apart.
int pixelsApart(const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += !rendertest::near(a.at(x, y), b.at(x, y), 2);
    return n;
}

}  // namespace

TEST_F(ClippingTest, ASpriteMaskClipsInTheShaderLikeTheStencilInFewerDraws) {
    Texture2D* sheet = maskSheet();
    Texture2D* picture = rendertest::gradientTexture(1024, 614);
    const MaskedCase cases[] = {
        {"upright frame, clip turned and scaled", false, false, 30, 1.3f, 0, 1, 255, 0},
        {"turned frame, mask turned and scaled", true, false, 0, 1, -20, 1.2f, 255, 0},
        {"trimmed turned frame, both turned", true, true, 15, 0.9f, 40, 1.1f, 255, 0},
        {"trimmed upright frame, faded mask, threshold", false, true, -10, 1, 0, 0.8f, 160, 0.3f},
    };
    for (const MaskedCase& c : cases) {
        const auto [stencil, masked, stencilDraws, maskedDraws] = drawBothWays(maskedRow(sheet, picture, c));
        rendertest::savePicture(masked, std::string("clipping_masked_") + c.name);
        // The pieces show a good part of the picture. Where the mask's alpha rises from zero, a fragment
        // right at the rise may go either way (the two paths' mask coordinates differ in their last bits):
        // a few such pixels, nothing more.
        const int shown = 1024 * 614 - rendertest::countNear(stencil, {0, 0, 1024, 614}, kBackground, 0);
        EXPECT_GT(shown, 6 * 800) << c.name;
        EXPECT_LE(pixelsApart(stencil, masked), shown / 200) << c.name;
        EXPECT_EQ(stencilDraws, 18) << c.name;  // mask, content and face of each piece
        EXPECT_EQ(maskedDraws, 2) << c.name;    // the pieces' content, then the faces
    }
}

TEST_F(ClippingTest, OtherClippingNodesStillTakeTheStencil) {
    Texture2D* sheet = maskSheet();
    Texture2D* picture = rendertest::gradientTexture(1024, 614);
    const MaskedCase plain{"plain", false, false, 0, 1, 0, 1, 255, 0};
    const auto nested = [&](Scene* scene) {
        // A clipping node inside the first piece's content.
        ClippingNode* piece = static_cast<ClippingNode*>(scene->getChildren()[0]);
        ClippingNode* inner = ClippingNode::create(Sprite::createWithTexture(rendertest::pieceMaskTexture(kPiece)));
        inner->getStencil()->setPosition(50, 50);
        inner->setAlphaThreshold(0);
        inner->addChild(Sprite::createWithTexture(picture));
        piece->addChild(inner);
    };
    const auto inverted = [](Scene* scene) {
        for (Node* n : scene->getChildren())
            if (auto* clip = dynamic_cast<ClippingNode*>(n)) clip->setInverted(true);
    };
    const struct {
        const char* name;
        std::function<void(Scene*)> change;
        int stencilPieces;  // pieces that must still draw their mask, content and face apart
    } cases[] = {{"nested clip", nested, 1}, {"inverted", inverted, 6}};
    for (const auto& c : cases) {
        Scene* scene = maskedRow(sheet, picture, plain);
        c.change(scene);
        const auto [stencil, masked, stencilDraws, maskedDraws] = drawBothWays(scene);
        EXPECT_EQ(pixelsApart(stencil, masked), 0) << c.name;
        EXPECT_GE(maskedDraws, c.stencilPieces * 3) << c.name;
        if (c.stencilPieces == 6) {
            EXPECT_EQ(maskedDraws, stencilDraws) << c.name;
        }
    }
}
