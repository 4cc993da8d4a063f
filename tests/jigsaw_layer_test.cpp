// The jigsaw activity hosted by the test game, on the virtual clock: the
// board and the shuffled tray, picks from rows on screen only, the snap
// square, the flight back, the shrinking tray, completion, and a cancelled
// touch.

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "Classes/layers/Jigsaw_PuzzleLayer.h"
#include "engine/platform/WallClock.h"
#include "engine/scene/ClippingNode.h"
#include "tests/support/drag_activities.h"
#include "tests/support/format_fixture.h"

using namespace engine;
using namespace formattest;

namespace {

constexpr float kH = 614;
constexpr const char* kClick = "sound/snd_click.mp3";

class Jigsaw : public FormatFixture {
protected:
    /// The test game hosting the party jigsaw, play on (silently), placements heard.
    Jigsaw_PuzzleLayer* start() {
        game = hostActivity([] { return makePartyJigsaw(); },
                            [](GameFormatLayer* layer) {
                                layer->setActionCallBack();
                                layer->setPlayEnable(true, false);
                            });
        layer = game ? game->activity<Jigsaw_PuzzleLayer>() : nullptr;
        return layer;
    }

    /// Where the tray piece of row i shows on screen (it must be on screen).
    Vec2 rowPoint(size_t i) const {
        TableViewCell* cell = layer->getTableView()->cellAtIndex(ssize_t(i));
        EXPECT_NE(cell, nullptr) << "row " << i << " is not on screen";
        return cell ? cell->convertToWorldSpace(layer->getTrayPieces()[i]->getPosition()) : Vec2{};
    }
    int pieceOfRow(size_t i) const { return layer->getTrayPieces()[i]->getTag(); }
    std::vector<int> trayOrder() const {
        std::vector<int> out;
        for (const auto& p : layer->getTrayPieces()) out.push_back(p->getTag());
        return out;
    }

    /// Picks row i, carries it home and lets go; returns the piece number.
    int placeRow(size_t i) {
        const int k = pieceOfRow(i);
        run->touchDown(0, rowPoint(i));
        run->touchMove(0, layer->getPiecePoint(k));
        run->touchUp(0, layer->getPiecePoint(k));
        return k;
    }

    FormatTestGame* game = nullptr;
    Jigsaw_PuzzleLayer* layer = nullptr;
};

TEST_F(Jigsaw, BuildsTheBoardAndAShuffledTray) {
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(layer->getFormatType(), GameFormatLayer::kJigsaw);
    Node* picture = layer->getChildByTag(Jigsaw_PuzzleLayer::kPictureTag);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getPosition(), (Vec2{652, kH - 307}));
    EXPECT_EQ(layer->getBlingSize(), picture->getContentSize());
    EXPECT_EQ(layer->getBlingPosition(), (Vec2{652, kH - 307}));

    // Homes: the table's points through the picture's placement (546 x 546, lower left at (379, 34)).
    const Vec2 homes[] = {{128, 546 - 104}, {273, 546 - 128.5f}, {418, 546 - 104},
                          {104, 546 - 273}, {273, 546 - 273},    {442.5f, 546 - 273},
                          {128, 546 - 442}, {273, 546 - 418},    {418, 546 - 442}};
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(layer->getPiecePoint(k), (homes[k] + Vec2{379, 34}));
        Sprite* board = layer->getBoardPiece(k);
        EXPECT_FALSE(board->isVisible());
        EXPECT_EQ(board->getLocalZOrder(), 2);
        EXPECT_EQ(board->getPosition(), layer->getPiecePoint(k));
        ASSERT_EQ(board->getChildrenCount(), 1u);
        auto* clip = dynamic_cast<ClippingNode*>(board->getChildren()[0]);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->getLocalZOrder(), -1);
        EXPECT_EQ(clip->getAlphaThreshold(), 0);
        EXPECT_FALSE(clip->isInverted());
    }

    std::vector<int> order = trayOrder();
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(layer->getCellSize(), (Size{240, 140}));
    TableView* table = layer->getTableView();
    EXPECT_EQ(table->getViewSize(), (Size{240, 546}));
    EXPECT_EQ(table->getBoundingBox(), (Rect{80, kH - 307 - 273, 240, 546}));
    EXPECT_EQ(table->getNumberOfCells(), 9);
    // The list starts at its top: rows 0 to 3 on screen.
    std::set<ssize_t> onScreen;
    for (const auto& cell : table->getVisibleCells()) onScreen.insert(cell->getIdx());
    EXPECT_EQ(onScreen, (std::set<ssize_t>{0, 1, 2, 3}));
    for (const auto& piece : layer->getTrayPieces()) {
        EXPECT_TRUE(piece->getScale() == 0.4f || piece->getScale() == 0.5f);
        EXPECT_TRUE(piece->getRotation() == 20 || piece->getRotation() == -20);
        EXPECT_TRUE(piece->getPositionX() == 100 || piece->getPositionX() == 140);
        EXPECT_EQ(piece->getPositionY(), 70);
    }
}

// The tray's order is a uniform shuffle from the shuffle generator (pinned here), apart from the C
// library's sequence; then each row, in tray order, draws three numbers: the first gives its offset
// (odd: 20 left), the second its scale (odd: 0.4), the third its turn (odd: -20).
TEST_F(Jigsaw, TheTrayIsShuffledAndEachRowDrawsOffsetScaleAndTurnInThatOrder) {
    constexpr unsigned kDraws = 4242;
    for (const std::time_t pinned : {std::time_t(1766448000), std::time_t(1766448001)}) {
        SCOPED_TRACE(pinned);
        pinWallClock(pinned);
        std::mt19937 same{std::mt19937::result_type(pinned)};
        std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        std::shuffle(expected.begin(), expected.end(), same);
        game = hostActivity(
            [] {
                std::srand(kDraws);
                return makePartyJigsaw();
            },
            [](GameFormatLayer*) {});
        ASSERT_NE(game, nullptr);
        layer = game->activity<Jigsaw_PuzzleLayer>();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(trayOrder(), expected);
        std::srand(kDraws);
        for (const auto& piece : layer->getTrayPieces()) {
            SCOPED_TRACE(piece->getTag());
            const int offset = std::rand(), scale = std::rand(), turn = std::rand();
            EXPECT_EQ(piece->getPositionX(), offset % 2 ? 100 : 140);
            EXPECT_EQ(piece->getScale(), scale % 2 ? 0.4f : 0.5f);
            EXPECT_EQ(piece->getRotation(), turn % 2 ? -20 : 20);
        }
    }
    pinWallClock(0);
}

// Every piece, at the tray's largest scale and either turn and shift, stays inside its 140-point row.
TEST_F(Jigsaw, TrayPiecesFitTheirRows) {
    ASSERT_NE(start(), nullptr);
    for (const auto& piece : layer->getTrayPieces())
        for (float turn : {-20.f, 20.f})
            for (float x : {100.f, 140.f}) {
                SCOPED_TRACE(testing::Message()
                             << "piece " << piece->getTag() << " turn " << turn << " x " << x);
                piece->setScale(0.5f);
                piece->setRotation(turn);
                piece->setPositionX(x);
                const Rect box = piece->getBoundingBox();
                EXPECT_GE(box.getMinY(), 0);
                EXPECT_LE(box.getMaxY(), 140);
                EXPECT_GE(box.getMinX(), 0);
                EXPECT_LE(box.getMaxX(), 240);
            }
}

TEST_F(Jigsaw, PicksTheTouchedPieceOfARowOnScreenWithTheFirstFinger) {
    ASSERT_NE(start(), nullptr);
    const Vec2 row1 = rowPoint(1);
    run->touchDown(1, row1);  // a second finger
    EXPECT_EQ(layer->getSelectIndex(), -1);
    run->touchUp(1, row1);
    run->tap({85, row1.y});  // in the row, beside its piece
    run->tap({600, 300});    // on the board
    EXPECT_EQ(layer->getSelectIndex(), -1);
    EXPECT_TRUE(soundsOf(kClick).empty());

    const int k = pieceOfRow(1);
    Sprite* tray = layer->getTrayPieces()[1].get();
    const float scale = tray->getScale(), turn = tray->getRotation();
    run->touchDown(0, row1);
    EXPECT_EQ(layer->getSelectIndex(), 1);
    EXPECT_EQ(soundsOf(kClick).size(), 1u);
    EXPECT_FALSE(tray->isVisible());
    EXPECT_FALSE(layer->getTableView()->isTouchEnabled());
    Sprite* board = layer->getBoardPiece(k);
    EXPECT_TRUE(board->isVisible());
    EXPECT_EQ(board->getPosition(), layer->convertToNodeSpace(row1));
    EXPECT_EQ(board->getScale(), scale);  // lifted as it lay in the tray
    EXPECT_EQ(board->getRotation(), turn);
    run->advance(0.1 + HeadlessRunner::kFrame);
    EXPECT_EQ(board->getScale(), 1.0f);
    EXPECT_EQ(board->getRotation(), 0);
    run->touchUp(0, row1);

    layer->setPlayEnable(false, false);
    run->advance(0.1);
    run->touchDown(0, row1);
    EXPECT_EQ(layer->getSelectIndex(), -1);
}

// The snap square is 60 x 60 around the home, edges included; the piece snaps on the move that enters it,
// the finger moving on and the touch end then change nothing.
TEST_F(Jigsaw, SnapsInsideTheSquareAroundItsHome) {
    struct Case {
        Vec2 offset;
        bool snaps;
    };
    const Case cases[] = {{{30, 30}, true},     {{-30, -30}, true},    {{0, 0}, true},
                          {{30.01f, 0}, false}, {{0, -30.01f}, false}, {{-30, 31}, false}};
    ASSERT_NE(start(), nullptr);
    int placed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << "," << c.offset.y);
        const std::vector<int> before = trayOrder();
        const int k = pieceOfRow(0);
        const Vec2 home = layer->getPiecePoint(k);
        run->touchDown(0, rowPoint(0));
        run->touchMove(0, home + Vec2{200, 0});
        run->touchMove(0, home + c.offset);
        Sprite* board = layer->getBoardPiece(k);
        if (c.snaps) {
            ++placed;
            EXPECT_EQ(layer->getSelectIndex(), -1);
            EXPECT_EQ(board->getPosition(), home);
            EXPECT_EQ(board->getLocalZOrder(), 1);
            EXPECT_TRUE(layer->getTableView()->isTouchEnabled());
            ASSERT_FALSE(game->placements.empty());
            EXPECT_EQ(game->placements.back().node, board);
            run->touchMove(0, home + Vec2{150, 150});
            run->touchUp(0, home + Vec2{150, 150});
            EXPECT_EQ(board->getPosition(), home);
            EXPECT_TRUE(board->isVisible());
            std::vector<int> expected(before.begin() + 1, before.end());
            EXPECT_EQ(trayOrder(), expected);  // one row fewer, the others in their order
            EXPECT_EQ(layer->getTableView()->getNumberOfCells(), ssize_t(expected.size()));
        } else {
            EXPECT_EQ(layer->getSelectIndex(), 0);
            EXPECT_EQ(board->getPosition(), home + c.offset);
            run->touchUp(0, home + c.offset);
            run->advance(0.2);
            EXPECT_EQ(trayOrder(), before);
        }
        EXPECT_EQ(layer->getCount(), placed);
        EXPECT_EQ(int(game->placements.size()), placed);
    }
}

// Back at 5000 points a second: 500 points take 0.1 s, a release where it was picked returns at once.
TEST_F(Jigsaw, AReleasedPieceFliesBackOverItsDistance) {
    ASSERT_NE(start(), nullptr);
    const Vec2 pick = rowPoint(2);
    const int k = pieceOfRow(2);
    Sprite* board = layer->getBoardPiece(k);
    Sprite* tray = layer->getTrayPieces()[2].get();
    const Vec2 release = pick + Vec2{400, 300};  // 500 points, away from every home
    run->touchDown(0, pick);
    run->touchMove(0, release);
    ASSERT_EQ(layer->getSelectIndex(), 2);
    run->touchUp(0, release);
    EXPECT_EQ(layer->getSelectIndex(), -1);
    EXPECT_TRUE(layer->getTableView()->isTouchEnabled());
    run->advance(0.05);
    EXPECT_TRUE(board->isVisible());
    EXPECT_FALSE(tray->isVisible());
    EXPECT_GT(board->getPosition().distance(pick), 100);
    EXPECT_LT(board->getPosition().distance(pick), 400);
    run->advance(0.05 + HeadlessRunner::kFrame);
    EXPECT_FALSE(board->isVisible());
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(board->getPosition(), layer->convertToNodeSpace(pick));

    run->touchDown(0, pick);
    run->touchUp(0, pick);
    run->step(1);
    EXPECT_FALSE(board->isVisible());
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(layer->getCount(), 0);
}

// A piece picked again while it still flies back is carried by the new drag: the old return neither hides
// it under the finger nor shows its tray copy beside it.
TEST_F(Jigsaw, APiecePickedAgainDuringItsReturnStaysInTheDrag) {
    ASSERT_NE(start(), nullptr);
    const Vec2 pick = rowPoint(1);
    const int k = pieceOfRow(1);
    run->touchDown(0, pick);
    run->touchMove(0, pick + Vec2{400, 300});
    run->touchUp(0, pick + Vec2{400, 300});  // 0.1 s back
    run->step(2);
    run->touchDown(0, pick);
    ASSERT_EQ(layer->getSelectIndex(), 1);
    run->touchMove(0, {700, 560});
    run->advance(0.2);
    EXPECT_TRUE(layer->getBoardPiece(k)->isVisible());
    EXPECT_EQ(layer->getBoardPiece(k)->getPosition(), layer->convertToNodeSpace({700, 560}));
    EXPECT_FALSE(layer->getTrayPieces()[1]->isVisible());
    run->touchMove(0, layer->getPiecePoint(k));
    EXPECT_EQ(layer->getCount(), 1);
}

// Rows off screen cannot be picked: scrolling brings them on, and then the row under the finger is picked.
TEST_F(Jigsaw, OnlyRowsOnScreenCanBePicked) {
    ASSERT_NE(start(), nullptr);
    TableView* table = layer->getTableView();
    EXPECT_EQ(table->cellAtIndex(6), nullptr);
    const Vec2 beside{85, 200};  // inside the tray, left of every piece
    run->touchDown(0, beside);
    for (int i = 1; i <= 10; ++i) run->touchMove(0, beside + Vec2{0, 42.f * i});  // 420 points up
    run->touchUp(0, beside + Vec2{0, 420});
    EXPECT_EQ(layer->getSelectIndex(), -1);
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
    ASSERT_NE(table->cellAtIndex(6), nullptr);

    const int k = pieceOfRow(6);
    run->touchDown(0, rowPoint(6));
    EXPECT_EQ(layer->getSelectIndex(), 6);
    EXPECT_TRUE(layer->getBoardPiece(k)->isVisible());
    // While a piece is carried the tray does not scroll under it.
    const Vec2 offset = table->getContentOffset();
    run->touchMove(0, rowPoint(6) + Vec2{0, 100});
    EXPECT_EQ(table->getContentOffset(), offset);
    run->touchMove(0, layer->getPiecePoint(k));
    EXPECT_EQ(layer->getCount(), 1);
    run->touchUp(0, layer->getPiecePoint(k));
}

// Fault case: a cancelled touch ends the drag like a release away from home: the piece flies back, the
// tray scrolls again and the next touch starts afresh.
TEST_F(Jigsaw, ACancelledTouchSendsThePieceBack) {
    ASSERT_NE(start(), nullptr);
    const Vec2 pick = rowPoint(0);
    const int k = pieceOfRow(0);
    run->touchDown(0, pick);
    run->touchMove(0, {700, 500});
    run->touchCancel(0, {700, 500});
    EXPECT_EQ(layer->getSelectIndex(), -1);
    EXPECT_TRUE(layer->getTableView()->isTouchEnabled());
    run->advance(0.2);
    EXPECT_FALSE(layer->getBoardPiece(k)->isVisible());
    EXPECT_TRUE(layer->getTrayPieces()[0]->isVisible());

    const Vec2 offset = layer->getTableView()->getContentOffset();
    run->drag({85, 150}, {85, 300});  // the tray scrolls again
    EXPECT_NE(layer->getTableView()->getContentOffset(), offset);
    EXPECT_FALSE(layer->getBoardPiece(k)->isVisible());
}

// The ninth piece turns play off at once; 1 s later pieces and picture fade out over 1 s, then the end
// sequence runs and endFormat comes 2 s after it: about 4 s after the last placement.
TEST_F(Jigsaw, TheNinthPieceEndsTheActivity) {
    ASSERT_NE(start(), nullptr);
    for (int n = 0; n < 8; ++n) placeRow(0);
    EXPECT_TRUE(layer->isPlayEnabled());
    const int last = placeRow(0);
    const double placedAt = now();
    EXPECT_FALSE(layer->isPlayEnabled());
    EXPECT_TRUE(layer->getTrayPieces().empty());
    EXPECT_EQ(layer->getTableView()->getNumberOfCells(), 0);
    EXPECT_EQ(game->placements.size(), 9u);
    EXPECT_EQ(layer->getCount(), 9);
    run->tap({200, 300});  // nothing left to pick, nothing breaks

    Node* picture = layer->getChildByTag(Jigsaw_PuzzleLayer::kPictureTag);
    run->advance(1.5);
    EXPECT_GT(picture->getOpacity(), 0);
    EXPECT_LT(picture->getOpacity(), 255);
    EXPECT_LT(layer->getBoardPiece(last)->getOpacity(), 255);
    EXPECT_FALSE(layer->hasEnded());
    run->advance(0.6);
    EXPECT_EQ(picture->getOpacity(), 0);
    EXPECT_EQ(layer->getBoardPiece(0)->getOpacity(), 0);
    EXPECT_TRUE(layer->hasEnded());
    run->advance(2.1);
    ASSERT_EQ(game->reports.size(), 1u);
    EXPECT_NEAR(game->reports[0].at - placedAt, 4.0, 2 * kFrameSlack);
}

TEST_F(Jigsaw, MissingPicturesGiveNoLayer) {
    startEmptyScene();
    EXPECT_EQ(Jigsaw_PuzzleLayer::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(Jigsaw_PuzzleLayer::create(Sprite::create(), Sprite::create()), nullptr);
    EXPECT_EQ(logsWith("Jigsaw_PuzzleLayer: no board or no picture"), 2);
}

}  // namespace
