/*
 * Works out the four corners of an image in its bone's space, along with their texture
 * coordinates. Scale is applied first, then rotation, then the offset x, y, so setRegion has to
 * run again after any of these or the size changes.
 */
#include "engine/spine/RegionAttachment.h"

#include <cmath>

namespace engine::spine {

void RegionAttachment::setRegion(const AtlasRegion& region, const AtlasPage& page) {
    region_ = &region;
    texture_ = page.texture.get();
    // The region's trim, scaled from atlas pixels to skeleton units.
    const float kx = region.originalWidth > 0 ? width / region.originalWidth : 0;
    // Trimmed edges stay empty: with height 100, originalHeight 50, offsetY 5, a region height of
    // 40 and scaleY 1, ky is 2, bottom -40 and top 40.
    const float ky = region.originalHeight > 0 ? height / region.originalHeight : 0;
    const float left = (-width / 2 + region.offsetX * kx) * scaleX;
    const float bottom = (-height / 2 + region.offsetY * ky) * scaleY;
    const float right = left + region.width * kx * scaleX;
    const float top = bottom + region.height * ky * scaleY;

    const float rad = degreesToRadians(rotation);
    const float cs = std::cos(rad), sn = std::sin(rad);
    auto place = [&](int corner, float lx, float ly) {
        corners_[corner * 2] = lx * cs - ly * sn + x;
        corners_[corner * 2 + 1] = lx * sn + ly * cs + y;
    };
    place(BL, left, bottom);
    place(TL, left, top);
    place(TR, right, top);
    place(BR, right, bottom);

    const float uv[8] = {region.blU, region.blV, region.tlU, region.tlV,
                         region.trU, region.trV, region.brU, region.brV};
    for (int i = 0; i < 8; ++i) uvs_[i] = uv[i];
}

}  // namespace engine::spine
