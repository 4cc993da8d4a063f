/*
 * Builds empty, autoreleased table cells.
 */
#include "engine/ui/TableViewCell.h"

namespace engine {

TableViewCell* TableViewCell::create() {
    return createAutoreleased<TableViewCell>();
}

bool TableViewCell::init() {
    // TableView::cellOrigin() gives bottom-left corners, so position must mean that corner.
    setAnchorPoint({0, 0});
    return true;
}

}  // namespace engine
