/*
 * Cuts a picture into nine pieces and lets the player drag them from a scrolling tray onto the
 * board. A piece exists twice: a copy in the tray, and a hidden one on the board that follows the
 * finger. Touch handlers store touchPoint and pass a phase to playGame, which leads to pick, place
 * or sendBack. selectIndex is the tray row being dragged, or -1; the tray copy's tag turns that
 * row into the fixed index used by boardPieces and piecePoints. The ninth placement starts the
 * fade in callBackWithNo, which ends in endGame1.
 */
#include "Classes/layers/Jigsaw_PuzzleLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Classes/effects/BlingBling.h"
#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/platform/WallClock.h"
#include "engine/scene/ClippingNode.h"

using namespace engine;

namespace {

constexpr const char* kSheet = "item_etc.plist";
constexpr const char* kGuideFrame = "linebg.png";
constexpr const char* kTrayFrame = "scroll.png";
constexpr const char* kFaceFormat = "piece%d.png";
constexpr const char* kMaskFormat = "piece%d-2.png";
constexpr const char* kClickSound = "sound/snd_click.mp3";

/// Piece homes in the picture's own coordinates: x from its left edge, y measured down from its top edge.
constexpr float kHomes[Jigsaw_PuzzleLayer::kPieces][2] = {
    {128, 104},    {273, 128.5f}, {418, 104}, {104, 273}, {273, 273},
    {442.5f, 273}, {128, 442},    {273, 418}, {418, 442},
};

// The board's and the tray's centres, measured down from the top of the screen.
constexpr float kBoardX = 652, kBoardFromTop = 307;
constexpr float kTrayX = 200, kTrayFromTop = 307;

constexpr int kZGuide = 1;
// A dragged piece lies above placed ones; place lowers it to 1 once it is home.
constexpr int kZBoardPiece = 2, kZPlacedPiece = 1;
constexpr int kZSparkle = 10;

constexpr float kLiftTime = 0.1f;
constexpr float kTrayShift = 20, kTrayTurn = 20;
constexpr float kEndWait = 1, kEndFade = 1, kEndPause = 1;

// Piece numbers in frame names run from 1 to 9, one more than the indices: frameName(kMaskFormat,
// 3) is "piece3-2.png".
std::string frameName(const char* format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

}  // namespace

Jigsaw_PuzzleLayer* Jigsaw_PuzzleLayer::create(Sprite* bg, Sprite* picture) {
    return createWithInfo<Jigsaw_PuzzleLayer>(bg, picture);
}

bool Jigsaw_PuzzleLayer::initWithInfo(Sprite* bg, Sprite* picture) {
    if (!GameFormatLayer::init()) return false;
    if (!bg || !picture || !picture->getTexture()) {
        log("Jigsaw_PuzzleLayer: no board or no picture to cut");
        return false;
    }
    EventListenerTouchOneByOne* touches = addTouchListener();
    touches->onTouchBegan = [this](Touch* t, Event*) {
        // Unlike the move and end handlers, this one decides who owns the touch: the first finger
        // is claimed even while play is off, and playGame does the check for play.
        if (t->getId() != 0) return false;
        touchPoint = convertToNodeSpace(t->getLocation());
        playGame(0);
        return true;
    };
    touches->onTouchMoved = [this](Touch* t, Event*) {
        touchPoint = convertToNodeSpace(t->getLocation());
        playGame(1);
    };
    touches->onTouchEnded = [this](Touch* t, Event*) {
        touchPoint = convertToNodeSpace(t->getLocation());
        playGame(2);
    };
    // A cancelled touch ends the drag like a release away from home: the piece goes back into the tray and
    // the tray scrolls again, instead of the piece hanging where the finger was.
    touches->onTouchCancelled = touches->onTouchEnded;

    selectIndex = -1;
    formatType = kJigsaw;
    // The end sparkle covers the picture itself, not the whole screen, so its centre is the
    // picture's position from makeBg.
    blingSize = picture->getContentSize();
    blingPosition = Vec2{kBoardX, visibleSize.height - kBoardFromTop};
    return makeBg(bg, picture);
}

bool Jigsaw_PuzzleLayer::makeBg(Sprite* bg, Sprite* picture) {
    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    if (!frames.addSpriteFramesWithFile(kSheet)) {
        log("Jigsaw_PuzzleLayer: the piece sheet %s cannot be read", kSheet);
        return false;
    }
    // Checked up front because the guide and the tray are later built from these frames without a
    // null test.
    for (const char* name : {kGuideFrame, kTrayFrame})
        if (!frames.getSpriteFrameByName(name)) {
            log("Jigsaw_PuzzleLayer: %s lacks %s", kSheet, name);
            return false;
        }

    bg->setAnchorPoint(Vec2{0, 0});
    addChild(bg);
    const float H = visibleSize.height;
    picture->setAnchorPoint(Vec2{0.5f, 0.5f});
    picture->setPosition(kBoardX, H - kBoardFromTop);
    // The guide on the picture fades with it at the end.
    picture->setCascadeOpacityEnabled(true);
    addChild(picture, 0, kPictureTag);
    Sprite* guide = Sprite::createWithSpriteFrameName(kGuideFrame);
    const Size& size = picture->getContentSize();
    guide->setPosition(size.width / 2, size.height / 2);
    picture->addChild(guide, kZGuide);

    // Taken after the picture's anchor and position are set, since the transform depends on both.
    const AffineTransform pictureToLayer = picture->getNodeToParentTransform();
    // Homes are measured from the top, so y is flipped before the transform. For an unscaled 546 x
    // 546 picture and a height of 640, the first home (128, 104) becomes (128, 442) in the picture
    // and (507, 502) in the layer.
    for (int k = 0; k < kPieces; ++k)
        piecePoints[size_t(k)] = pictureToLayer.apply(Vec2{kHomes[k][0], size.height - kHomes[k][1]});

    for (int n = 1; n <= kPieces; ++n) {
        const Vec2& home = piecePoints[size_t(n - 1)];
        Sprite* board = makePiece(n, picture, home);
        Sprite* tray = makePiece(n, picture, home);
        if (!board || !tray) return false;
        board->setPosition(home);
        // Waits at its home, unseen, until pick shows it under the finger.
        board->setVisible(false);
        addChild(board, kZBoardPiece);
        boardPieces.emplace_back(board);
        // The tag keeps the piece's identity through the shuffle and through later removals from
        // the tray; boardPieces stays in piece order.
        tray->setTag(n - 1);
        trayPieces.emplace_back(tray);
    }
    // The tray's order comes from a generator of its own, so the C library's sequence is untouched.
    std::shuffle(trayPieces.begin(), trayPieces.end(), engine::shuffleGenerator());
    // Comes after the loop because the scrolling height is computed from the number of tray
    // pieces.
    makeTray();
    return true;
}

// Builds a face with a clipped copy of the picture under it. The mask gives the piece its shape,
// and the picture inside is shifted so that the right part shows through. Null when either frame
// is missing, which makes the whole initialisation fail.
Sprite* Jigsaw_PuzzleLayer::makePiece(int n, Sprite* picture, const Vec2& home) {
    Sprite* face = Sprite::createWithSpriteFrameName(frameName(kFaceFormat, n));
    Sprite* mask = Sprite::createWithSpriteFrameName(frameName(kMaskFormat, n));
    if (!face || !mask) {
        log("Jigsaw_PuzzleLayer: %s lacks the face or the mask of piece %d", kSheet, n);
        return nullptr;
    }
    const Size& size = face->getContentSize();
    const Vec2 centre{size.width / 2, size.height / 2};
    mask->setPosition(centre);
    ClippingNode* clip = ClippingNode::create(mask);
    clip->setContentSize(size);
    clip->setAnchorPoint(Vec2{0.5f, 0.5f});
    clip->setPosition(centre);
    // With a threshold of 0, the picture shows wherever the mask is not fully transparent.
    clip->setAlphaThreshold(0);
    clip->setInverted(false);
    Sprite* inside = Sprite::createWithTexture(picture->getTexture());
    // Puts the picture's home spot at the centre of the face. With the face's centre at (100,
    // 100), the picture at (652, 333) and the home at (507, 502), the picture goes to (245, -69),
    // and the home, 145 to the left and 169 above that, lands on (100, 100).
    inside->setPosition(centre + picture->getPosition() - home);
    clip->addChild(inside);
    // Fading a piece fades the picture in it too.
    face->setCascadeOpacityEnabled(true);
    clip->setCascadeOpacityEnabled(true);
    // The negative order draws the picture before the face, so what the face shows lies on top.
    face->addChild(clip, -1);
    return face;
}

void Jigsaw_PuzzleLayer::makeTray() {
    const float H = visibleSize.height;
    Sprite* tray = Sprite::createWithSpriteFrameName(kTrayFrame);
    tray->setPosition(kTrayX, H - kTrayFromTop);
    addChild(tray);

    cellSize = Size{tray->getContentSize().width, kRowHeight};
    Layer* container = Layer::create();
    container->setContentSize(Size{cellSize.width, kRowHeight * float(trayPieces.size())});
    // The window is as tall as the guide frame, which makes the visible tray match the board's
    // height.
    const Size view{
        cellSize.width,
        SpriteFrameCache::getInstance().getSpriteFrameByName(kGuideFrame)->getOriginalSize().height};
    tableView = TableView::create(this, view, container);
    tableView->setDirection(ScrollView::Direction::VERTICAL);
    tableView->setIgnoreAnchorPointForPosition(false);
    tableView->setAnchorPoint(Vec2{0.5f, 0.5f});
    tableView->setPosition(kTrayX, H - kTrayFromTop);
    tableView->setDelegate(this);
    // Starts the tray at the upper end of its content. If the content were 1800 high and the
    // window 546, the offset would be -1254, bringing both tops together.
    tableView->setContentOffset(Vec2{0, -(container->getContentSize().height - view.height)});
    addChild(tableView);

    for (const auto& piece : trayPieces) {
        // Three separate draws choose the sideways shift, the size and the tilt. They are made
        // once per piece, so a piece looks the same whenever its row scrolls back into view.
        const int r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
        piece->setScale(r2 % 2 ? 0.4f : 0.5f);
        piece->setRotation(r3 % 2 ? -kTrayTurn : kTrayTurn);
        piece->setPosition(cellSize.width / 2 + (r1 % 2 ? -kTrayShift : kTrayShift), cellSize.height / 2);
    }
}

// Fills a row for the table, reusing a cell when one is free. Pieces belong to trayPieces and
// merely move between cells, so taking one out of a cell does not destroy it.
TableViewCell* Jigsaw_PuzzleLayer::tableCellAtIndex(TableView* table, ssize_t idx) {
    TableViewCell* cell = table->dequeueCell();
    if (cell)
        cell->removeAllChildrenWithCleanup(false);  // a piece's pending reappearance must survive
    else
        cell = TableViewCell::create();
    cell->setTag(int(idx));
    // A row beyond the remaining pieces gives an empty cell.
    if (idx < 0 || size_t(idx) >= trayPieces.size()) return cell;
    Sprite* piece = trayPieces[size_t(idx)].get();
    // The piece may still sit in the cell that showed it before, and a node can have just one
    // parent.
    if (piece->getParent()) piece->removeFromParentAndCleanup(false);
    cell->addChild(piece);
    return cell;
}

// Phase 0 looks for a piece under the finger, 1 drags it and 2 lets it go. Phases 1 and 2 do
// nothing without a selected row, which is also the case for the rest of a touch whose piece has
// already snapped home.
void Jigsaw_PuzzleLayer::playGame(int type) {
    if (!isPlayEnable) return;
    if (type == 0) {
        // A drag whose end never came goes back before a new one can start.
        if (selectIndex != -1) sendBack(trayPieces[size_t(selectIndex)]->getTag());
        // Rows reach beyond the tray's window, so a touch outside the window is refused before any
        // piece is tested.
        if (trayPieces.empty() || !tableView->getBoundingBox().containsPoint(touchPoint)) return;
        const Vec2 world = convertToWorldSpace(touchPoint);
        for (size_t i = 0; i < trayPieces.size(); ++i) {
            TableViewCell* cell = tableView->cellAtIndex(ssize_t(i));  // only rows on screen
            if (!cell) continue;
            // A piece's box is in its cell's coordinates, so the touch goes through world space
            // into those of the cell being tested. The box surrounds the tilted piece, so its
            // corners count as hits too.
            if (trayPieces[i]->getBoundingBox().containsPoint(cell->convertToNodeSpace(world))) {
                pick(int(i));
                return;
            }
        }
    } else if (type == 1) {
        if (selectIndex == -1) return;
        // Row and piece differ: if row 3 holds the piece tagged 7, the finger moves boardPieces[7]
        // towards piecePoints[7].
        const int k = trayPieces[size_t(selectIndex)]->getTag();
        boardPieces[size_t(k)]->setPosition(touchPoint);
        const Vec2 off = touchPoint - piecePoints[size_t(k)];
        // Snapping happens during the drag, without waiting for release. The zone is a square
        // around the home, its edges included.
        if (std::fabs(off.x) <= kSnapDistance && std::fabs(off.y) <= kSnapDistance) place(k);
    } else if (type == 2) {
        if (selectIndex == -1) return;
        sendBack(trayPieces[size_t(selectIndex)]->getTag());
    }
}

void Jigsaw_PuzzleLayer::pick(int i) {
    // sendBack flies the piece to this point and derives the flight time from it.
    pickPoint = touchPoint;
    playEffect(kClickSound);
    selectIndex = i;
    // Keeps the tray from scrolling under the drag; both place and sendBack switch it on again.
    tableView->setTouchEnabled(false);
    Sprite* tray = trayPieces[size_t(i)].get();
    const int k = tray->getTag();
    Sprite* board = boardPieces[size_t(k)].get();
    // A piece picked again while it still flies back: the new drag replaces the old return.
    board->stopAllActions();
    // A pending Show from an earlier return would otherwise make the tray copy reappear in the
    // middle of this drag.
    tray->stopAllActions();
    tray->setVisible(false);
    // Starting with the tray copy's tilt and size makes the switch between the two copies
    // invisible; the piece then straightens and grows to full size in 0.1 s.
    board->setRotation(tray->getRotation());
    board->setScale(tray->getScale());
    board->setVisible(true);
    board->setPosition(touchPoint);
    board->runAction(Spawn::create(ScaleTo::create(kLiftTime, 1.0f), RotateTo::create(kLiftTime, 0)));
    TraceEvent("jigsaw.pick").integer("piece", k).integer("row", i).emit();
}

// Called from a drag step while selectIndex still names the row. The lift action is left running,
// so a piece that snaps within 0.1 s still reaches full size and zero tilt.
void Jigsaw_PuzzleLayer::place(int k) {
    Sprite* board = boardPieces[size_t(k)].get();
    board->setPosition(piecePoints[size_t(k)]);
    board->setLocalZOrder(kZPlacedPiece);

    // Holds the sprite past the erase, because it still has to be taken out of its cell.
    RefPtr<Sprite> tray = trayPieces[size_t(selectIndex)];
    // The list must shrink before the table reloads, since tableCellAtIndex reads pieces by row
    // and would otherwise put the placed one back.
    trayPieces.erase(trayPieces.begin() + selectIndex);
    tableView->removeCellAtIndex(selectIndex);
    tableView->reloadData();
    tray->removeFromParentAndCleanup(true);
    selectIndex = -1;

    BlingBling::addBurst(this, piecePoints[size_t(k)], kZSparkle);
    tableView->setTouchEnabled(true);
    TraceEvent("jigsaw.place").integer("piece", k).emit();
    if (isActionCallBack && delegate) delegate->actionFormat(board);
    if (++count == kPieces) {
        // Closes play for the wait and the fade, so no further touch can start anything.
        isPlayEnable = false;
        runAction(
            Sequence::create(DelayTime::create(kEndWait), CallFunc::create([this] { callBackWithNo(0); })));
    }
}

void Jigsaw_PuzzleLayer::sendBack(int k) {
    tableView->setTouchEnabled(true);
    // Dividing by a fixed speed makes the time grow with the distance: at 1000 points a second,
    // 300 points would take 0.3 s.
    const float t = pickPoint.distance(touchPoint) / kReturnSpeed;
    boardPieces[size_t(k)]->runAction(Sequence::create(MoveTo::create(t, pickPoint), Hide::create()));
    // Uses the same time as the flight, so the tray copy appears just as the board copy hides.
    trayPieces[size_t(selectIndex)]->runAction(Sequence::create(DelayTime::create(t), Show::create()));
    // Cleared at once, not after the flight, so another piece can be picked meanwhile; pick copes
    // with this same one being taken again.
    selectIndex = -1;
    TraceEvent("jigsaw.return").integer("piece", k).num("seconds", t).emit();
}

// Acts on 0 alone. The pause before endGame1 equals the fade, 1 s, so the end sound comes when the
// picture is gone, 2 s after the last placement; a longer fade needs a longer pause.
void Jigsaw_PuzzleLayer::callBackWithNo(int no) {
    if (no != 0) return;
    for (const auto& piece : boardPieces) piece->runAction(FadeOut::create(kEndFade));
    if (Node* picture = getChildByTag(kPictureTag)) picture->runAction(FadeOut::create(kEndFade));
    runAction(Sequence::create(DelayTime::create(kEndPause), CallFunc::create([this] { endGame1(); })));
}
