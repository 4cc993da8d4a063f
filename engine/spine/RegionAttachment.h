#pragma once
// A textured rectangle placed on a bone: its corners in bone space are
// computed once at load time from the attachment's placement and the atlas
// region's trim, so posing costs four matrix products per slot.

#include <string>

#include "engine/base/Types.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/Attachment.h"

namespace engine::spine {

class RegionAttachment : public Attachment {
public:
    RegionAttachment() : Attachment(AttachmentType::Region) {}
    /// Corner indices into getLocalCorners() / getUVs().
    enum Corner { BL = 0, TL = 1, TR = 2, BR = 3 };

    /// The atlas region (defaults to the name).
    std::string path;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    Color4F color{1, 1, 1, 1};

    /// Binds the atlas region and precomputes the bone-space corners and texture coordinates.
    void setRegion(const AtlasRegion& region, const AtlasPage& page);
    const AtlasRegion* getRegion() const { return region_; }
    Texture2D* getTexture() const { return texture_; }
    /// Bone-space corners, x/y pairs in the order BL, TL, TR, BR.
    const float* getLocalCorners() const { return corners_; }
    /// Texture coordinates in the same order (v = 0 at the page's top row).
    const float* getUVs() const { return uvs_; }

private:
    const AtlasRegion* region_ = nullptr;
    Texture2D* texture_ = nullptr;  // owned by the atlas page
    float corners_[8] = {};
    float uvs_[8] = {};
};

}  // namespace engine::spine
