#pragma once
// A textured mesh: vertices (weighted or not) with texture coordinates and
// the triangles that join them. A linked mesh shares another mesh's geometry
// with its own image, and optionally that mesh's deform keys.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/spine/Atlas.h"
#include "engine/spine/VertexAttachment.h"

namespace engine::spine {

class MeshAttachment : public VertexAttachment {
public:
    MeshAttachment() : VertexAttachment(AttachmentType::Mesh) {}

    /// Binds the atlas region and maps the mesh's image coordinates to page coordinates (trim and
    /// rotation taken into account).
    void setRegion(const AtlasRegion& region, const AtlasPage& page);
    const AtlasRegion* getRegion() const { return region_; }
    Texture2D* getTexture() const { return texture_; }
    /// Page texture coordinates, u, v per vertex (v = 0 at the page's top row).
    const std::vector<float>& getUVs() const { return uvs_; }
    /// Takes the geometry of the mesh this one is linked to (vertices, weights, triangles, hull).
    void copyGeometryFrom(const MeshAttachment& parent);

    /// The atlas region (defaults to the name).
    std::string path;
    /// Image coordinates per vertex as the file gives them (0..1 over the untrimmed image, v down).
    std::vector<float> regionUVs;
    std::vector<uint16_t> triangles;
    int hullLength = 0;
    float width = 0, height = 0;

private:
    void updateUVs();

    const AtlasRegion* region_ = nullptr;
    Texture2D* texture_ = nullptr;  // owned by the atlas page
    std::vector<float> uvs_;
};

}  // namespace engine::spine
