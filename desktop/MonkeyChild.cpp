/*
 * Picks the next move of a player who knows the rules and returns it as automation script lines,
 * which Monkey::childsMove performs one by one. Each call of nextMove reads the scene graph afresh
 * and hands over to onMenu or inGame, so a move is planned only from what stands on screen at that
 * moment. What carries over between calls is the slot last tapped, the game learnt for each slot,
 * and the counts of entries and endings. Monkey::tally feeds these through gameEntered and
 * endingReached while the lines run. Choices come from the caller's dice, so they follow the run's
 * seed.
 */
#include "desktop/MonkeyChild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Classes/game/GameScene.h"
#include "Classes/games/ActivityGame.h"
#include "Classes/games/GameTamiro03_05.h"
#include "Classes/games/GameTamiro03_06.h"
#include "Classes/games/GameTamiro03_20.h"
#include "Classes/layers/FindHiidenLayer.h"
#include "Classes/layers/FindWrongLayer.h"
#include "Classes/layers/Jigsaw_PuzzleLayer.h"
#include "Classes/layers/SketchLayer.h"
#include "Classes/layers/StickerLayer.h"
#include "Classes/menu/MainScene.h"
#include "desktop/AutomationDriver.h"
#include "desktop/MonkeyScreen.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/scene/TransitionFade.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/TableView.h"

using namespace engine;
using monkey::findNode;
using monkey::forEachNode;

namespace {

// The size runMonkey gives the headless view. The clamping in point and the margins and drags on
// the menu are measured by it, so the two must stay equal.
constexpr float kWidth = 1024, kHeight = 614;

using Lines = std::vector<std::string>;

// Clamps before rounding, so a point past the edge still gives a pixel inside the view: x 1030
// becomes 1023, never 1024.
std::string point(const Vec2& p) {
    const int x = int(std::lround(std::clamp(p.x, 0.f, kWidth - 1)));
    const int y = int(std::lround(std::clamp(p.y, 0.f, kHeight - 1)));
    return std::to_string(x) + " " + std::to_string(y);
}

// Virtual time, written to the hundredth. The clock check in Monkey::perform counts 60 frames to
// the second, so wait(0.15) has to advance exactly 9 frames.
Lines wait(double seconds) {
    char line[32];
    std::snprintf(line, sizeof line, "wait %.2f", seconds);
    return {line};
}

Lines tap(const Vec2& p) {
    return {"tap " + point(p)};
}

/// Finger 0 down at the first point, through the others a frame apart, up at the last.
Lines stroke(const std::vector<Vec2>& points) {
    // Needs at least one point. Every stroke ends with its own "up 0", so no finger stays down
    // between moves, and childsMove drops finger 0 from the fingers the random events keep track
    // of.
    Lines lines = {"down 0 " + point(points.front()), "frames 2"};
    for (size_t i = 1; i < points.size(); ++i) {
        lines.push_back("move 0 " + point(points[i]));
        lines.push_back("frames 1");
    }
    lines.push_back("up 0 " + point(points.back()));
    lines.push_back("frames 1");
    return lines;
}

/// A straight drag from a to b in steps.
Lines dragLine(const Vec2& a, const Vec2& b, int steps) {
    // Needs steps of at least 1, as it divides by it. Both ends are included: 6 steps give 7
    // points, which stroke turns into one down, six moves and one up over 2 + 6 + 1 = 9 frames.
    std::vector<Vec2> points;
    for (int s = 0; s <= steps; ++s) points.push_back(a + (b - a) * (float(s) / float(steps)));
    return stroke(points);
}

bool onScreen(const Vec2& p) {
    return p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight;
}

/// Where a node's own point p lies on screen.
Vec2 world(const Node* node, const Vec2& p) {
    return node->convertToWorldSpace(p);
}

/// Where a node stands on screen (its position, in its parent's space).
Vec2 placeOf(const Node* node) {
    return node->getParent() ? world(node->getParent(), node->getPosition()) : node->getPosition();
}

// The cast gives null for a null node or one that is no menu item, and the checks after it are
// then skipped. An item without width counts as not tappable.
bool isEnabledItem(Node* n) {
    auto* item = dynamic_cast<MenuItem*>(n);
    return item && item->isEnabled() && item->isVisible() && n->getContentSize().width > 0;
}

std::vector<Node*> enabledItems(Node* root) {
    std::vector<Node*> items;
    // Items whose middle is off screen are left out, because point would clamp the tap to the
    // edge, beside the item.
    forEachNode(root, [&](Node* n) {
        if (isEnabledItem(n) && onScreen(middleOnScreen(n))) items.push_back(n);
    });
    return items;
}

/// The points of found marks ("o.png" rings) among node's children, in node's space.
std::vector<Vec2> foundRings(Node* node) {
    std::vector<Vec2> rings;
    for (Node* child : node->getChildren())
        if (child->getDumpInfo() == "o.png") rings.push_back(child->getPosition());
    return rings;
}

/// Circles of list without a found ring on their centre, in layer space.
std::vector<Vec2> unfound(const PointList& list, Node* layer) {
    // Rings and circles are compared in the layer's own space, so the rings must be direct
    // children of the layer. The 2 units of slack absorb small differences in position.
    const std::vector<Vec2> rings = foundRings(layer);
    std::vector<Vec2> out;
    for (const auto& c : list) {
        const Vec2 centre{c->circle.x, c->circle.y};
        if (std::none_of(rings.begin(), rings.end(), [&](const Vec2& r) { return r.distance(centre) < 2; }))
            out.push_back(centre);
    }
    return out;
}

/// The nearest of points to from (points not empty).
size_t nearest(const std::vector<Vec2>& points, const Vec2& from) {
    size_t best = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].distance(from) < points[best].distance(from)) best = i;
    return best;
}

}  // namespace

// --- what the child tells apart ---------------------------------------------------------------

void MonkeyChild::gameEntered(const std::string& game) {
    // Joins the game to the icon whose tap led here. An entry without such a tap still counts
    // below but teaches nothing about the slots.
    if (tappedSlot_ >= 0) gameOfSlot_[tappedSlot_] = game;
    tappedSlot_ = -1;
    ++entries_[game];
}

void MonkeyChild::endingReached(const std::string& game) {
    ++endings_[game];
}

int MonkeyChild::wantedSlot(size_t slots) {
    // Pairs compare by endings first and entries second, and all slots sharing the least pair are
    // drawn from. With slots at (1,1), (0,3) and (0,1) the third wins. A slot whose game is
    // unknown counts as (0,0), which is below any known game, so untried icons come first. slots
    // must be at least 1, or the draw has nothing to choose from; onMenu checks that.
    std::vector<int> best;
    std::pair<int, int> least{std::numeric_limits<int>::max(), 0};
    for (size_t s = 0; s < slots; ++s) {
        const auto known = gameOfSlot_.find(int(s));
        const std::pair<int, int> reached =
            known == gameOfSlot_.end() ? std::pair{0, 0}
                                       : std::pair{endings_[known->second], entries_[known->second]};
        if (reached < least) {
            least = reached;
            best.clear();
        }
        if (reached == least) best.push_back(int(s));
    }
    return best[size_t(dice_(0, int(best.size()) - 1))];
}

// --- moves -----------------------------------------------------------------------------------------

Lines MonkeyChild::nextMove() {
    Scene* scene = Director::getInstance()->getRunningScene();
    // During a fade the running scene is the transition itself, so there is nothing to aim at yet.
    // The check for children also covers the front() below.
    if (!scene || dynamic_cast<TransitionFade*>(scene) || scene->getChildren().empty()) return wait(0.5);
    const std::string screen = scene->getChildren().front()->getTypeName();
    if (screen == "LogoScene") return {"host splash-finished"};
    if (monkey::runningGame()) return inGame();
    if (monkey::runningMenu()) return onMenu();
    // The consent form, or whatever else shows: its buttons, the enabled ones only.
    const std::vector<Node*> items = enabledItems(scene);
    if (items.empty()) return wait(0.5);
    return tap(middleOnScreen(items[size_t(dice_(0, int(items.size()) - 1))]));
}

Lines MonkeyChild::onMenu() {
    MainScene* menu = monkey::runningMenu();
    // A tap that started no game (a dialog took it) leads nowhere.
    tappedSlot_ = -1;
    if (menu->getChildByTag(MainScene::kLoadingTag)) return wait(0.5);
    Node* dialog = nullptr;
    for (Node* child : menu->getChildren()) {
        const int tag = child->getTag();
        const bool known = tag == MainScene::kOptionTag || tag == MainScene::kUpdateTag ||
                           tag == MainScene::kPromotionTag || tag == MainScene::kExitTag ||
                           tag == MainScene::kNetworkErrorTag;
        // The loop runs to the end instead of stopping at the first match, so of several open
        // dialogs the last child is kept.
        if (known || std::string_view(child->getTypeName()) == "CommonPopup") dialog = child;  // front-most
    }
    if (dialog) {
        // Closed by its own button, the one tagged 100, most of the time; now and then another one.
        const std::vector<Node*> items = enabledItems(dialog);
        if (items.empty()) return {"back"};
        auto close = std::find_if(items.begin(), items.end(), [](Node* n) { return n->getTag() == 100; });
        // When the roll misses, the draw below covers all the items, the close button included.
        if (close != items.end() && roll() < 70) return tap(middleOnScreen(*close));
        return tap(middleOnScreen(items[size_t(dice_(0, int(items.size()) - 1))]));
    }
    if (!menu->getIsTouchEnabled() || menu->getGameIcons().empty()) return wait(0.5);
    const int slot = wantedSlot(menu->getGameIcons().size());
    const Vec2 p = middleOnScreen(menu->getGameIcons()[size_t(slot)].get());
    // Only an icon at least 80 from either side is tapped, and only then is the slot remembered
    // for gameEntered.
    if (p.x >= 80 && p.x <= kWidth - 80) {
        tappedSlot_ = slot;
        return tap(p);
    }
    // Off screen: the picture is dragged sideways, above the icons and the characters.
    const float dx = std::clamp(kWidth / 2 - p.x, -450.f, 450.f);
    // The drag starts on the side that leaves it room. An icon at x 1500 gives dx -988, cut to
    // -450, so the finger goes from 874 to 424; one at -100 gives 150 to 600. An icon still out of
    // reach is dragged again on the next call.
    const float from = dx > 0 ? 150 : kWidth - 150;
    return dragLine({from, 520}, {from + dx, 520}, 12);
}

Lines MonkeyChild::inGame() {
    GameScene* game = monkey::runningGame();
    // Asked before anything else, because the game's own nodes stay in the tree under the pause
    // menu and would be picked as targets.
    if (const monkey::PauseMenu pause = monkey::openPauseMenu(game); pause.root) {
        const int r = roll();
        Node* button = r < 85 ? pause.resume : r < 95 ? pause.sound : pause.home;
        // The button drawn may be missing; resume then stands in for it, then home, and the back
        // key when neither is there.
        if (!button) button = pause.resume ? pause.resume : pause.home;
        return button ? tap(middleOnScreen(button)) : Lines{"back"};
    }
    // The ending, then the opening: a tap once their tap area listens.
    if (Node* ending = game->getChildByTag(GameScene::kTagEndingLayer)) {
        Node* item = findNode(ending, [](Node* n) { return dynamic_cast<MenuItem*>(n) != nullptr; });
        return item && isEnabledItem(item) ? tap(middleOnScreen(item)) : wait(0.5);
    }
    if (Node* opening = findNode(game, [](Node* n) {
            return dynamic_cast<Menu*>(n) && n->getTag() == GameScene::kTagOpeningTap;
        })) {
        // A menu without children gives null here, which leads to the wait.
        Node* item = opening->getChildren().empty() ? nullptr : opening->getChildren().front();
        return item && isEnabledItem(item) ? tap(middleOnScreen(item)) : wait(0.5);
    }

    if (auto* stages = dynamic_cast<ActivityGame*>(game)) {
        if (GameFormatLayer* activity = stages->activityLayer()) {
            // A stage sliding in, not yet started, or done and waiting for the next one.
            if (!activity->isPlayEnabled() || std::fabs(world(activity, {0, 0}).x) > 1) return wait(0.4);
            if (auto* jigsaw = dynamic_cast<Jigsaw_PuzzleLayer*>(activity)) {
                TableView* tray = jigsaw->getTableView();
                const auto& pieces = jigsaw->getTrayPieces();
                for (size_t i = 0; i < pieces.size(); ++i) {
                    // Tray cells and pieces share their index. A cell the table does not hold at
                    // the moment comes back null and is passed over.
                    TableViewCell* cell = tray->cellAtIndex(ssize_t(i));
                    if (!cell || !pieces[i]->isVisible()) continue;
                    const Vec2 from = world(cell, pieces[i]->getPosition());
                    // A cell can exist while its piece lies outside the visible tray, where a drag
                    // would not start on it. The box is in the jigsaw's space, hence the
                    // conversion back from screen.
                    if (!tray->getBoundingBox().containsPoint(jigsaw->convertToNodeSpace(from))) continue;
                    // The home goes by the piece's tag, not by its index in the tray.
                    const Vec2 home = world(jigsaw, jigsaw->getPiecePoint(pieces[i]->getTag()));
                    return dragLine(from, home, 6);
                }
                return wait(0.3);  // a piece on its way back into the tray
            }
            if (auto* sketch = dynamic_cast<SketchLayer*>(activity)) {
                std::vector<Vec2> left;
                for (const auto& t : sketch->getTargets()) left.push_back(t->point);
                if (left.empty()) return wait(0.4);
                std::vector<Vec2> path = {left[size_t(dice_(0, int(left.size()) - 1))]};
                for (int k = 0; k < 8; ++k) {
                    // Drops the point just reached and any within 1 unit of it; otherwise nearest
                    // would return that same point again. The path gets at most 9 points, the
                    // random start and 8 neighbours.
                    std::erase_if(left, [&](const Vec2& p) { return p.distance(path.back()) < 1; });
                    if (left.empty()) break;
                    path.push_back(left[nearest(left, path.back())]);
                }
                // The path was built in the layer's space, while stroke writes screen coordinates.
                for (Vec2& p : path) p = world(sketch, p);
                return stroke(path);
            }
            if (auto* stickers = dynamic_cast<StickerLayer*>(activity)) {
                std::vector<size_t> waiting;
                for (size_t i = 0; i < stickers->getStickerCount(); ++i)
                    if (stickers->getIcon(i)->getTag() != StickerLayer::kPlaced && stickers->getIcon(i)->isVisible())
                        waiting.push_back(i);
                // Waits while a sticker is still selected, so a new drag begins only after the
                // last one is settled.
                if (waiting.empty() || stickers->getSelectIndex() != -1) return wait(0.3);
                const size_t i = waiting[size_t(dice_(0, int(waiting.size()) - 1))];
                // Icon and mark of the same index belong together.
                return dragLine(placeOf(stickers->getIcon(i)), placeOf(stickers->getMark(i)), 8);
            }
            if (auto* hidden = dynamic_cast<FindHiidenLayer*>(activity)) {
                const std::vector<Vec2> left = unfound(hidden->getCircles(), hidden);
                if (left.empty()) return wait(0.4);
                return tap(world(hidden, left[size_t(dice_(0, int(left.size()) - 1))]));
            }
            if (auto* differences = dynamic_cast<FindWrongLayer*>(activity)) {
                const std::vector<Vec2> left = unfound(differences->getCircles(), differences);
                if (left.empty()) return wait(0.4);
                Vec2 p = left[size_t(dice_(0, int(left.size()) - 1))];
                if (dice_(0, 1)) p.x += kWidth / 2;  // the same difference on the right-hand picture
                return tap(world(differences, p));
            }
            return wait(0.4);
        }
    }
    if (auto* seek = dynamic_cast<GameTamiro03_05*>(game); seek && seek->getStage() == GameTamiro03_05::kHideAndSeek) {
        Sprite* friendSprite = seek->getFriend();
        if (seek->getIsPlayEnable() && seek->getIsCatchable() && friendSprite)
            return tap(middleOnScreen(friendSprite));
        // Looks again after only 9 frames, as the friend may be catchable just for a while.
        return wait(0.15);
    }
    if (auto* squeeze = dynamic_cast<GameTamiro03_20*>(game); squeeze && squeeze->getStage() == GameTamiro03_20::kSqueeze) {
        if (!squeeze->getIsPlayEnable() || !squeeze->getFriend()) return wait(0.3);
        // The place is read once, so the finger lifts where it went down even if the friend moves
        // during the 12 frames of the press.
        const std::string p = point(placeOf(squeeze->getFriend()));
        return {"down 0 " + p, "wait 0.20", "up 0 " + p, "wait 0.55"};
    }
    if (dynamic_cast<GameTamiro03_06*>(game)) {
        // The plane follows the finger's way, not its place: a drag up or down by what lies between the
        // plane and the lane of the next apple ahead, on the left where no tap area of the ending lies.
        Node* plane = findNode(game, [](Node* n) { return n->getDumpInfo().rfind("apple_b_", 0) == 0; });
        if (!plane) return wait(0.3);
        const Vec2 at = placeOf(plane);
        std::vector<Vec2> apples;
        forEachNode(game, [&](Node* n) {
            if (n->getTag() != GameTamiro03_06::kTagApple || n->getDumpInfo() != "apple_c_1.png") return;
            const Vec2 p = placeOf(n);
            // Apples up to 30 behind the plane still count as ahead; those 900 or more in front
            // are ignored.
            if (p.x > at.x - 30 && p.x < at.x + 900) apples.push_back(p);
        });
        if (apples.empty()) return wait(0.3);
        const Vec2 next = *std::min_element(apples.begin(), apples.end(),
                                            [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
        const float dy = next.y - at.y;
        // Less than 20 off the lane is close enough, which spares the plane a string of tiny
        // corrections.
        if (std::fabs(dy) < 20) return wait(0.25);
        // Starting near the opposite edge leaves room for the whole way, which point would
        // otherwise cut short. With the plane at 300 and the apple at 420, dy is 120 and the drag
        // runs from 20 to 140; the other way round it runs from 594 to 474.
        const float y0 = dy > 0 ? 20.f : kHeight - 20.f;
        Lines lines = dragLine({150, y0}, {150, y0 + dy}, 6);
        lines.push_back("wait 0.15");
        return lines;
    }
    // Reached when no case above applies, for instance while an activity game has no activity
    // layer.
    return wait(0.4);
}
