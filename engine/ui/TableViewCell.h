#pragma once
// One row (or column) of a TableView. The table sets its index, position
// and size; the data source fills it. Cells scrolled out of view are kept
// for reuse (TableView::dequeueCell) with whatever children they had.

#include <sys/types.h>

#include "engine/scene/Node.h"

namespace engine {

class TableViewCell : public Node {
public:
    static constexpr ssize_t kInvalidIndex = -1;

    /// An empty cell.
    static TableViewCell* create();
    bool init() override;
    const char* getTypeName() const override { return "TableViewCell"; }

    /// The row the cell shows (kInvalidIndex while it waits for reuse).
    ssize_t getIdx() const { return idx_; }
    void setIdx(ssize_t idx) { idx_ = idx; }
    /// Forgets the row (the table does this when the cell leaves the view).
    void reset() { idx_ = kInvalidIndex; }

private:
    ssize_t idx_ = kInvalidIndex;
};

}  // namespace engine
