#pragma once
// A scrolling list of cells supplied by a data source. Only the cells that
// lie (at least partly) inside the view exist as children of the container;
// cells that scroll out are recycled and handed back by dequeueCell() when
// the data source builds the next one. Vertical tables fill top-down by
// default: cell 0 sits at the top of the container.
//
//   auto* table = TableView::create(this, viewSize);   // this: a TableViewDataSource
//   table->setDelegate(this);
//   table->setContentOffset({0, table->minContainerOffset().y});   // the top of the list
//
// Offsets: the container's bottom-left corner relative to the view. For a
// top-down list the top of the list shows at minContainerOffset(); a list
// shorter than the view stays pinned to the top.

#include <sys/types.h>

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TableViewCell.h"

namespace engine {

class TableView;

/// Supplies the cells; sizes default to cellSizeForTable for every index.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    /// Size of the cell at idx.
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t idx) { return cellSizeForTable(table); }
    /// Size of every cell (when tableCellSizeForIndex is not overridden).
    virtual Size cellSizeForTable(TableView* table) { return {}; }
    /// The cell for idx: a dequeued one refilled, or a new one.
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

/// Hears taps on cells and scrolling; every operation is optional.
class TableViewDelegate : public ScrollViewDelegate {
public:
    /// A touch went down and up on the cell without dragging.
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) {}
    /// The cell is about to leave the view for the reuse queue.
    virtual void tableCellWillRecycle(TableView* table, TableViewCell* cell) {}
};

class TableView : public ScrollView {
public:
    enum class VerticalFillOrder { TOP_DOWN, BOTTOM_UP };

    /// A table of viewSize showing dataSource's cells in container (a new node when null); loads the data.
    static TableView* create(TableViewDataSource* dataSource, const Size& viewSize,
                             Node* container = nullptr);
    bool initWithViewSize(const Size& viewSize, Node* container = nullptr) override;
    const char* getTypeName() const override { return "TableView"; }

    void setDataSource(TableViewDataSource* source) { dataSource_ = source; }
    TableViewDataSource* getDataSource() const { return dataSource_; }
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* getDelegate() const { return tableDelegate_; }

    void setDirection(Direction direction) override;
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return fillOrder_; }

    /// Asks the data source again for the count, the sizes and every visible cell. The distance scrolled
    /// from the start of the list is kept (then clamped).
    void reloadData();
    /// The visible cell of idx, or null when that row is not on screen.
    TableViewCell* cellAtIndex(ssize_t idx) const;
    /// A recycled cell (oldest first), or null; call from tableCellAtIndex.
    TableViewCell* dequeueCell();
    /// Rebuilds the cell of idx through the data source (if it is on screen).
    void updateCellAtIndex(ssize_t idx);
    /// Drops the cell of idx after the data source has removed that row: later cells move up one index.
    void removeCellAtIndex(ssize_t idx);
    /// Number of cells as last read from the data source.
    ssize_t getNumberOfCells() const { return ssize_t(positions_.size()) - 1; }
    /// The cells on screen, in no particular order.
    const std::vector<RefPtr<TableViewCell>>& getVisibleCells() const { return used_; }

    void setContentSize(const Size& size) override;
    Vec2 minContainerOffset() const override;
    Vec2 maxContainerOffset() const override;

protected:
    void onScrolled() override;
    void onTapped(const Vec2& world) override;

private:
    /// Re-reads count and sizes, resizes the container and repositions everything.
    void relayout();
    void layOutCells();
    void addCell(ssize_t idx);
    void recycle(TableViewCell* cell);
    bool isTopDown() const {
        return getDirection() != Direction::HORIZONTAL && fillOrder_ == VerticalFillOrder::TOP_DOWN;
    }
    /// First and last index inside the view (first > last when none).
    void visibleRange(ssize_t& first, ssize_t& last) const;
    /// Bottom-left corner of cell idx in the container.
    Vec2 cellOrigin(ssize_t idx) const;
    Size cellSize(ssize_t idx) const;
    float totalLength() const { return positions_.back(); }

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    VerticalFillOrder fillOrder_ = VerticalFillOrder::TOP_DOWN;
    std::vector<float> positions_{0};  // start of each cell along the list, plus the total
    std::vector<Size> sizes_;
    std::vector<RefPtr<TableViewCell>> used_, freed_;
    bool loaded_ = false;
    bool layingOut_ = false;
};

}  // namespace engine
