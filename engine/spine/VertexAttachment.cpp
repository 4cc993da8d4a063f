/*
 * Turns an attachment's vertices into skeleton-space positions, through the slot's bone alone when
 * unweighted, or as a weighted sum over several bones.
 */
#include "engine/spine/VertexAttachment.h"

#include "engine/spine/Skeleton.h"

namespace engine::spine {

void VertexAttachment::computeWorldVertices(const Skeleton& skeleton, const Slot& slot, float* out) const {
    const std::vector<float>& deform = slot.deform;
    // A deform of any other length is ignored, since indexing it by this attachment's layout could
    // run past its end.
    const bool deformed = int(deform.size()) == getDeformLength() && !deform.empty();
    if (bones.empty()) {
        const Bone& bone = slot.getBone();
        const float* v = deformed ? deform.data() : vertices.data();
        const float a = bone.a, b = bone.b, c = bone.c, d = bone.d, x = bone.worldX, y = bone.worldY;
        for (int i = 0; i < vertexCount * 2; i += 2) {
            const float vx = v[i], vy = v[i + 1];
            out[i] = a * vx + b * vy + x;
            out[i + 1] = c * vx + d * vy + y;
        }
        return;
    }
    const std::vector<Bone>& skeletonBones = skeleton.getBones();
    const float* offsets = deformed ? deform.data() : nullptr;
    size_t b = 0, f = 0;
    for (int i = 0; i < vertexCount * 2; i += 2) {
        float wx = 0, wy = 0;
        // b walks the bone list and f the vertex floats: bones {2, 5, 7, 1, 5} means one vertex on
        // bones 5 and 7, then one on bone 5.
        const int n = bones[b++];
        for (int k = 0; k < n; ++k, ++b, f += 3) {
            const Bone& bone = skeletonBones[size_t(bones[b])];
            float vx = vertices[f], vy = vertices[f + 1];
            if (offsets) {
                // Entries take 3 floats in vertices but 2 in the deform, so f = 6 maps to o = 4.
                const size_t o = f / 3 * 2;
                vx += offsets[o];
                vy += offsets[o + 1];
            }
            const float w = vertices[f + 2];
            wx += (bone.a * vx + bone.b * vy + bone.worldX) * w;
            wy += (bone.c * vx + bone.d * vy + bone.worldY) * w;
        }
        out[i] = wx;
        out[i + 1] = wy;
    }
}

}  // namespace engine::spine
