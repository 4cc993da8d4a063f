#include "engine/spine/MeshAttachment.h"

namespace engine::spine {

void MeshAttachment::setRegion(const AtlasRegion& region, const AtlasPage& page) {
    region_ = &region;
    texture_ = page.texture.get();
    updateUVs();
}

void MeshAttachment::updateUVs() {
    if (!region_) return;
    const AtlasRegion& region = *region_;
    // Image coordinates cover the untrimmed picture; the region holds only the trimmed part, whose top-left
    // lies offsetX in from the left and (original height − height − offsetY) down from the top.
    const float w = float(region.width), h = float(region.height);
    const float left = region.offsetX, top = region.originalHeight - h - region.offsetY;
    const float ow = region.originalWidth > 0 ? region.originalWidth : w;
    const float oh = region.originalHeight > 0 ? region.originalHeight : h;
    // The region's upright image is a parallelogram on the page (a rectangle, turned or not): page
    // coordinates are the top-left corner plus s along its top edge and t down its left edge.
    const float ux = region.trU - region.tlU, uy = region.trV - region.tlV;
    const float vx = region.blU - region.tlU, vy = region.blV - region.tlV;
    uvs_.resize(regionUVs.size());
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        const float s = w > 0 ? (regionUVs[i] * ow - left) / w : 0;
        const float t = h > 0 ? (regionUVs[i + 1] * oh - top) / h : 0;
        uvs_[i] = region.tlU + s * ux + t * vx;
        uvs_[i + 1] = region.tlV + s * uy + t * vy;
    }
}

void MeshAttachment::copyGeometryFrom(const MeshAttachment& parent) {
    bones = parent.bones;
    vertices = parent.vertices;
    vertexCount = parent.vertexCount;
    regionUVs = parent.regionUVs;
    triangles = parent.triangles;
    hullLength = parent.hullLength;
    updateUVs();
}

}  // namespace engine::spine
