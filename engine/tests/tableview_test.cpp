// Table views: which cells exist for an offset, reuse, dragging, touch
// scrolling switched off by an owner that picks from the table, reload and
// removal.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/ui/TableView.h"
#include "support/input_fixture.h"

using namespace engine;
using engine::testing::InputFixture;

namespace {

// Rows of 100 × 40 in a 100 × 100 view; a cell's tag is the item it shows.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // Counts each request as created or reused, so created + reused is the number of times the
    // table has asked for a cell. The tests read that sum to tell a rebuild from a row left alone.
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        TableViewCell* cell = table->dequeueCell();
        if (cell) {
            ++reused;
        } else {
            cell = TableViewCell::create();
            ++created;
        }
        cell->setTag(items[size_t(idx)]);
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return ssize_t(items.size()); }
    Size cellSizeForTable(TableView*) override { return size; }
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getTag()); }
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }

    std::vector<int> items;
    Size size{100, 40};
    int created = 0, reused = 0, scrolls = 0;
    std::vector<int> touched;
};

// The view's bottom-left corner is at (200, 100) in the scene: it covers x 200…300, y 100…200.
class TableViewTest : public InputFixture {
public:
    // Some tests call this again for each case to get a new table. Only items is refilled: size,
    // the counters and touched keep their values from the case before.
    void SetUp() override {
        InputFixture::SetUp();
        rows.items = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        owner = addNode();
        table = TableView::create(&rows, {100, 100});
        table->setDelegate(&rows);
        table->setPosition(200, 100);
        owner->addChild(table);
        step();
    }

    /// Visible rows as "index:tag" pairs in index order.
    std::vector<std::pair<ssize_t, int>> visible() const {
        std::vector<std::pair<ssize_t, int>> out;
        for (const auto& cell : table->getVisibleCells()) out.emplace_back(cell->getIdx(), cell->getTag());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<ssize_t> visibleIndices() const {
        std::vector<ssize_t> out;
        for (const auto& [idx, tag] : visible()) out.push_back(idx);
        return out;
    }

    Rows rows;
    Node* owner = nullptr;
    TableView* table = nullptr;
};

using Indices = std::vector<ssize_t>;

}  // namespace

// Ten rows of 40 make a container 400 high, so the top shows at offset 100 - 400 = -300. Row i has
// its bottom edge at 360 - 40 * i: 360 for row 0, 280 for row 2. The view then covers container y
// 300 to 400, which takes in rows 0 and 1 and the upper half of row 2 (280 to 320).
TEST_F(TableViewTest, StartsAtTheTopWithCellsForTheVisibleRowsOnly) {
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -300));
    EXPECT_EQ(table->getContainer()->getContentSize(), Size(100, 400));
    EXPECT_EQ(visibleIndices(), (Indices{0, 1, 2}));
    EXPECT_EQ(rows.created, 3);
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 3u);
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 360)) << "row 0 at the top of the container";
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Vec2(0, 280));
    EXPECT_EQ(table->cellAtIndex(0)->getContentSize(), Size(100, 40));
    EXPECT_EQ(table->cellAtIndex(3), nullptr);
    EXPECT_EQ(table->minContainerOffset(), Vec2(0, -300));
    EXPECT_EQ(table->maxContainerOffset(), Vec2(0, 0));
}

// An offset y shows container heights -y to -y + 100, and row i fills 360 - 40 * i to 400 - 40 *
// i. At -150 that is 150 to 250, which cuts rows 3 (240 to 280) and 6 (120 to 160) and holds 4 and
// 5 whole, so four cells are needed. Offsets of 50 and -1000 lie outside -300 to 0 and end at the
// nearer limit.
TEST_F(TableViewTest, OffsetsAreClampedAndDecideTheVisibleRows) {
    struct Case {
        float y, expectedY;
        Indices rows;
    } cases[] = {
        {-300, -300, {0, 1, 2}},    {-280, -280, {0, 1, 2}},  // row 3 only touches the bottom edge
        {-260, -260, {1, 2, 3}},                              // row 0 only touches the top edge
        {-150, -150, {3, 4, 5, 6}}, {0, 0, {7, 8, 9}},       {50, 0, {7, 8, 9}}, {-1000, -300, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        table->setContentOffset({30, c.y});
        EXPECT_EQ(table->getContentOffset(), Vec2(0, c.expectedY))
            << "no sideways scrolling in a vertical list";
        EXPECT_EQ(visibleIndices(), c.rows);
        for (const auto& [idx, tag] : visible()) EXPECT_EQ(tag, rows.items[size_t(idx)]);
        EXPECT_EQ(table->getContainer()->getChildrenCount(), c.rows.size())
            << "recycled cells leave the container";
    }
}

TEST_F(TableViewTest, ScrollingThroughReusesCells) {
    // 31 offsets are set, but the first is the one the table already has. The 30 scroll reports
    // expected below therefore also show that an unchanged offset is not reported.
    for (float y = -300; y <= 0; y += 10) table->setContentOffset({0, y});
    EXPECT_EQ(visibleIndices(), (Indices{7, 8, 9}));
    EXPECT_LE(rows.created, 4) << "never more cells than fit in the view plus one";
    EXPECT_EQ(rows.created + rows.reused, 10) << "each row asked for once on the way down";
    EXPECT_EQ(rows.scrolls, 30);
}

TEST_F(TableViewTest, RecycledCellsKeepWhatTheirChildrenWereDoing) {
    Node* child = Node::create();
    child->schedule([](float) {}, 1, "blink");
    table->cellAtIndex(0)->addChild(child);
    table->setContentOffset({0, -260});  // row 0 leaves the view; its cell comes back as row 3
    EXPECT_EQ(child->getParent(), table->cellAtIndex(3));
    EXPECT_TRUE(child->isRunning());
    EXPECT_TRUE(Director::getInstance()->getScheduler().isScheduled("blink", child));
}

// The offset moves by the finger's vertical travel and is held within -300 to 0. Going from 110 to
// 190 gives -300 + 80 = -220, and going on to 600 would give 190, so it stops at 0. The last case
// goes down at x 350, right of the view's edge at 300, so its move of 100 counts for nothing.
TEST_F(TableViewTest, DraggingMovesTheContentWithTheFinger) {
    struct Case {
        const char* name;
        Vec2 down;
        std::vector<Vec2> moves;
        float expectedY;
    } cases[] = {
        {"up by 20", {250, 150}, {{250, 160}, {250, 170}}, -280},
        {"sideways only", {250, 150}, {{290, 150}}, -300},
        {"past the end", {250, 110}, {{250, 190}, {250, 600}}, 0},
        {"past the start", {250, 150}, {{250, 100}}, -300},
        {"down outside the view", {350, 150}, {{350, 250}}, -300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table->setContentOffset({0, -300});
        dispatcher().dispatchTouchBegan(0, c.down);
        for (const Vec2& p : c.moves) dispatcher().dispatchTouchMoved(0, p);
        dispatcher().dispatchTouchEnded(0, c.moves.back());
        EXPECT_EQ(table->getContentOffset().y, c.expectedY);
    }
    EXPECT_TRUE(rows.touched.empty()) << "drags are not taps";
}

// At the starting offset a scene height y maps to container height y - 100 + 300. So 190 gives 390
// in row 0, 130 gives 330 in row 1 and 105 gives 305 in row 2.
TEST_F(TableViewTest, ATapReportsTheCellUnderIt) {
    struct Case {
        Vec2 at;
        std::vector<int> touched;
    } cases[] = {
        {{250, 190}, {0}},
        {{250, 130}, {1}},
        {{250, 105}, {2}},
        {{350, 150}, {}},
    };
    for (const auto& c : cases) {
        rows.touched.clear();
        tap(0, c.at);
        EXPECT_EQ(rows.touched, c.touched) << c.at.y;
    }
    rows.touched.clear();
    dispatcher().dispatchTouchBegan(0, {250, 150});
    // The content follows the finger by 5, so container height 350 stays under it and row 1 is
    // still the one reported.
    dispatcher().dispatchTouchMoved(0, {250, 155});  // within the slop, and it scrolls
    dispatcher().dispatchTouchEnded(0, {250, 155});
    EXPECT_EQ(rows.touched, (std::vector<int>{1}));
    EXPECT_EQ(table->getContentOffset().y, -295);
}

TEST_F(TableViewTest, AnOwnerBehindSeesTheSameTouchAndCanStopTheScrolling) {
    // The jigsaw pattern: the layer under the table picks a piece and switches scrolling off.
    auto* l = listen(owner, "owner", true);
    // Replaces the fixture's began handler, so it has to write its own log entry. The owner is the
    // table's parent and is offered the touch after it, so scrolling goes off when the table has
    // already been offered this finger.
    l->onTouchBegan = [&](Touch* t, Event*) {
        record("owner", 'b', t);
        table->setTouchEnabled(false);
        return true;
    };
    dispatcher().dispatchTouchBegan(0, {250, 150});
    dispatcher().dispatchTouchMoved(0, {250, 180});
    // Without the switch the 30 points of travel would have moved the offset to -270.
    EXPECT_EQ(table->getContentOffset().y, -300);

    // Switched back on mid-drag (a piece snapped into place): this finger still does not scroll.
    table->setTouchEnabled(true);
    dispatcher().dispatchTouchMoved(0, {250, 190});
    dispatcher().dispatchTouchEnded(0, {250, 190});
    EXPECT_EQ(table->getContentOffset().y, -300);
    EXPECT_EQ(take(), "owner.b0 owner.m0 owner.m0 owner.e0");

    // The next finger scrolls again.
    l->onTouchBegan = nullptr;
    dispatcher().dispatchTouchBegan(0, {250, 150});
    dispatcher().dispatchTouchMoved(0, {250, 180});
    dispatcher().dispatchTouchEnded(0, {250, 180});
    EXPECT_EQ(table->getContentOffset().y, -270);
}

TEST_F(TableViewTest, TouchScrollingOffAndHiddenTablesIgnoreFingers) {
    struct Case {
        const char* name;
        std::function<void(TableViewTest&)> setup;
    } cases[] = {
        {"scrolling off", [](TableViewTest& f) { f.table->setTouchEnabled(false); }},
        {"table hidden", [](TableViewTest& f) { f.table->setVisible(false); }},
        {"owner hidden", [](TableViewTest& f) { f.owner->setVisible(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a visible table with scrolling on, as the setting made by the case
        // before would otherwise still hold.
        SetUp();
        c.setup(*this);
        dispatcher().dispatchTouchBegan(0, {250, 150});
        dispatcher().dispatchTouchMoved(0, {250, 180});
        dispatcher().dispatchTouchEnded(0, {250, 180});
        EXPECT_EQ(table->getContentOffset().y, -300);
        EXPECT_TRUE(rows.touched.empty());
    }
}

// The item is erased from the data first, so a table that asks for cells during the removal sees
// the new list. Nine rows make 360, the top moves to 100 - 360 = -260, and row 1 now sits at 360 -
// 80 = 280 showing item 2.
TEST_F(TableViewTest, RemovingARowMovesTheLaterOnesUpAndKeepsTheTop) {
    rows.items.erase(rows.items.begin() + 1);
    table->removeCellAtIndex(1);
    EXPECT_EQ(table->getNumberOfCells(), 9);
    EXPECT_EQ(table->getContainer()->getContentSize(), Size(100, 360));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -260)) << "still showing the top";
    EXPECT_EQ(visible(), (std::vector<std::pair<ssize_t, int>>{{0, 0}, {1, 2}, {2, 3}}));
    EXPECT_EQ(table->cellAtIndex(1)->getPosition(), Vec2(0, 280));

    table->reloadData();
    EXPECT_EQ(visible(), (std::vector<std::pair<ssize_t, int>>{{0, 0}, {1, 2}, {2, 3}}));
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 3u);
}

// At -200 the list is 100 down from its top at -300. Fifteen rows make 600 with the top at -500,
// so the same distance gives -400 and the same rows stay in view.
TEST_F(TableViewTest, ReloadKeepsTheDistanceScrolledFromTheTop) {
    table->setContentOffset({0, -200});
    EXPECT_EQ(visibleIndices(), (Indices{2, 3, 4}));
    for (int i = 10; i < 15; ++i) rows.items.push_back(i);
    table->reloadData();
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -400));
    EXPECT_EQ(visibleIndices(), (Indices{2, 3, 4}));

    // Two rows are only 80 high, so the offset turns positive, 100 - 80 = 20, to keep them against
    // the upper edge. Row 0's top is then at 40 + 40 + 20 = 100 in the view, which is 200 in the
    // scene.
    rows.items.resize(2);
    table->reloadData();
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 20)) << "a short list stays at the top";
    EXPECT_EQ(visibleIndices(), (Indices{0, 1}));
    EXPECT_EQ(table->cellAtIndex(0)->convertToWorldSpace({0, 40}), Vec2(200, 200));

    rows.items.clear();
    table->reloadData();
    EXPECT_TRUE(visible().empty());
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 0u);
}

TEST_F(TableViewTest, UpdatingAVisibleRowAsksTheDataSourceAgain) {
    rows.items[1] = 99;
    // The count of three children below shows that the new cell replaces the old one instead of
    // joining it.
    table->updateCellAtIndex(1);
    EXPECT_EQ(table->cellAtIndex(1)->getTag(), 99);
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 3u);
    const int before = rows.created + rows.reused;
    table->updateCellAtIndex(8);  // off screen: nothing to rebuild
    EXPECT_EQ(rows.created + rows.reused, before);
}

TEST_F(TableViewTest, OtherDirectionsAndFillOrders) {
    struct Case {
        const char* name;
        ScrollView::Direction direction;
        TableView::VerticalFillOrder order;
        Size cell;
        Vec2 offset, cell1;
        Size container;
    } cases[] = {
        {"bottom-up",
         ScrollView::Direction::VERTICAL,
         TableView::VerticalFillOrder::BOTTOM_UP,
         {100, 40},
         {0, 0},
         {0, 40},
         {100, 400}},
        {"horizontal",
         ScrollView::Direction::HORIZONTAL,
         TableView::VerticalFillOrder::TOP_DOWN,
         {40, 100},
         {0, 0},
         {40, 0},
         {400, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The cell size changes after SetUp has laid the table out, and reloadData is not called,
        // so the calls below have to pick it up. Row 1 then lies one cell along: y 40 from the
        // bottom, or x 40 from the left.
        rows.size = c.cell;
        table->setVerticalFillOrder(c.order);
        table->setDirection(c.direction);
        table->setContentOffset({0, 0});
        EXPECT_EQ(table->getContentOffset(), c.offset);
        EXPECT_EQ(table->getContainer()->getContentSize(), c.container);
        EXPECT_EQ(visibleIndices(), (Indices{0, 1, 2}));
        ASSERT_NE(table->cellAtIndex(1), nullptr);
        EXPECT_EQ(table->cellAtIndex(1)->getPosition(), c.cell1);
    }
}
