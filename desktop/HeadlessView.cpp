/*
 * Makes a view of the given size and autoreleases it.
 */
#include "desktop/HeadlessView.h"

HeadlessView* HeadlessView::create(int width, int height) {
    auto* v = new HeadlessView();
    v->size_ = {float(width), float(height)};
    v->autorelease();
    return v;
}
