/*
 * Shows a long list through a scroll view, holding cells on screen for just the rows in view.
 * relayout() turns the data source's row sizes into running start positions, which visibleRange()
 * searches. Scrolling and geometry changes reach layOutCells() through onScrolled(); it moves
 * cells that left the view from used_ to freed_ and asks the data source for missing rows.
 * dequeueCell() offers freed cells for reuse. While layingOut_ is set, calls back into the table
 * leave the set of cells alone.
 */
#include "engine/ui/TableView.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize, Node* container) {
    auto* table = new TableView();
    // Must be set before the init call, which ends in reloadData() and already asks for rows.
    table->dataSource_ = dataSource;
    if (!table->initWithViewSize(viewSize, container)) {
        delete table;
        return nullptr;
    }
    table->autorelease();
    return table;
}

bool TableView::initWithViewSize(const Size& viewSize, Node* container) {
    // loaded_ is still false here, so the size and offset set by the base class lay out no cells.
    if (!ScrollView::initWithViewSize(viewSize, container)) return false;
    reloadData();
    return true;
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    tableDelegate_ = delegate;
    // The base keeps its own pointer for scroll notices; both must name the same object.
    ScrollView::setDelegate(delegate);
}

void TableView::setDirection(Direction direction) {
    if (direction == getDirection()) return;
    ScrollView::setDirection(direction);
    if (loaded_) reloadData();
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (order == fillOrder_) return;
    fillOrder_ = order;
    if (loaded_) reloadData();
}

void TableView::setContentSize(const Size& size) {
    ScrollView::setContentSize(size);
    if (!loaded_) return;
    // The container takes its cross size from the view, so it has to be measured again. The offset
    // is then set once more because the base call clamped it against the old container size.
    relayout();
    setContentOffset(getContentOffset());
}

// --- geometry -------------------------------------------------------------------

Size TableView::cellSize(ssize_t idx) const {
    return sizes_[size_t(idx)];
}

Vec2 TableView::cellOrigin(ssize_t idx) const {
    const float start = positions_[size_t(idx)];
    if (getDirection() == Direction::HORIZONTAL) return {start, 0};
    // Top-down rows are placed from the container's top, while y grows upwards. With heights 40,
    // 60 and 100 the positions are 0, 40, 100, 200, so row 0 sits at 200 - 40 = 160 and row 2 at
    // 0.
    if (fillOrder_ == VerticalFillOrder::TOP_DOWN) return {0, totalLength() - positions_[size_t(idx) + 1]};
    return {0, start};
}

Vec2 TableView::minContainerOffset() const {
    Vec2 lo = ScrollView::minContainerOffset();
    // A top-down list shorter than the view stays at the top instead of dropping to the bottom.
    const float length = totalLength() * getContainer()->getScaleY();
    // A list 120 long in a view 300 high gets 180 here and in maxContainerOffset(), which pins its
    // top edge to the top of the view.
    if (isTopDown() && length < getViewSize().height) lo.y = getViewSize().height - length;
    return lo;
}

Vec2 TableView::maxContainerOffset() const {
    Vec2 hi = ScrollView::maxContainerOffset();
    const float length = totalLength() * getContainer()->getScaleY();
    if (isTopDown() && length < getViewSize().height) hi.y = getViewSize().height - length;
    return hi;
}

void TableView::visibleRange(ssize_t& first, ssize_t& last) const {
    const ssize_t n = getNumberOfCells();
    first = 0;
    // First 0 and last -1 form an empty range, so loops up to last do nothing.
    last = -1;
    if (n <= 0) return;
    const Vec2 offset = getContentOffset();
    const Size& view = getViewSize();
    const Node* c = getContainer();
    float lo, hi;  // the visible stretch, measured along the list from its start
    if (getDirection() == Direction::HORIZONTAL) {
        lo = -offset.x / c->getScaleX();
        hi = lo + view.width / c->getScaleX();
    } else {
        // Dividing by the scale turns view distances into container distances. For a top-down list
        // they are then flipped to count from the top, matching positions_.
        const float bottom = -offset.y / c->getScaleY(), top = bottom + view.height / c->getScaleY();
        lo = isTopDown() ? totalLength() - top : bottom;
        hi = isTopDown() ? totalLength() - bottom : top;
    }
    // A cell merely touching an edge of the view is not on screen.
    first = std::upper_bound(positions_.begin() + 1, positions_.end(), lo) - (positions_.begin() + 1);
    // With positions 0, 40, 100, 200 and a visible stretch from 40 to 100, first is 1 and last is
    // 1: row 0 ends exactly at 40 and row 2 starts exactly at 100, so both are left out.
    last = (std::lower_bound(positions_.begin(), positions_.begin() + n, hi) - positions_.begin()) - 1;
}

// --- data -----------------------------------------------------------------------

void TableView::relayout() {
    // Without a data source there are no rows, so the loop below does not touch the null pointer.
    ssize_t n = dataSource_ ? dataSource_->numberOfCellsInTableView(this) : 0;
    if (n < 0) {
        log("TableView: the data source reported %zd cells; showing none", n);
        n = 0;
    }
    const bool horizontal = getDirection() == Direction::HORIZONTAL;
    sizes_.resize(size_t(n));
    // One entry more than there are rows: row i runs from positions_[i] to positions_[i + 1].
    positions_.resize(size_t(n) + 1);
    positions_[0] = 0;
    for (ssize_t i = 0; i < n; ++i) {
        sizes_[size_t(i)] = dataSource_->tableCellSizeForIndex(this, i);
        const float length = horizontal ? sizes_[size_t(i)].width : sizes_[size_t(i)].height;
        // A negative length counts as zero, which keeps positions_ ascending as the binary
        // searches in visibleRange() require.
        positions_[size_t(i) + 1] = positions_[size_t(i)] + std::max(0.f, length);
    }
    const Size& view = getViewSize();
    getContainer()->setContentSize(horizontal ? Size{totalLength(), view.height}
                                              : Size{view.width, totalLength()});
}

void TableView::reloadData() {
    if (layingOut_) {
        log("TableView: reloadData while the table asks its data source; ignored");
        return;
    }
    // Recycling in row order matters because dequeueCell() takes from the front: if freed_ was
    // empty and the same rows stay visible, a data source that dequeues gets each row's former
    // cell back.
    std::sort(used_.begin(), used_.end(),
              [](const auto& a, const auto& b) { return a->getIdx() < b->getIdx(); });
    while (!used_.empty()) recycle(used_.front().get());

    // Read before relayout() overwrites the lengths.
    const float oldLength = totalLength();
    const Vec2 oldOffset = getContentOffset();
    const bool firstLoad = !loaded_;
    relayout();
    // Must precede setContentOffset() below, since layOutCells() does nothing until the table is
    // loaded.
    loaded_ = true;
    // If a top-down list grows from 1000 to 1100 at offset -500, the target is -500 + 1000 - 1100
    // = -600; the container's top stays 500 above the view's bottom. A first load of 1000 in a
    // view of 300 starts at -700, showing row 0 at the top.
    Vec2 target = oldOffset;
    // Top-down, the container grows or shrinks at its top: keep the part scrolled past where it was.
    if (isTopDown())
        target.y = firstLoad ? getViewSize().height - totalLength() : oldOffset.y + oldLength - totalLength();
    setContentOffset(target);
}

void TableView::removeCellAtIndex(ssize_t idx) {
    if (idx < 0 || idx >= getNumberOfCells()) {
        log("TableView: no cell %zd to remove (%zd cells)", idx, getNumberOfCells());
        return;
    }
    if (layingOut_) {
        log("TableView: removeCellAtIndex while the table asks its data source; ignored");
        return;
    }
    // The data source should have dropped the row already, as relayout() below asks it for the new
    // count.
    if (TableViewCell* cell = cellAtIndex(idx)) recycle(cell);
    // Later rows move up by one index, so that a cell on screen stays with its data: after
    // removing row 3, the cell of row 4 becomes row 3 and is only repositioned.
    for (const auto& cell : used_)
        if (cell->getIdx() > idx) cell->setIdx(cell->getIdx() - 1);
    const float oldLength = totalLength();
    const Vec2 oldOffset = getContentOffset();
    relayout();
    Vec2 target = oldOffset;
    if (isTopDown()) target.y = oldOffset.y + oldLength - totalLength();
    setContentOffset(target);
}

// Fetches the row's cell anew but keeps the size from the last relayout(); a changed row size
// needs reloadData().
void TableView::updateCellAtIndex(ssize_t idx) {
    if (idx < 0 || idx >= getNumberOfCells()) {
        log("TableView: no cell %zd to update (%zd cells)", idx, getNumberOfCells());
        return;
    }
    if (layingOut_) return;
    if (TableViewCell* cell = cellAtIndex(idx)) recycle(cell);
    ssize_t first, last;
    visibleRange(first, last);
    // A row out of view is fetched when it scrolls in.
    if (idx < first || idx > last) return;
    layingOut_ = true;
    addCell(idx);
    layingOut_ = false;
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) const {
    for (const auto& cell : used_)
        if (cell->getIdx() == idx) return cell.get();
    return nullptr;
}

TableViewCell* TableView::dequeueCell() {
    if (freed_.empty()) return nullptr;
    // Holds the cell while erasing drops the pool's reference.
    RefPtr<TableViewCell> cell = freed_.front();
    freed_.erase(freed_.begin());
    // Handed out like a new cell: alive until the frame ends unless the table takes it back.
    cell->retain();
    cell->autorelease();
    return cell.get();
}

// --- cells on screen ------------------------------------------------------------

void TableView::onScrolled() {
    layOutCells();
}

void TableView::layOutCells() {
    // An offset set by the data source or delegate during a layout still moves the container, but
    // the cells are not laid out again until the next change.
    if (!loaded_ || layingOut_) return;
    layingOut_ = true;
    ssize_t first, last;
    visibleRange(first, last);
    // The index stays put after recycle(), which erases the entry and lets the next one slide into
    // its place.
    for (size_t i = 0; i < used_.size();) {
        TableViewCell* cell = used_[i].get();
        if (cell->getIdx() < first || cell->getIdx() > last) {
            recycle(cell);
            continue;
        }
        // Cells that stay are placed again too, because a relayout may have changed their size or
        // origin.
        cell->setContentSize(cellSize(cell->getIdx()));
        cell->setPosition(cellOrigin(cell->getIdx()));
        ++i;
    }
    // Runs after the recycling above, so cells that just left the view can be dequeued for the new
    // rows.
    for (ssize_t idx = first; idx <= last; ++idx)
        if (!cellAtIndex(idx)) addCell(idx);
    layingOut_ = false;
}

void TableView::addCell(ssize_t idx) {
    TableViewCell* cell = dataSource_ ? dataSource_->tableCellAtIndex(this, idx) : nullptr;
    if (!cell) {
        log("TableView: the data source gave no cell for index %zd", idx);
        return;
    }
    RefPtr<TableViewCell> keep(cell);
    // One node cannot stand for two rows. The earlier row keeps it and this one stays empty until
    // a later layout asks again.
    if (std::any_of(used_.begin(), used_.end(), [cell](const auto& c) { return c.get() == cell; })) {
        log("TableView: the data source gave the cell of row %zd again for row %zd; ignored", cell->getIdx(),
            idx);
        return;
    }
    // A data source may return a cell it kept itself instead of dequeuing it; left in freed_, that
    // cell could be handed out again while on screen.
    std::erase_if(freed_, [cell](const auto& c) { return c.get() == cell; });
    cell->setIdx(idx);
    cell->setContentSize(cellSize(idx));
    cell->setPosition(cellOrigin(idx));
    if (cell->getParent() != getContainer()) {
        if (cell->getParent()) {
            log("TableView: cell %zd belonged to another node; moved", idx);
            cell->removeFromParentAndCleanup(false);
        }
        getContainer()->addChild(cell);
    }
    used_.push_back(keep);
}

void TableView::recycle(TableViewCell* cell) {
    // Erasing the entry from used_ and leaving the container may drop the last other references.
    // The delegate is told first, while the cell still has its index and place.
    RefPtr<TableViewCell> keep(cell);
    if (tableDelegate_) tableDelegate_->tableCellWillRecycle(this, cell);
    std::erase_if(used_, [cell](const auto& c) { return c.get() == cell; });
    // No cleanup: the cell and what it holds keep their actions for when they come back.
    if (cell->getParent() == getContainer()) getContainer()->removeChild(cell, false);
    cell->reset();
    freed_.push_back(keep);
}

void TableView::onTapped(const Vec2& world) {
    if (!tableDelegate_) return;
    // Cell positions are in container space, so the tap has to be converted there and not into the
    // view's space.
    const Vec2 local = getContainer()->convertToNodeSpace(world);
    for (const auto& cell : used_) {
        const Size& s = cellSize(cell->getIdx());
        if (Rect{cell->getPosition(), s}.containsPoint(local)) {
            // The delegate may reload the table and change used_, so the cell is held here and the
            // loop is left right after the call.
            RefPtr<TableViewCell> keep(cell);
            tableDelegate_->tableCellTouched(this, keep.get());
            return;
        }
    }
}

}  // namespace engine
