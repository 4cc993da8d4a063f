// The drag activities drawn on offscreen GL with the generated pictures. A
// board piece must show exactly the picture's pixels inside its mask at its
// home and nothing outside it, and the nine together must show the whole
// picture; the shots (tray scrolled, a drag in flight, everything placed)
// check a few pixels only the right picture has and leave PNGs in
// <build>/render-output for a person to look at.

#include <string>

#include "Classes/layers/Jigsaw_PuzzleLayer.h"
#include "Classes/layers/StickerLayer.h"
#include "engine/scene/Sprite.h"
#include "engine/tests/support/render_gl.h"
#include "tests/support/drag_activities.h"
#include "tests/support/format_fixture.h"

using namespace engine;
using namespace formattest;
using rendertest::near;
using rendertest::Picture;

namespace {

const Color4F kMagenta{1, 0, 1, 1};
const Color4B kMagentaPixel{255, 0, 255, 255};
const Color4B kBlackPixel{0, 0, 0, 255};

class DragLayerScreens : public rendertest::WithOffscreenGL<FormatFixture> {
protected:
    template <class Layer>
    Layer* host(std::function<GameFormatLayer*()> make) {
        game = hostActivity(std::move(make));
        return game ? game->activity<Layer>() : nullptr;
    }
    /// A sprite of a frame (or of the picture's texture) at p, drawn alone over clear.
    Picture drawAlone(Sprite* sprite, const Vec2& p, const Color4F& clear = Color4F{0, 0, 0, 1}) {
        sprite->setPosition(p);
        return draw(sprite, clear);
    }
    /// The guide picture alone where the board shows it.
    Picture reference(Jigsaw_PuzzleLayer* layer) {
        auto* picture = static_cast<Sprite*>(layer->getChildByTag(Jigsaw_PuzzleLayer::kPictureTag));
        return drawAlone(Sprite::createWithTexture(picture->getTexture()), picture->getPosition());
    }

    FormatTestGame* game = nullptr;
};

/// Whether a mask picture (white on black) covers (x, y) fully, and whether it misses (x, y) and its
/// neighbours within one pixel entirely.
bool fullyIn(const Picture& mask, int x, int y) {
    return mask.at(x, y).r == 255;
}
bool clearlyOut(const Picture& mask, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (mask.at(x + dx, y + dy).r != 0) return false;
    return true;
}

TEST_F(DragLayerScreens, BoardPieceShowsThePictureInsideItsMaskOnly) {
    auto* layer = host<Jigsaw_PuzzleLayer>(makePartyJigsaw);
    ASSERT_NE(layer, nullptr);
    const Picture ref = reference(layer);
    for (int k = 0; k < Jigsaw_PuzzleLayer::kPieces; ++k) {
        SCOPED_TRACE(testing::Message() << "piece " << k + 1);
        const Vec2 home = layer->getPiecePoint(k);
        const std::string n = std::to_string(k + 1);
        const Picture mask = drawAlone(Sprite::createWithSpriteFrameName("piece" + n + "-2.png"), home);
        const Picture face =
            drawAlone(Sprite::createWithSpriteFrameName("piece" + n + ".png"), home, kMagenta);
        Sprite* piece = layer->getBoardPiece(k);
        piece->setVisible(true);
        const Picture shown = draw(piece);
        piece->setVisible(false);
        if (k == 4) rendertest::savePicture(shown, "jigsaw_board_piece_5");

        const Size size = piece->getContentSize();
        int inside = 0, outside = 0;
        for (int y = int(home.y - size.height / 2) + 1; y < int(home.y + size.height / 2) - 1; ++y)
            for (int x = int(home.x - size.width / 2) + 1; x < int(home.x + size.width / 2) - 1; ++x) {
                if (fullyIn(mask, x, y) && near(face.at(x, y), kMagentaPixel, 0)) {
                    ++inside;
                    ASSERT_TRUE(near(shown.at(x, y), ref.at(x, y), 1))
                        << x << "," << y << " shows " << rendertest::str(shown.at(x, y)) << " not "
                        << rendertest::str(ref.at(x, y));
                } else if (clearlyOut(mask, x, y)) {
                    ++outside;
                    ASSERT_EQ(rendertest::str(shown.at(x, y)), rendertest::str(kBlackPixel)) << x << "," << y;
                }
            }
        EXPECT_GT(inside, int(0.5f * size.width * size.height) / 2);
        EXPECT_GT(outside, 0);
    }
}

// Placed together, the nine pieces show the whole picture inside the board's border: every pixel is the
// picture's own or lies under a piece's outline.
TEST_F(DragLayerScreens, NinePlacedPiecesLeaveNoGap) {
    auto* layer = host<Jigsaw_PuzzleLayer>(makePartyJigsaw);
    ASSERT_NE(layer, nullptr);
    const Picture ref = reference(layer);
    Node* board = Node::create();
    Node* faces = Node::create();
    for (int k = 0; k < Jigsaw_PuzzleLayer::kPieces; ++k) {
        Sprite* piece = layer->getBoardPiece(k);
        piece->retain();
        piece->removeFromParentAndCleanup(false);
        piece->setVisible(true);
        board->addChild(piece);
        piece->release();
        Sprite* face = Sprite::createWithSpriteFrameName("piece" + std::to_string(k + 1) + ".png");
        face->setPosition(layer->getPiecePoint(k));
        faces->addChild(face);
    }
    const Picture shown = draw(board);
    const Picture outlines = draw(faces, kMagenta);
    rendertest::savePicture(shown, "jigsaw_nine_pieces");
    const int left = 379 + 8 + 1, bottom = 34 + 8 + 1, side = 546 - 2 * 9;
    int pictureOwn = 0;
    for (int y = bottom; y < bottom + side; ++y)
        for (int x = left; x < left + side; ++x) {
            if (!near(outlines.at(x, y), kMagentaPixel, 0)) continue;
            ASSERT_TRUE(near(shown.at(x, y), ref.at(x, y), 1)) << x << "," << y;
            ++pictureOwn;
        }
    EXPECT_GT(pictureOwn, side * side * 8 / 10);
}

TEST_F(DragLayerScreens, JigsawTrayScrolledDragAndDone) {
    auto* layer = host<Jigsaw_PuzzleLayer>(makePartyJigsaw);
    ASSERT_NE(layer, nullptr);
    run->advance(3.2);  // the host's black fade is gone
    const Picture ref = reference(layer);

    // The tray scrolled by 200 points: rows are cut at the view's top and bottom edges.
    run->drag({85, 150}, {85, 350}, 10);
    run->step(1);
    const Picture scrolled = screen("jigsaw_tray_scrolled");
    TableView* table = layer->getTableView();
    const Rect view = table->getBoundingBox();
    const Picture trayAlone = [&] {
        for (const auto& cell : table->getVisibleCells()) cell->setVisible(false);
        Picture p = screen();
        for (const auto& cell : table->getVisibleCells()) cell->setVisible(true);
        return p;
    }();
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < 614; ++y)
        for (int x = int(view.getMinX()); x < int(view.getMaxX()); ++x) {
            const bool changed = !near(scrolled.at(x, y), trayAlone.at(x, y), 2);
            (y >= view.getMinY() && y < view.getMaxY() ? changedInside : changedOutside) += changed;
        }
    EXPECT_GT(changedInside, 5000);  // the pieces show in the view (four rows at scale 0.4 or more)
    EXPECT_EQ(changedOutside, 0);    // and nowhere above or below it

    // A drag in flight: the carried piece, upright at full size, shows the picture under its home.
    const size_t row = 2;
    TableViewCell* cell = table->cellAtIndex(row);
    ASSERT_NE(cell, nullptr);
    const int k = layer->getTrayPieces()[row]->getTag();
    const Vec2 finger{560, 150};
    run->touchDown(0, cell->convertToWorldSpace(layer->getTrayPieces()[row]->getPosition()));
    run->touchMove(0, finger);
    run->advance(0.2);
    const Picture drag = screen("jigsaw_drag_in_flight");
    const Vec2 home = layer->getPiecePoint(k);
    for (const Vec2 d : {Vec2{0, 0}, Vec2{0, 10}, Vec2{0, -10}, Vec2{10, 0}, Vec2{-10, 0}})
        EXPECT_TRUE(near(drag.at(int(finger.x + d.x), int(finger.y + d.y)),
                         ref.at(int(home.x + d.x), int(home.y + d.y)), 2))
            << "offset " << d.x << "," << d.y;
    run->touchUp(0, finger);
    run->advance(0.3);

    // Everything placed, before the fade: the pieces' dark outlines now run along every cut of the board
    // (the guide's own lines are white).
    for (int n = 0; n < Jigsaw_PuzzleLayer::kPieces; ++n) {
        size_t r = 0;  // the first row on screen
        while (r < layer->getTrayPieces().size() && !table->cellAtIndex(ssize_t(r))) ++r;
        ASSERT_LT(r, layer->getTrayPieces().size());
        Sprite* tray = layer->getTrayPieces()[r].get();
        const Vec2 to = layer->getPiecePoint(tray->getTag());
        run->touchDown(0, table->cellAtIndex(ssize_t(r))->convertToWorldSpace(tray->getPosition()));
        run->touchMove(0, to);
        run->touchUp(0, to);
    }
    run->advance(0.6);
    const Picture done = screen("jigsaw_all_placed");
    const Rect boardRect{379 + 12, 34 + 12, 546 - 24, 546 - 24};
    const Color4B outline{70, 50, 40, 255};
    const int before = rendertest::countNear(scrolled, boardRect, outline, 24);
    EXPECT_GT(rendertest::countNear(done, boardRect, outline, 24) - before, 1000);
    run->advance(2.2);
    screen("jigsaw_faded");
}

TEST_F(DragLayerScreens, StickersDragAndDone) {
    auto* layer = host<StickerLayer>(makeParkStickers);
    ASSERT_NE(layer, nullptr);
    run->advance(3.2);
    const Picture start = screen("sticker_start");
    const Color4B bar{246, 87, 117, 255};
    EXPECT_GT(rendertest::countNear(start, Rect{0, 0, 1024, 120}, bar, 4), 40000);

    const Vec2 finger{430, 330};
    run->touchDown(0, stickerSpots()[1].icon);
    run->touchMove(0, finger);
    run->advance(0.1);
    const Picture drag = screen("sticker_drag_in_flight");
    // The sticker shows under the finger instead of the background there.
    EXPECT_FALSE(near(drag.at(int(finger.x), int(finger.y)), start.at(int(finger.x), int(finger.y)), 10));
    run->touchUp(0, finger);
    run->advance(0.3);

    for (size_t i = 0; i < layer->getStickerCount(); ++i) {
        run->touchDown(0, stickerSpots()[i].icon);
        run->touchMove(0, stickerSpots()[i].mark);
        run->touchUp(0, stickerSpots()[i].mark);
        run->advance(0.6);
    }
    run->advance(2.0);  // the bar has faded; the end sparkle twinkles
    const Picture done = screen("sticker_all_placed");
    EXPECT_LT(rendertest::countNear(done, Rect{0, 0, 1024, 120}, bar, 4), 2000);
}

}  // namespace
