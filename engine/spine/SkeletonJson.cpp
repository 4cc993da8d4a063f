/*
 * Turns skeleton JSON text and a loaded atlas into a SkeletonData, or into null and a log line.
 * SkeletonJson::readFiles() fetches the files and hands the text to read(), which makes a reader
 * for that one text. The reader takes bones, slots, constraints, skins, events and then
 * animations, because later sections look up earlier ones by name. A malformed section logs
 * through fail() and returns false, which travels up until the half-built data is deleted. v4_,
 * set from the version before the sections are read, chooses between the 3.x and 4.x layouts.
 */
#include "engine/spine/SkeletonJson.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/spine/BoneTimelines.h"
#include "engine/spine/ConstraintTimelines.h"
#include "engine/spine/DeformTimeline.h"
#include "engine/spine/MeshAttachment.h"
#include "engine/spine/SkeletonData.h"
#include "engine/spine/SkeletonTimelines.h"
#include "engine/spine/SlotTimelines.h"

namespace engine::spine {
namespace {

using Value = rapidjson::Value;

// A value of the wrong type counts as absent, so "x": "5" gives the fallback and no error. obj
// must already be known to be an object, since rapidjson's FindMember() asserts it; callers
// therefore test IsObject() first.
float getFloat(const Value& obj, const char* key, float fallback) {
    auto it = obj.FindMember(key);
    return it != obj.MemberEnd() && it->value.IsNumber() ? it->value.GetFloat() : fallback;
}

// Takes true and false alone: a number such as 1 is not converted and gives the fallback.
bool getBool(const Value& obj, const char* key, bool fallback) {
    auto it = obj.FindMember(key);
    return it != obj.MemberEnd() && it->value.IsBool() ? it->value.GetBool() : fallback;
}

// The result points into the parsed document or is the fallback itself, so it lives no longer than
// they do. Text that goes into the skeleton is copied into a std::string.
const char* getString(const Value& obj, const char* key, const char* fallback) {
    auto it = obj.FindMember(key);
    return it != obj.MemberEnd() && it->value.IsString() ? it->value.GetString() : fallback;
}

// Tells an absent member (null) from one that is present with the wrong type, which the getters
// above cannot do. Callers use it where an absent section is fine but a malformed one must be
// refused. A JSON null counts as present.
const Value* getMember(const Value& obj, const char* key) {
    auto it = obj.FindMember(key);
    return it == obj.MemberEnd() ? nullptr : &it->value;
}

/// The index of the constraint of that name in a list of one kind's, or -1.
template <class Constraints>
int constraintIndex(const Constraints& all, std::string_view name) {
    // The first match wins. The result is a position in the list that was searched, so it stays
    // right only while that list keeps its order.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name == name) return int(i);
    return -1;
}

// A bone's transform mode by its name in the file.
bool parseTransformMode(const char* name, TransformMode& out) {
    static const std::pair<const char*, TransformMode> modes[] = {
        {"normal", TransformMode::Normal},
        {"onlyTranslation", TransformMode::OnlyTranslation},
        {"noRotationOrReflection", TransformMode::NoRotationOrReflection},
        {"noScale", TransformMode::NoScale},
        {"noScaleOrReflection", TransformMode::NoScaleOrReflection}};
    // The comparison is exact, upper and lower case included. An unknown name leaves out
    // untouched, and the caller makes the error message.
    auto it = std::find_if(std::begin(modes), std::end(modes),
                           [&](const auto& m) { return std::string_view(m.first) == name; });
    if (it == std::end(modes)) return false;
    out = it->second;
    return true;
}

// Two hex digits to 0..255, or -1 when either is not one: '8' and 'F' give 8 * 16 + 15 = 143.
int hexByte(char hi, char lo) {
    auto nibble = [](char ch) {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    const int h = nibble(hi), l = nibble(lo);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

// "RRGGBBAA" (or "RRGGBB" for dark colours, alpha 1).
bool parseColor(const char* text, Color4F& out) {
    // The length is settled first, so the loop below can read digits in pairs without running past
    // the end. "FF8000" has three pairs and gives 1, 128/255 and 0; the fourth channel keeps its
    // initial 1.
    const size_t n = std::char_traits<char>::length(text);
    if (n != 6 && n != 8) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < n / 2; ++i) {
        const int v = hexByte(text[i * 2], text[i * 2 + 1]);
        if (v < 0) return false;
        c[i] = v / 255.f;
    }
    // Written once the whole text has parsed, so a bad colour leaves the caller's default as it
    // was.
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

}  // namespace

// Holds the state of one load: data_, skipped_ and linkedMeshes_ fill up during read() and are not
// emptied for a second one, so a reader serves a single text. The atlas is held by plain pointer
// until the data takes it over, so the caller keeps it alive until then.
class SkeletonJsonReader {
public:
    SkeletonJsonReader(Atlas* atlas, float scale, const std::string& file)
        : atlas_(atlas), scale_(scale), file_(file) {}

    SkeletonData* read(const std::string& json);

private:
    // The attribute has the compiler check the arguments against the format. The positions are 2
    // and 3 because the hidden this pointer counts as the first.
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Notes something the runtime does without. Unlike fail() it lets the load go on. Counts add
    // up per text, and read() puts them into the data and one log line at the end; the map keeps
    // that list sorted.
    void skip(const std::string& what, int count = 1) {
        if (count > 0) skipped_[what] += count;
    }
    bool readBones(const Value& root);
    bool readSlots(const Value& root);
    bool readSkins(const Value& root);
    bool readSkin(const std::string& name, const Value& attachments);
    bool readAttachment(Skin& skin, int slot, const std::string& key, const Value& map);
    bool bindRegion(const std::string& path, const std::string& key, const AtlasRegion*& region,
                    const AtlasPage*& page);
    // count 0 means the attachment has no sequence. start is the number in frame 0's region name,
    // digits the padding width, and setup the zero-based frame shown in the setup pose.
    struct Sequence {
        int count = 0, start = 1, digits = 0, setup = 0;
        std::string path;
        std::string framePath(int frame) const;
    };
    bool readSequence(const Value& map, const std::string& key, const std::string& path, Sequence& out);
    template <class Make>
    bool readSequenceFrames(Attachment& attachment, const Sequence& sequence, Make made);
    bool readAttachmentColor(const Value& map, const std::string& key, Color4F& out);
    bool readFloats(const Value& map, const char* field, float scale, std::vector<float>& out);
    bool readMesh(const Value& map, const std::string& key, MeshAttachment& mesh);
    bool readVertices(const std::vector<float>& values, int count, const std::string& key,
                      VertexAttachment& out);
    bool resolveLinkedMeshes();
    bool readDeformTimelines(Animation& anim, const Value& deform);
    bool readAttachmentKeys(Animation& anim, int slot, const Value& keys);
    bool readAttachmentTimelines(Animation& anim, const Value& attachments);
    bool readPerAttachment(Animation& anim, const Value& map, const char* section,
                           const std::function<bool(const Skin&, int, const char*, const Value&)>& visit);
    bool readDeformKeys(Animation& anim, const Skin& skin, int slot, const char* name, const Value& keys);
    bool readSequenceKeys(Animation& anim, const Skin& skin, int slot, const char* name, const Value& keys);
    bool readConstraints(const Value& root);
    bool readConstraint(const Value& c, const char* kind, bool boneTarget, ConstraintData& out);
    bool readPhysicsConstraint(const Value& c, PhysicsConstraintData& out);
    float readPhysicsValue(const Value& c, const char* name, const char* key, float fallback, float lo,
                           bool above, float hi = 3.0e38f);
    bool readPhysicsTimelines(Animation& anim, const Value& map);
    bool readSkinLists(Skin& skin, const Value& map);
    bool readConstraintTimelines(Animation& anim, const Value& map);
    template <class Timeline, class Fill>
    bool readKeys(Animation& anim, const Value& keys, std::unique_ptr<Timeline> timeline, Fill fill);
    bool readEvents(const Value& root);
    bool readAnimation(const std::string& name, const Value& map);
    bool readTimelinesOf(Animation& anim, const Value& map, const char* what,
                         const std::function<bool(int, Value::ConstMemberIterator)>& visit);
    bool readBoneTimelines(Animation& anim, const Value& bones);
    bool readSlotTimelines(Animation& anim, const Value& slots);
    bool readDrawOrder(Animation& anim, const Value& keys);
    bool readEventKeys(Animation& anim, const Value& keys);
    bool readCurve(const Value& key, Curve& curve);
    // The 4.x layout: timelines per channel and curves in the keys' own time and value units.
    template <class Timeline, class Fill>
    bool readKeys4(Animation& anim, const Value& keys, std::unique_ptr<Timeline> timeline, int curves,
                   const float* scales, Fill fill);
    bool readCurve4(const Value& key, int curves, float t0, float t1, const float* v0, const float* v1,
                    const float* scales, Curve* out);
    bool readBoneTimelines4(Animation& anim, const Value& bones);
    bool readSlotTimelines4(Animation& anim, const Value& slots);
    bool readColorKey(const Value& key, const char* field, Color4F& out);
    bool readInt(const Value& obj, const char* key, int fallback, int lo, int hi, int& out);
    bool readTime(const Value& key, float& out);
    bool readDrawOrderKey(const Value& key, std::vector<int>& order, std::string& why);

    Atlas* atlas_;
    float scale_;
    std::string file_;
    // Owned by the reader until read() either deletes it or passes it on with autorelease().
    SkeletonData* data_ = nullptr;
    // Written by a 4.x editor: the 4.x names and layouts apply.
    bool v4_ = false;
    std::map<std::string, int> skipped_;
    // A mesh still waiting for its parent's geometry. mesh points at an attachment owned by its
    // skin. The parent is kept by name, since it may be declared later or in another skin. deform
    // says whether the mesh takes over the parent's deform source.
    struct LinkedMesh {
        MeshAttachment* mesh;
        std::string skin;
        int slot;
        std::string parent;
        bool deform;
    };
    std::vector<LinkedMesh> linkedMeshes_;
    // Triangle indices are 16-bit.
    static constexpr int kMaxVertices = 65535;
};

// Returns false in every case, so callers can log and leave with a single return statement.
// Messages longer than the buffer are cut off by vsnprintf, not written past it.
bool SkeletonJsonReader::fail(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    log("Spine: %s: %s", file_.c_str(), buf);
    return false;
}

// A number becomes an int only when it fits the range the caller can use: casting 1e12 is undefined.
bool SkeletonJsonReader::readInt(const Value& obj, const char* key, int fallback, int lo, int hi, int& out) {
    // Set before the checks, so out holds a usable value when the member is absent or not a
    // number, which both count as success.
    out = fallback;
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd() || !it->value.IsNumber()) return true;
    const double v = it->value.GetDouble();
    // The test is negated so that NaN would fail it too. A fraction inside the range is accepted
    // and cut towards zero by the cast below: 2.9 becomes 2.
    if (!(v >= lo && v <= hi)) return fail("\"%s\" %g is outside %d..%d", key, v, lo, hi);
    out = int(v);
    return true;
}

// Key times are seconds from the animation's start: finite and not negative.
bool SkeletonJsonReader::readTime(const Value& key, float& out) {
    // A key that gives no time, or one that is not a number, sits at 0.
    out = 0;
    auto it = key.FindMember("time");
    if (it == key.MemberEnd() || !it->value.IsNumber()) return true;
    const double t = it->value.GetDouble();
    // The upper limit lies just below the largest float, which keeps the cast below finite.
    if (!(t >= 0 && t <= 3.0e38)) return fail("key time %g is negative or too large", t);
    out = float(t);
    return true;
}

// Drives the whole load. Until the data is created a failure can simply return; after that,
// failures are gathered in ok so that one place deletes what has been built.
SkeletonData* SkeletonJsonReader::read(const std::string& json) {
    rapidjson::Document doc;
    // Iterative: a deeply nested file cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(json.c_str(), json.size());
    if (doc.HasParseError()) {
        fail("malformed JSON at offset %zu: %s", doc.GetErrorOffset(),
             rapidjson::GetParseError_En(doc.GetParseError()));
        return nullptr;
    }
    if (!doc.IsObject()) {
        fail("not a skeleton (top level is not an object)");
        return nullptr;
    }
    // From here on an early return would leak the data, so errors set ok to false instead.
    data_ = new SkeletonData();
    data_->fileName_ = file_;
    data_->atlas_ = atlas_;
    if (const Value* skel = getMember(doc, "skeleton"); skel && skel->IsObject()) {
        data_->version_ = getString(*skel, "spine", "");
        data_->hash_ = getString(*skel, "hash", "");
        // The bounds are lengths and take the load's scale; the frame rate below does not.
        data_->x_ = getFloat(*skel, "x", 0) * scale_;
        data_->y_ = getFloat(*skel, "y", 0) * scale_;
        data_->width_ = getFloat(*skel, "width", 0) * scale_;
        data_->height_ = getFloat(*skel, "height", 0) * scale_;
        data_->fps_ = getFloat(*skel, "fps", 30);
    }
    const std::string& version = data_->version_;
    bool ok = true;
    // 4.x changed the timeline and curve layout; older 3.x and 2.x files read like 3.7.
    v4_ = !version.empty() && version[0] == '4';
    if (!version.empty() && version[0] >= '5' && version[0] <= '9')
        ok = fail("version %s is not supported (3.x and 4.x only)", version.c_str());
    // The && chain fixes the order and stops at the first failure. Slots name bones, constraints
    // name bones and slots, and skins name slots, bones and constraints. Moving a section ahead of
    // one it refers to would make valid names look unknown.
    ok = ok && readBones(doc) && readSlots(doc) && readConstraints(doc) && readSkins(doc) && readEvents(doc);
    if (ok) {
        if (const Value* anims = getMember(doc, "animations"); anims && anims->IsObject()) {
            // Animations come last because their timelines refer to each of the sections read
            // above: bones, slots, constraints, skins and events.
            for (auto it = anims->MemberBegin(); ok && it != anims->MemberEnd(); ++it) {
                if (!it->value.IsObject()) {
                    ok = fail("animation \"%s\" is not an object", it->name.GetString());
                    break;
                }
                ok = readAnimation(it->name.GetString(), it->value);
            }
        }
    }
    if (!ok) {
        // Frees the bones, skins and other parts read so far along with the data, so callers see
        // either a complete skeleton or null.
        delete data_;
        return nullptr;
    }
    // Each kind becomes one entry with its total, such as "unknown attachment type foo x2".
    for (const auto& [what, count] : skipped_) data_->skipped_.push_back(what + " x" + std::to_string(count));
    if (!skipped_.empty()) {
        std::string list;
        for (const std::string& entry : data_->skipped_) {
            if (!list.empty()) list += ", ";
            list += entry;
        }
        log("Spine: %s: skipped what this runtime does not support: %s", file_.c_str(), list.c_str());
    }
    // The reader gives up ownership here. A caller that wants to keep the result must take a
    // reference of its own, as SkeletonDataCache does with its RefPtr.
    data_->autorelease();
    return data_;
}

// Bones are stored in file order with a parent's index below its children's. A missing section
// counts as an empty one, while a section of the wrong type fails the load.
bool SkeletonJsonReader::readBones(const Value& root) {
    const Value* bones = getMember(root, "bones");
    if (!bones) return true;
    if (!bones->IsArray()) return fail("\"bones\" is not an array");
    for (const Value& b : bones->GetArray()) {
        if (!b.IsObject() || !getMember(b, "name") || !getMember(b, "name")->IsString())
            return fail("a bone has no name");
        BoneData bone;
        // The position the bone will take when it is appended at the end of this pass. Nothing may
        // be added to the list in between, or the index would be off.
        bone.index = int(data_->bones_.size());
        bone.name = getString(b, "name", "");
        if (const char* parent = getString(b, "parent", nullptr)) {
            // Only bones already added can be found, so a parent that comes later in the file, or
            // a bone naming itself, gives -1 and is refused. That also rules out loops.
            bone.parent = data_->findBoneIndex(parent);
            if (bone.parent < 0)
                return fail("bone \"%s\": parent \"%s\" is not declared before it", bone.name.c_str(),
                            parent);
        }
        // Length and position are distances and take the load's scale. Rotation, scale factors and
        // shear do not depend on size and are kept as given.
        bone.length = getFloat(b, "length", 0) * scale_;
        bone.x = getFloat(b, "x", 0) * scale_;
        bone.y = getFloat(b, "y", 0) * scale_;
        bone.rotation = getFloat(b, "rotation", 0);
        bone.scaleX = getFloat(b, "scaleX", 1);
        bone.scaleY = getFloat(b, "scaleY", 1);
        bone.shearX = getFloat(b, "shearX", 0);
        bone.shearY = getFloat(b, "shearY", 0);
        // 4.2 names the transform mode "inherit".
        if (const char* mode = getString(b, "inherit", getString(b, "transform", nullptr))) {
            // An unknown mode fails the load instead of quietly falling back to normal, which
            // would pose the bone wrongly.
            if (!parseTransformMode(mode, bone.transformMode))
                return fail("bone \"%s\": unknown transform \"%s\"", bone.name.c_str(), mode);
        } else {
            // 3.4 and older: two flags.
            const bool rotation = getBool(b, "inheritRotation", true),
                       scale = getBool(b, "inheritScale", true);
            // Both flags set give Normal, and so does a file that has neither, since they default
            // to true. With inheritRotation false and inheritScale true the result is
            // NoRotationOrReflection; the reverse gives NoScale, and both false give
            // OnlyTranslation.
            bone.transformMode = rotation && scale ? TransformMode::Normal
                                 : scale           ? TransformMode::NoRotationOrReflection
                                 : rotation        ? TransformMode::NoScale
                                                   : TransformMode::OnlyTranslation;
        }
        bone.skinRequired = getBool(b, "skin", false);
        // Adds the bone to the list and the name index together, which is what lets the next bone
        // name it as its parent.
        data_->addBone(std::move(bone));
    }
    return true;
}

// Name, order, skin flag, bones and target shared by every kind.
bool SkeletonJsonReader::readConstraint(const Value& c, const char* kind, bool boneTarget, ConstraintData& out) {
    // kind carries the end of the article as well: "n IK" reads as "an IK constraint" and "
    // transform" as "a transform constraint".
    if (!c.IsObject() || !getString(c, "name", nullptr)) return fail("a%s constraint has no name", kind);
    out.name = getString(c, "name", "");
    if (!readInt(c, "order", 0, INT_MIN, INT_MAX, out.order)) return false;
    out.skinRequired = getBool(c, "skin", false);
    const Value* bones = getMember(c, "bones");
    // At least one bone is required, so later code can rely on the list not being empty.
    if (!bones || !bones->IsArray() || bones->Size() == 0)
        return fail("constraint \"%s\" constrains no bones", out.name.c_str());
    for (const Value& b : bones->GetArray()) {
        const int bone = b.IsString() ? data_->findBoneIndex(b.GetString()) : -1;
        if (bone < 0) return fail("constraint \"%s\": unknown bone", out.name.c_str());
        // Indices are kept in the order of the file. For a two-bone IK constraint that order
        // matters: the parent must come first.
        out.bones.push_back(bone);
    }
    const char* target = getString(c, "target", "");
    // The meaning of target depends on the kind: a bone index for IK and transform constraints, a
    // slot index for path constraints. Both share the one field, so code using it has to know
    // which kind it holds.
    out.target = boneTarget ? data_->findBoneIndex(target) : data_->findSlotIndex(target);
    if (out.target < 0)
        return fail("constraint \"%s\": unknown target \"%s\"", out.name.c_str(), target);
    return true;
}

// Reads four lists, one per kind, each into its own vector of the data. The vectors keep the
// file's order, and their positions are the indices that skins and timelines use later. The order
// field read from a constraint does not rearrange them.
bool SkeletonJsonReader::readConstraints(const Value& root) {
    auto list = [&](const char* key) -> const Value* {
        const Value* v = getMember(root, key);
        if (v && !v->IsArray()) {
            fail("\"%s\" is not an array", key);
            // The lambda has three outcomes to report through one pointer: absent is null, a good
            // list is itself, and a bad one is this number value. The caller's IsArray() test then
            // fails and returns without logging a second time.
            static const Value bad(rapidjson::kNumberType);
            return &bad;
        }
        return v;
    };
    if (const Value* ik = list("ik")) {
        if (!ik->IsArray()) return false;
        for (const Value& c : ik->GetArray()) {
            IkConstraintData d;
            if (!readConstraint(c, "n IK", true, d)) return false;
            if (d.bones.size() > 2) return fail("IK constraint \"%s\" has more than two bones", d.name.c_str());
            // A two-bone chain must be a bone and its direct child, in that order. Bones [3, 5]
            // pass only when bone 5 has bone 3 as its parent; a grandchild is refused.
            if (d.bones.size() == 2 && data_->bones_[size_t(d.bones[1])].parent != d.bones[0])
                return fail("IK constraint \"%s\": the second bone is not the first one's child", d.name.c_str());
            // A target that is also constrained would move with the very bones that reach for it.
            for (int b : d.bones)
                if (b == d.target) return fail("IK constraint \"%s\" targets its own bone", d.name.c_str());
            d.mix = getFloat(c, "mix", 1);
            // Softness is a distance and so is scaled; mix is a plain factor.
            d.softness = getFloat(c, "softness", 0) * scale_;
            // The flag is stored as a sign. The IK timeline keys use the same 1 and -1.
            d.bendDirection = getBool(c, "bendPositive", true) ? 1 : -1;
            d.compress = getBool(c, "compress", false);
            d.stretch = getBool(c, "stretch", false);
            d.uniform = getBool(c, "uniform", false);
            data_->ik_.push_back(std::move(d));
        }
    }
    if (const Value* physics = list("physics")) {
        if (!physics->IsArray()) return false;
        for (const Value& c : physics->GetArray()) {
            PhysicsConstraintData d;
            // Physics entries have a method of their own because they name a single bone and no
            // target, which readConstraint() would refuse.
            if (!readPhysicsConstraint(c, d)) return false;
            data_->physics_.push_back(std::move(d));
        }
    }
    if (const Value* transform = list("transform")) {
        if (!transform->IsArray()) return false;
        for (const Value& c : transform->GetArray()) {
            TransformConstraintData d;
            if (!readConstraint(c, " transform", true, d)) return false;
            // The offsets default to 0, the two scale offsets included, unlike a bone's own scale,
            // which defaults to 1. Just x and y are lengths.
            d.offsetRotation = getFloat(c, "rotation", 0);
            d.offsetX = getFloat(c, "x", 0) * scale_;
            d.offsetY = getFloat(c, "y", 0) * scale_;
            d.offsetScaleX = getFloat(c, "scaleX", 0);
            d.offsetScaleY = getFloat(c, "scaleY", 0);
            d.offsetShearY = getFloat(c, "shearY", 0);
            // 4.x has a mix per axis, and a missing y takes the x value: "mixX": 0.5 alone gives
            // 0.5 for both. The single mix of 3.x is copied to both axes, so code using the data
            // sees one form whatever the version.
            if (v4_) {
                d.rotateMix = getFloat(c, "mixRotate", 1);
                d.translateMix = getFloat(c, "mixX", 1);
                d.translateMixY = getFloat(c, "mixY", d.translateMix);
                d.scaleMix = getFloat(c, "mixScaleX", 1);
                d.scaleMixY = getFloat(c, "mixScaleY", d.scaleMix);
                d.shearMix = getFloat(c, "mixShearY", 1);
            } else {
                d.rotateMix = getFloat(c, "rotateMix", 1);
                d.translateMix = d.translateMixY = getFloat(c, "translateMix", 1);
                d.scaleMix = d.scaleMixY = getFloat(c, "scaleMix", 1);
                d.shearMix = getFloat(c, "shearMix", 1);
            }
            d.local = getBool(c, "local", false);
            d.relative = getBool(c, "relative", false);
            data_->transform_.push_back(std::move(d));
        }
    }
    if (const Value* path = list("path")) {
        if (!path->IsArray()) return false;
        for (const Value& c : path->GetArray()) {
            PathConstraintData d;
            // false asks for a slot as the target, not a bone.
            if (!readConstraint(c, " path", false, d)) return false;
            const std::string position = getString(c, "positionMode", "percent");
            const std::string spacing = getString(c, "spacingMode", "length");
            const std::string rotate = getString(c, "rotateMode", "tangent");
            // "percent" here, and "length" and "tangent" below, assign nothing: they rely on the
            // initial values in PathConstraintData. Changing those initial values would change
            // what these names mean.
            if (position == "fixed")
                d.positionMode = PositionMode::Fixed;
            else if (position != "percent")
                return fail("path constraint \"%s\": unknown position mode \"%s\"", d.name.c_str(), position.c_str());
            if (spacing == "fixed")
                d.spacingMode = SpacingMode::Fixed;
            else if (spacing == "percent")
                d.spacingMode = SpacingMode::Percent;
            else if (spacing != "length")
                return fail("path constraint \"%s\": unknown spacing mode \"%s\"", d.name.c_str(), spacing.c_str());
            if (rotate == "chain")
                d.rotateMode = RotateMode::Chain;
            else if (rotate == "chainScale")
                d.rotateMode = RotateMode::ChainScale;
            else if (rotate != "tangent")
                return fail("path constraint \"%s\": unknown rotate mode \"%s\"", d.name.c_str(), rotate.c_str());
            d.offsetRotation = getFloat(c, "rotation", 0);
            // A fixed position is a distance and takes the scale; a percentage does not. At scale
            // 0.5 a fixed 100 becomes 50, while a percent position of 0.25 stays 0.25.
            d.position = getFloat(c, "position", 0) * (d.positionMode == PositionMode::Fixed ? scale_ : 1);
            // Spacing is a distance in both the length and the fixed mode, so percent alone is
            // left unscaled. The spacing timelines follow the same rule.
            d.spacing = getFloat(c, "spacing", 0) * (d.spacingMode == SpacingMode::Percent ? 1 : scale_);
            if (v4_) {
                d.rotateMix = getFloat(c, "mixRotate", 1);
                d.translateMix = getFloat(c, "mixX", 1);
                d.translateMixY = getFloat(c, "mixY", d.translateMix);
            } else {
                d.rotateMix = getFloat(c, "rotateMix", 1);
                d.translateMix = d.translateMixY = getFloat(c, "translateMix", 1);
            }
            data_->path_.push_back(std::move(d));
        }
    }
    return true;
}

// A setting of a physics constraint: a number in its range (above: lo itself is out), else the fallback and a
// log line. An odd setting (a negative rate, a number too big for a float) is not worth refusing the rig.
float SkeletonJsonReader::readPhysicsValue(const Value& c, const char* name, const char* key, float fallback,
                                           float lo, bool above, float hi) {
    auto it = c.FindMember(key);
    if (it == c.MemberEnd()) return fallback;
    // Compared as read: a double past a float's range has no float to become.
    const double v = it->value.IsNumber() ? it->value.GetDouble() : NAN;
    // The range is checked on the double and the cast follows. With lo at 0, above decides whether
    // 0 itself passes: a strength of 0 does, a mass of 0 does not.
    if (std::isfinite(v) && (above ? v > lo : v >= lo) && v <= hi) return float(v);
    char shown[32] = "not a number";
    if (it->value.IsNumber()) std::snprintf(shown, sizeof shown, "%g", it->value.GetDouble());
    // fail() is used here just for its log line. Its result is dropped, because the load carries
    // on with the fallback.
    fail("physics constraint \"%s\": \"%s\" %s is out of range, %g taken instead", name, key, shown,
         double(fallback));
    return fallback;
}

// One physics constraint: its bone, the channels it moves and its simulation settings. Positions (limit, wind,
// gravity) are in skeleton units, so they take the load's scale.
bool SkeletonJsonReader::readPhysicsConstraint(const Value& c, PhysicsConstraintData& d) {
    // Physics constraints share name, order and skin flag with the other kinds. Name and bone are
    // required; a bad setting is replaced by its fallback, while a bad order or an unknown bone
    // still fails the load.
    if (!c.IsObject() || !getString(c, "name", nullptr)) return fail("a physics constraint has no name");
    d.name = getString(c, "name", "");
    if (!readInt(c, "order", 0, INT_MIN, INT_MAX, d.order)) return false;
    d.skinRequired = getBool(c, "skin", false);
    const char* boneName = getString(c, "bone", "");
    const int bone = data_->findBoneIndex(boneName);
    if (bone < 0) return fail("physics constraint \"%s\": unknown bone \"%s\"", d.name.c_str(), boneName);
    // The one bone goes into the common list, so code that walks a constraint's bones needs no
    // special case.
    d.bones.push_back(bone);
    const char* n = d.name.c_str();
    // The lower limit for settings that may be negative. It stays within a float's range, so the
    // cast in readPhysicsValue() remains valid.
    constexpr float kAny = -3.0e38f;
    d.x = readPhysicsValue(c, n, "x", 0, kAny, false);
    d.y = readPhysicsValue(c, n, "y", 0, kAny, false);
    d.rotate = readPhysicsValue(c, n, "rotate", 0, kAny, false);
    d.scaleX = readPhysicsValue(c, n, "scaleX", 0, kAny, false);
    d.shearX = readPhysicsValue(c, n, "shearX", 0, kAny, false);
    // The scale is applied after the check, so it covers the fallback too: at scale 0.5 a missing
    // limit becomes 2500.
    d.limit = readPhysicsValue(c, n, "limit", 5000, 0, true) * scale_;
    // More steps a second than this would only cost time.
    d.fps = readPhysicsValue(c, n, "fps", 60, 0, true, 1000);
    using P = PhysicsProperty;
    // One row per setting: its property, its two names in the file, its lower limit, whether that
    // limit itself is excluded, and its scale. A new setting needs only a row, as long as d.values
    // has a place for it.
    struct Setting {
        P property;
        const char* key;
        const char* globalKey;
        float lo;
        bool above;
        float scale;
    };
    // Not static, because the rows for wind and gravity hold this load's scale.
    const Setting settings[] = {
        {P::Inertia, "inertia", "inertiaGlobal", kAny, false, 1},
        {P::Strength, "strength", "strengthGlobal", 0, false, 1},
        {P::Damping, "damping", "dampingGlobal", 0, false, 1},
        {P::Mass, "mass", "massGlobal", 0, true, 1},
        {P::Wind, "wind", "windGlobal", kAny, false, scale_},
        {P::Gravity, "gravity", "gravityGlobal", kAny, false, scale_},
        {P::Mix, "mix", "mixGlobal", kAny, false, 1},
    };
    for (const Setting& s : settings) {
        float& value = d.values[int(s.property)];
        // The value already in d, set by its type, serves as the fallback and is read before being
        // overwritten. It is multiplied by the row's scale like a value from the file.
        value = readPhysicsValue(c, n, s.key, value, s.lo, s.above) * s.scale;
        d.global[int(s.property)] = getBool(c, s.globalKey, false);
    }
    return true;
}

// A 3.8 skin's own bones and constraints, by name.
bool SkeletonJsonReader::readSkinLists(Skin& skin, const Value& map) {
    // Pairs a list's name in the file with the skin's own vector, held by reference, and with the
    // lookup that turns a name into an index. Pushing to out therefore changes the skin directly.
    struct List {
        const char* key;
        std::vector<int>& out;
        std::function<int(const std::string&)> find;
    };
    // The returned lookup keeps a reference to one of data_'s lists. That is sound here because
    // those lists are complete and owned by data_, which outlives the table.
    auto findIn = [](const auto& all) {
        return [&all](const std::string& name) { return constraintIndex(all, name); };
    };
    const List lists[] = {
        {"bones", skin.bones, [this](const std::string& n) { return data_->findBoneIndex(n); }},
        {"ik", skin.ikConstraints, findIn(data_->ik_)},
        {"transform", skin.transformConstraints, findIn(data_->transform_)},
        {"path", skin.pathConstraints, findIn(data_->path_)},
        {"physics", skin.physicsConstraints, findIn(data_->physics_)},
    };
    // An absent list is skipped and leaves the skin's vector as it is. A name that cannot be found
    // fails the load, so the stored indices are valid positions.
    for (const List& l : lists) {
        const Value* v = getMember(map, l.key);
        if (!v) continue;
        if (!v->IsArray()) return fail("skin \"%s\": \"%s\" is not an array", skin.getName().c_str(), l.key);
        for (const Value& name : v->GetArray()) {
            const int index = name.IsString() ? l.find(name.GetString()) : -1;
            if (index < 0) return fail("skin \"%s\": unknown entry in \"%s\"", skin.getName().c_str(), l.key);
            l.out.push_back(index);
        }
    }
    return true;
}

// Keys of one timeline: fill(key, values, time) reads a key's values; the time and curve are common.
template <class Timeline, class Fill>
bool SkeletonJsonReader::readKeys(Animation& anim, const Value& keys, std::unique_ptr<Timeline> timeline, Fill fill) {
    if (!keys.IsArray()) return fail("animation \"%s\": a timeline is not an array", anim.getName().c_str());
    // Room for the widest key. The array is cleared once and then reused, so fill has to write
    // each channel of every key; one it left out would keep the value of the key before.
    float v[8] = {};
    for (const Value& key : keys.GetArray()) {
        if (!key.IsObject()) return fail("animation \"%s\": a key is not an object", anim.getName().c_str());
        float time;
        Curve curve;
        // The time and the curve are checked before fill runs, so fill can assume a well-formed
        // key object and needs no way to report an error.
        if (!readTime(key, time) || !readCurve(key, curve)) return false;
        fill(key, v);
        timeline->addFrame(time, v, curve);
    }
    // A timeline without keys is dropped, so an empty array in the file adds nothing to the
    // animation.
    if (timeline->getFrameCount() > 0) anim.addTimeline(std::move(timeline));
    return true;
}

// The 3.x and 4.x layouts name the same values differently: 4.x splits translate and scale mixes by axis
// (3.x keys give one for both), keys a path's position and spacing as "value", and eases each value on
// its own curve.
bool SkeletonJsonReader::readConstraintTimelines(Animation& anim, const Value& map) {
    const char* animName = anim.getName().c_str();
    // fill(key, values) reads a key in the file's layout; the first `curves` values have curves of their own
    // in 4.x files, and scales[k] turns value k into runtime units.
    auto keys = [&](const Value& k, auto timeline, int curves, const float* scales, auto fill) {
        // Both routes give the timeline scaled values but scale at different moments. readKeys4()
        // needs the file's own units to work out the curves and scales afterwards. Curves of 3.x
        // are fractions already, so the wrapper below scales right after fill.
        if (v4_)
            return readKeys4(anim, k, std::move(timeline), curves, scales, [&](const Value& key, float* v) {
                fill(key, v);
                return true;
            });
        // Read before the timeline is moved into the call below, since the pointer is empty
        // afterwards. The number of curves plays no part on this route: a 3.x key has one curve
        // for all its values.
        const int stride = timeline->getStride();
        return readKeys(anim, k, std::move(timeline), [&](const Value& key, float* v) {
            fill(key, v);
            for (int i = 0; i < stride; ++i) v[i] *= scales[i];
        });
    };
    static const float ones[6] = {1, 1, 1, 1, 1, 1};
    if (const Value* ik = getMember(map, "ik")) {
        if (!ik->IsObject()) return fail("animation \"%s\": \"ik\" is not an object", animName);
        // In the order of the values below: mix, softness, bend direction, compress, stretch.
        // Softness is the only length among them.
        const float scales[5] = {1, scale_, 1, 1, 1};
        for (auto it = ik->MemberBegin(); it != ik->MemberEnd(); ++it) {
            const int c = constraintIndex(data_->ik_, it->name.GetString());
            if (c < 0)
                return fail("animation \"%s\": unknown IK constraint \"%s\"", animName, it->name.GetString());
            // Mix and softness have curves of their own. The three switches travel as plain
            // numbers in the same frame but have no curve in the file, hence 2 and not 5.
            if (!keys(it->value, std::make_unique<IkConstraintTimeline>(c), 2, scales,
                      [](const Value& k, float* v) {
                          v[0] = getFloat(k, "mix", 1);
                          v[1] = getFloat(k, "softness", 0);
                          // The flag becomes 1 or -1, the same form as bendDirection in the
                          // constraint data.
                          v[2] = getBool(k, "bendPositive", true) ? 1.f : -1.f;
                          v[3] = getBool(k, "compress", false) ? 1.f : 0.f;
                          v[4] = getBool(k, "stretch", false) ? 1.f : 0.f;
                      }))
                return false;
        }
    }
    // A local copy lets the lambdas below capture this one flag and not the reader.
    const bool v4 = v4_;
    if (const Value* transform = getMember(map, "transform")) {
        if (!transform->IsObject()) return fail("animation \"%s\": \"transform\" is not an object", animName);
        for (auto it = transform->MemberBegin(); it != transform->MemberEnd(); ++it) {
            const int c = constraintIndex(data_->transform_, it->name.GetString());
            if (c < 0)
                return fail("animation \"%s\": unknown transform constraint \"%s\"", animName,
                            it->name.GetString());
            // Six values: rotation, x, y, scale x, scale y and shear y. They are mix factors
            // without units, which is why the scales are all ones.
            if (!keys(it->value, std::make_unique<TransformConstraintTimeline>(c), 6, ones,
                      [v4](const Value& k, float* v) {
                          v[0] = getFloat(k, v4 ? "mixRotate" : "rotateMix", 1);
                          v[1] = getFloat(k, v4 ? "mixX" : "translateMix", 1);
                          // A 4.x key without "mixY" repeats its x value; a 3.x key has one value
                          // for both axes. The scale pair below works the same way.
                          v[2] = v4 ? getFloat(k, "mixY", v[1]) : v[1];
                          v[3] = getFloat(k, v4 ? "mixScaleX" : "scaleMix", 1);
                          v[4] = v4 ? getFloat(k, "mixScaleY", v[3]) : v[3];
                          v[5] = getFloat(k, v4 ? "mixShearY" : "shearMix", 1);
                      }))
                return false;
        }
    }
    // The section is accepted under either name. If a file has both, both are read.
    for (const char* kind : {"path", "paths"}) {
        const Value* paths = getMember(map, kind);
        if (!paths) continue;
        if (!paths->IsObject()) return fail("animation \"%s\": \"%s\" is not an object", animName, kind);
        for (auto it = paths->MemberBegin(); it != paths->MemberEnd(); ++it) {
            const int c = constraintIndex(data_->path_, it->name.GetString());
            if (c < 0 || !it->value.IsObject())
                return fail("animation \"%s\": unknown path constraint \"%s\"", animName,
                            it->name.GetString());
            // The constraint is needed here because its modes decide the units of its position and
            // spacing keys.
            const PathConstraintData& d = data_->path_[size_t(c)];
            using P = PathConstraintTimeline::Property;
            for (auto t = it->value.MemberBegin(); t != it->value.MemberEnd(); ++t) {
                const std::string_view name = t->name.GetString();
                bool ok;
                if (name == "position" || name == "spacing") {
                    const bool position = name == "position";
                    // Repeats the unit rule of readConstraints(): a position is a length only in
                    // Fixed mode, a spacing in any mode but Percent. Were the two to differ, a
                    // keyed value would jump away from the setup value at any scale other than 1.
                    const float s = (position ? d.positionMode == PositionMode::Fixed
                                              : d.spacingMode != SpacingMode::Percent)
                                        ? scale_
                                        : 1;
                    const char* field = v4 ? "value" : position ? "position" : "spacing";
                    ok =
                        keys(t->value,
                             std::make_unique<PathConstraintTimeline>(position ? P::Position : P::Spacing, c),
                             1, &s, [field](const Value& k, float* v) { v[0] = getFloat(k, field, 0); });
                } else if (name == "mix") {
                    // The three mixes, rotation, x and y, share one timeline, and in 4.x files
                    // each eases on its own curve.
                    ok = keys(t->value, std::make_unique<PathConstraintTimeline>(P::Mix, c), 3, ones,
                              [v4](const Value& k, float* v) {
                                  v[0] = getFloat(k, v4 ? "mixRotate" : "rotateMix", 1);
                                  v[1] = getFloat(k, v4 ? "mixX" : "translateMix", 1);
                                  v[2] = v4 ? getFloat(k, "mixY", v[1]) : v[1];
                              });
                } else {
                    // An unknown timeline fails the load here, unlike an unknown attachment type,
                    // which is skipped and counted.
                    return fail("animation \"%s\": unknown path timeline \"%s\"", animName,
                                t->name.GetString());
                }
                if (!ok) return false;
            }
        }
    }
    return true;
}

// Physics timelines by constraint name; the name "" keys every constraint that takes that value from such
// timelines (its *Global flag). Each value has its own timeline; "reset" keys only times.
bool SkeletonJsonReader::readPhysicsTimelines(Animation& anim, const Value& map) {
    const char* animName = anim.getName().c_str();
    if (!map.IsObject()) return fail("animation \"%s\": \"physics\" is not an object", animName);
    using P = PhysicsProperty;
    // Names of the keyed values. "reset" is not among them, since it has no value and is handled
    // before this table is searched.
    static const std::pair<const char*, P> properties[] = {
        {"inertia", P::Inertia}, {"strength", P::Strength}, {"damping", P::Damping}, {"mass", P::Mass},
        {"wind", P::Wind},       {"gravity", P::Gravity},   {"mix", P::Mix}};
    for (auto it = map.MemberBegin(); it != map.MemberEnd(); ++it) {
        const std::string_view name = it->name.GetString();
        // -1 stands for the entry without a name. A name that is given but not found is an error,
        // so a misspelt constraint cannot turn into a timeline for all of them.
        int c = -1;
        if (!name.empty()) {
            c = constraintIndex(data_->physics_, name);
            if (c < 0)
                return fail("animation \"%s\": unknown physics constraint \"%s\"", animName, it->name.GetString());
        }
        if (!it->value.IsObject())
            return fail("animation \"%s\": physics constraint \"%s\" is not an object", animName,
                        it->name.GetString());
        for (auto t = it->value.MemberBegin(); t != it->value.MemberEnd(); ++t) {
            const std::string_view kind = t->name.GetString();
            if (kind == "reset") {
                if (!t->value.IsArray()) return fail("animation \"%s\": a timeline is not an array", animName);
                auto timeline = std::make_unique<PhysicsResetTimeline>(c);
                // Starts at 0, the lowest time readTime() lets through. Two resets at the same
                // time are accepted; going backwards is not.
                float last = 0;
                for (const Value& key : t->value.GetArray()) {
                    float time;
                    if (!key.IsObject() || !readTime(key, time))
                        return fail("animation \"%s\": a physics reset key is not a timed object", animName);
                    if (time < last) return fail("animation \"%s\": physics reset keys out of order", animName);
                    // The assignment inside the call also remembers the time for the next key's
                    // check.
                    timeline->addFrame(last = time);
                }
                if (!timeline->getTimes().empty()) anim.addTimeline(std::move(timeline));
                continue;
            }
            auto p = std::find_if(std::begin(properties), std::end(properties),
                                  [&](const auto& e) { return kind == e.first; });
            if (p == std::end(properties))
                return fail("animation \"%s\": unknown physics timeline \"%s\"", animName, t->name.GetString());
            // The same two values as in readPhysicsConstraint() take the scale, so keys and setup
            // values stay in one unit.
            const float scale = p->second == P::Wind || p->second == P::Gravity ? scale_ : 1;
            // Goes to the 4.x key layout without asking v4_: one number under "value" with one
            // curve in the key's own time and value units.
            if (!readKeys4(anim, t->value, std::make_unique<PhysicsConstraintTimeline>(p->second, c), 1, &scale,
                           [](const Value& k, float* v) {
                               v[0] = getFloat(k, "value", 0);
                               return true;
                           }))
                return false;
        }
    }
    return true;
}

// Slots are kept in file order, and that order is also the setup draw order: draw-order keys count
// their offsets from these indices. Bones have to be read first, since a slot without a known bone
// is refused.
bool SkeletonJsonReader::readSlots(const Value& root) {
    const Value* slots = getMember(root, "slots");
    if (!slots) return true;
    if (!slots->IsArray()) return fail("\"slots\" is not an array");
    for (const Value& s : slots->GetArray()) {
        if (!s.IsObject() || !getString(s, "name", nullptr)) return fail("a slot has no name");
        SlotData slot;
        slot.index = int(data_->slots_.size());
        slot.name = getString(s, "name", "");
        const char* bone = getString(s, "bone", "");
        slot.bone = data_->findBoneIndex(bone);
        if (slot.bone < 0) return fail("slot \"%s\": unknown bone \"%s\"", slot.name.c_str(), bone);
        // Without a colour the slot keeps the one its type starts with; a colour that cannot be
        // read fails the load.
        if (const char* color = getString(s, "color", nullptr); color && !parseColor(color, slot.color))
            return fail("slot \"%s\": bad colour \"%s\"", slot.name.c_str(), color);
        if (const char* dark = getString(s, "dark", nullptr)) {
            if (!parseColor(dark, slot.darkColor))
                return fail("slot \"%s\": bad dark colour \"%s\"", slot.name.c_str(), dark);
            // Eight digits are accepted for the dark colour as well, but its alpha is not used:
            // keys for it carry red, green and blue. Setting it to 1 gives both spellings the same
            // result.
            slot.darkColor.a = 1;
            // Records that a dark colour was given, since its value alone could not tell black
            // from absent.
            slot.hasDarkColor = true;
        }
        // Kept as a name and not looked up, because the skins that hold attachments are read
        // later.
        slot.attachmentName = getString(s, "attachment", "");
        const std::string blend = getString(s, "blend", "normal");
        if (blend == "additive")
            slot.blendMode = BlendMode::Additive;
        else if (blend == "multiply")
            slot.blendMode = BlendMode::Multiply;
        else if (blend == "screen")
            slot.blendMode = BlendMode::Screen;
        else if (blend != "normal")
            return fail("slot \"%s\": unknown blend \"%s\"", slot.name.c_str(), blend.c_str());
        data_->addSlot(std::move(slot));
    }
    return true;
}

// Accepts the two layouts of this section and sends both through readSkin(). A missing section
// leaves the data without skins and is no error.
bool SkeletonJsonReader::readSkins(const Value& root) {
    const Value* skins = getMember(root, "skins");
    if (skins && skins->IsArray()) {
        // 3.8: [{"name": ..., "attachments": {...}, "bones": [...], ...}]
        for (const Value& s : skins->GetArray()) {
            if (!s.IsObject() || !getString(s, "name", nullptr)) return fail("a skin has no name");
            const Value* attachments = getMember(s, "attachments");
            // Stands in for missing attachments, so a skin that lists nothing but bones or
            // constraints is still created.
            static const Value empty(rapidjson::kObjectType);
            if (!readSkin(getString(s, "name", ""), attachments ? *attachments : empty)) return false;
            // The last skin is the one readSkin() has just added, so this may run only after that
            // call succeeded.
            if (!readSkinLists(*data_->skins_.back(), s)) return false;
        }
    } else if (skins && skins->IsObject()) {
        // 3.7 and older: {"default": {SLOT: {...}}}
        for (auto it = skins->MemberBegin(); it != skins->MemberEnd(); ++it)
            if (!readSkin(it->name.GetString(), it->value)) return false;
    } else if (skins) {
        return fail("\"skins\" is neither an array nor an object");
    }
    // Looked up once the whole section is in, because the default skin can stand anywhere in the
    // list. It remains null when no skin has that name.
    data_->defaultSkin_ = data_->findSkin("default");
    // Comes last because a linked mesh may take its geometry from a skin further down the file.
    return resolveLinkedMeshes();
}

// Builds one skin from a map of slot to key to attachment. An entry that is malformed at any of
// these levels ends the load, with the skin and slot named in the log.
bool SkeletonJsonReader::readSkin(const std::string& name, const Value& attachments) {
    if (!attachments.IsObject()) return fail("skin \"%s\": attachments are not an object", name.c_str());
    // Held here until it is complete; an early return frees the skin and what it has gathered.
    auto skin = std::make_unique<Skin>(name);
    for (auto s = attachments.MemberBegin(); s != attachments.MemberEnd(); ++s) {
        const int slot = data_->findSlotIndex(s->name.GetString());
        if (slot < 0) return fail("skin \"%s\": unknown slot \"%s\"", name.c_str(), s->name.GetString());
        if (!s->value.IsObject())
            return fail("skin \"%s\": slot \"%s\" is not an object", name.c_str(), s->name.GetString());
        for (auto a = s->value.MemberBegin(); a != s->value.MemberEnd(); ++a) {
            if (!a->value.IsObject())
                return fail("skin \"%s\": attachment \"%s\" is not an object", name.c_str(),
                            a->name.GetString());
            if (!readAttachment(*skin, slot, a->name.GetString(), a->value)) return false;
        }
    }
    // Moving the pointer does not move the attachments, so the mesh addresses kept in
    // linkedMeshes_ stay valid.
    data_->addSkin(std::move(skin));
    return true;
}

// Finds the atlas image for a path and the page it lies on. Both results point into the atlas. A
// missing region fails the whole load. key serves the message, so the log names the attachment as
// well as the image.
bool SkeletonJsonReader::bindRegion(const std::string& path, const std::string& key,
                                    const AtlasRegion*& region, const AtlasPage*& page) {
    region = atlas_->findRegion(path);
    if (!region)
        return fail("region \"%s\" (attachment \"%s\") is missing from atlas %s", path.c_str(), key.c_str(),
                    atlas_->getFileName().c_str());
    // A region stores its page as an index into the atlas's list of pages.
    page = &atlas_->getPages()[size_t(region->page)];
    return true;
}

// A sequence's frames are regions named by the attachment's path and a frame number (start plus the
// frame, zero-padded to the given digits). No "sequence": count 0.
bool SkeletonJsonReader::readSequence(const Value& map, const std::string& key, const std::string& path,
                                      Sequence& out) {
    // Clears what the caller's struct may hold; returning right after this means no sequence.
    out = Sequence{};
    const Value* sequence = getMember(map, "sequence");
    if (!sequence) return true;
    if (!sequence->IsObject()) return fail("attachment \"%s\": \"sequence\" is not an object", key.c_str());
    out.path = path;
    // The order of the reads matters: setup is limited by count, so count must be known first. A
    // count of 4 allows setup frames 0 to 3. The bounds also keep start plus frame small enough
    // for the number buffer in framePath().
    return readInt(*sequence, "count", 1, 1, 10000, out.count) && readInt(*sequence, "start", 1, 0, 1000000, out.start) &&
           readInt(*sequence, "digits", 0, 0, 9, out.digits) &&
           readInt(*sequence, "setup", 0, 0, out.count - 1, out.setup);
}

std::string SkeletonJsonReader::Sequence::framePath(int frame) const {
    char number[16];
    // The star takes the padding width from digits. With path "run", start 1 and digits 4, frame 2
    // gives "run0003"; with digits 0 it gives "run3".
    std::snprintf(number, sizeof number, "%0*d", digits, start + frame);
    return path + number;
}

// Each frame of a sequence: made(path) gives the attachment with that frame's image (null: a log line).
template <class Make>
bool SkeletonJsonReader::readSequenceFrames(Attachment& attachment, const Sequence& sequence, Make made) {
    // Frames are appended in order, so the frame number is also the index into the list, which
    // sequence keys depend on. With count 0 the loop does nothing, so callers need not ask whether
    // there is a sequence.
    for (int i = 0; i < sequence.count; ++i) {
        std::unique_ptr<Attachment> frame = made(sequence.framePath(i));
        if (!frame) return false;
        // Frames carry the key and name of the attachment they belong to, so these must be set on
        // it before this method is called.
        frame->key = attachment.key;
        frame->name = attachment.name;
        attachment.sequence.push_back(std::move(frame));
    }
    return true;
}

bool SkeletonJsonReader::readAttachmentColor(const Value& map, const std::string& key, Color4F& out) {
    // No colour in the file leaves the attachment's own default in place.
    if (const char* color = getString(map, "color", nullptr); color && !parseColor(color, out))
        return fail("attachment \"%s\": bad colour \"%s\"", key.c_str(), color);
    return true;
}

// Makes one attachment of the type in the file and puts it into the skin under its key. Linked
// meshes go in unfinished and are noted for resolveLinkedMeshes(). An unknown type is counted and
// left out, which still is a success.
bool SkeletonJsonReader::readAttachment(Skin& skin, int slot, const std::string& key, const Value& map) {
    const std::string type = getString(map, "type", "region");
    // The name falls back to the key, and the path below falls back to the name. An entry "face"
    // with the name "head" and no path therefore uses the atlas region "head" but is still found
    // under "face".
    const std::string name = getString(map, "name", key.c_str());
    std::unique_ptr<Attachment> made;
    if (type == "region") {
        auto a = std::make_unique<RegionAttachment>();
        a->path = getString(map, "path", name.c_str());
        Sequence sequence;
        if (!readSequence(map, key, a->path, sequence)) return false;
        // For a sequence the plain path names no region by itself, so the attachment takes the
        // image of its setup frame. With start 1, digits 2 and setup 0 that is the path followed
        // by "01".
        if (sequence.count > 0) a->path = sequence.framePath(sequence.setup);
        a->x = getFloat(map, "x", 0) * scale_;
        a->y = getFloat(map, "y", 0) * scale_;
        a->rotation = getFloat(map, "rotation", 0);
        a->scaleX = getFloat(map, "scaleX", 1);
        a->scaleY = getFloat(map, "scaleY", 1);
        // Both must be present, since the fallback of 0 would leave a quad without area.
        if (!getMember(map, "width") || !getMember(map, "height"))
            return fail("region attachment \"%s\" has no width or height", key.c_str());
        a->width = getFloat(map, "width", 0) * scale_;
        a->height = getFloat(map, "height", 0) * scale_;
        const AtlasRegion* region;
        const AtlasPage* page;
        if (!readAttachmentColor(map, key, a->color) || !bindRegion(a->path, key, region, page)) return false;
        a->setRegion(*region, *page);
        // Set here as well as at the end of this method, because the sequence frames made next
        // copy them.
        a->key = key;
        a->name = name;
        // The frames read their placement from the finished attachment, so they differ from it in
        // nothing but the image.
        const RegionAttachment& setup = *a;
        if (!readSequenceFrames(*a, sequence, [&](const std::string& path) -> std::unique_ptr<Attachment> {
                auto f = std::make_unique<RegionAttachment>();
                f->path = path;
                f->x = setup.x, f->y = setup.y, f->rotation = setup.rotation;
                f->scaleX = setup.scaleX, f->scaleY = setup.scaleY;
                f->width = setup.width, f->height = setup.height;
                f->color = setup.color;
                // The region and page variables are shared by the frames. This is safe because one
                // frame is finished before the next one looks up its own image.
                if (!bindRegion(path, key, region, page)) return nullptr;
                f->setRegion(*region, *page);
                return f;
            }))
            return false;
        made = std::move(a);
    } else if (type == "mesh" || type == "linkedmesh" || type == "skinnedmesh") {
        // The three mesh types share path, size, colour and image. After that a linked mesh waits
        // for its parent, while the other two read vertices of their own.
        auto a = std::make_unique<MeshAttachment>();
        a->path = getString(map, "path", name.c_str());
        Sequence sequence;
        if (!readSequence(map, key, a->path, sequence)) return false;
        if (sequence.count > 0) a->path = sequence.framePath(sequence.setup);
        a->width = getFloat(map, "width", 0) * scale_;
        a->height = getFloat(map, "height", 0) * scale_;
        const AtlasRegion* region;
        const AtlasPage* page;
        if (!readAttachmentColor(map, key, a->color) || !bindRegion(a->path, key, region, page)) return false;
        // A linked mesh has an image but no geometry yet. Its parent must be named even though it
        // cannot be looked up here, as it may not have been read.
        if (type == "linkedmesh") {
            const char* parent = getString(map, "parent", nullptr);
            if (!parent) return fail("linked mesh \"%s\" names no parent", key.c_str());
            a->setRegion(*region, *page);
            // The plain pointer survives the moves below, since they pass on ownership and leave
            // the object in place. The skin defaults to "default" and deform to true.
            linkedMeshes_.push_back({a.get(), getString(map, "skin", "default"), slot, parent,
                                     getBool(map, "deform", true)});
            // The frames of such a sequence are not built, as there is no geometry to copy into
            // them yet. The mesh still shows the image of its setup frame.
            if (sequence.count > 0) skip("sequence of a linked mesh");
        } else {
            if (!readMesh(map, key, *a)) return false;
            a->setRegion(*region, *page);
            a->key = key;
            a->name = name;
            const MeshAttachment& setup = *a;
            if (!readSequenceFrames(*a, sequence, [&](const std::string& path) -> std::unique_ptr<Attachment> {
                    auto f = std::make_unique<MeshAttachment>();
                    f->path = path;
                    f->width = setup.width, f->height = setup.height;
                    f->color = setup.color;
                    // A frame gets a copy of the setup mesh's geometry and the same deform source,
                    // so it is tied to the same deform keys as the attachment it stands in for.
                    f->copyGeometryFrom(setup);
                    f->setDeformSource(setup.getDeformSource());
                    if (!bindRegion(path, key, region, page)) return nullptr;
                    f->setRegion(*region, *page);
                    return f;
                }))
                return false;
        }
        made = std::move(a);
    } else if (type == "boundingbox" || type == "clipping" || type == "path") {
        // These three have vertices but no image. Each branch reads what is special to its type,
        // and the shared part below reads count, colour and vertices.
        std::unique_ptr<VertexAttachment> a;
        if (type == "boundingbox") {
            a = std::make_unique<BoundingBoxAttachment>();
        } else if (type == "clipping") {
            auto clip = std::make_unique<ClippingAttachment>();
            if (const char* end = getString(map, "end", nullptr)) {
                // The slots are complete by now, so any of them can be named here, including one
                // ahead of the clipping slot. Without "end" the attachment keeps its initial
                // value.
                clip->endSlot = data_->findSlotIndex(end);
                if (clip->endSlot < 0)
                    return fail("clipping attachment \"%s\": unknown end slot \"%s\"", key.c_str(), end);
            }
            a = std::move(clip);
        } else {
            auto path = std::make_unique<PathAttachment>();
            path->closed = getBool(map, "closed", false);
            path->constantSpeed = getBool(map, "constantSpeed", true);
            // Curve lengths are distances and so take the load's scale.
            if (!readFloats(map, "lengths", scale_, path->lengths)) return false;
            a = std::move(path);
        }
        // Stated in the file, because these types have no texture coordinates to count as a mesh
        // does.
        int count;
        if (!readInt(map, "vertexCount", 0, 0, kMaxVertices, count)) return false;
        std::vector<float> values;
        // The vertices are read with a scale of 1 on purpose. The array may mix positions with
        // bone indices and weights, so readVertices() scales the positions alone.
        if (!readAttachmentColor(map, key, a->color) || !readFloats(map, "vertices", 1, values) ||
            !readVertices(values, count, key, *a))
            return false;
        if (type == "path") {
            auto& path = static_cast<PathAttachment&>(*a);
            // Each curve is a point and the handles on either side: three vertices per curve.
            const size_t curves = size_t(count / 3) - (path.closed ? 0 : 1);
            // An open path with 9 vertices has 9 / 3 - 1 = 2 curves and needs two lengths; a
            // closed one has three of each. Below 6 vertices the path is refused whatever the
            // curve count came to, which covers the wrap-around at 0.
            if (count % 3 != 0 || count < 6 || path.lengths.size() != curves)
                return fail("path attachment \"%s\": %d vertices and %zu lengths do not make curves",
                            key.c_str(), count, path.lengths.size());
        }
        made = std::move(a);
    } else if (type == "point") {
        auto a = std::make_unique<PointAttachment>();
        a->x = getFloat(map, "x", 0) * scale_;
        a->y = getFloat(map, "y", 0) * scale_;
        // An angle, so it is not scaled.
        a->rotation = getFloat(map, "rotation", 0);
        if (!readAttachmentColor(map, key, a->color)) return false;
        made = std::move(a);
    } else {
        // The load goes on without this attachment, and the type turns up in the skeleton's list
        // of skipped things.
        skip("unknown attachment type " + type);
        return true;
    }
    // For a linked mesh this is the first time the key is set; resolveLinkedMeshes() uses it in
    // its messages.
    made->key = key;
    made->name = name;
    // A key given twice replaces the first attachment, which must not stay waiting for its parent mesh.
    if (const Attachment* replaced = skin.findAttachment(slot, key))
        linkedMeshes_.erase(std::remove_if(linkedMeshes_.begin(), linkedMeshes_.end(),
                                           [&](const LinkedMesh& l) { return l.mesh == replaced; }),
                            linkedMeshes_.end());
    skin.addAttachment(slot, key, std::move(made));
    return true;
}

// An array of numbers (absent = empty), each multiplied by scale.
bool SkeletonJsonReader::readFloats(const Value& map, const char* field, float scale, std::vector<float>& out) {
    // Cleared first, so a caller can pass the same vector again, as the deform reader does from
    // key to key.
    out.clear();
    const Value* v = getMember(map, field);
    if (!v) return true;
    if (!v->IsArray()) return fail("\"%s\" is not an array", field);
    out.reserve(v->Size());
    for (const Value& x : v->GetArray()) {
        // One bad element refuses the whole array; dropping it would shift the meaning of those
        // after it.
        if (!x.IsNumber()) return fail("\"%s\" holds something that is not a number", field);
        out.push_back(x.GetFloat() * scale);
    }
    return true;
}

// The texture coordinates set the number of vertices, and the other arrays are checked against it.
// They therefore have to be read and verified before the vertices and triangles are interpreted.
bool SkeletonJsonReader::readMesh(const Value& map, const std::string& key, MeshAttachment& mesh) {
    std::vector<float> values, triangles;
    if (!readFloats(map, "uvs", 1, mesh.regionUVs) || !readFloats(map, "vertices", 1, values) ||
        !readFloats(map, "triangles", 1, triangles))
        return false;
    // The limit also keeps each vertex index within the 16 bits that triangles are stored in.
    if (mesh.regionUVs.size() % 2 != 0 || mesh.regionUVs.size() / 2 > size_t(kMaxVertices))
        return fail("mesh \"%s\": %zu uv values are not x, y pairs of at most %d vertices", key.c_str(),
                    mesh.regionUVs.size(), kMaxVertices);
    const int count = int(mesh.regionUVs.size() / 2);
    if (!readVertices(values, count, key, mesh)) return false;
    if (triangles.size() % 3 != 0) return fail("mesh \"%s\": triangles are not index triples", key.c_str());
    mesh.triangles.reserve(triangles.size());
    for (float t : triangles) {
        // The indices arrive as floats, so range and wholeness are tested before the cast. With 4
        // vertices, 3 passes while 4, -1 and 2.5 are refused.
        if (!(t >= 0 && t < float(count)) || t != std::floor(t))
            return fail("mesh \"%s\": triangle index %g is not one of its %d vertices", key.c_str(), t, count);
        mesh.triangles.push_back(uint16_t(t));
    }
    int hull;
    if (!readInt(map, "hull", 0, 0, count, hull)) return false;
    // The file counts hull vertices and hullLength counts coordinates: 5 becomes 10.
    mesh.hullLength = hull * 2;
    return true;
}

// Vertex values: 2 per vertex when unweighted; weighted (more values than that) per vertex a bone count,
// then bone index, bind x, bind y and weight per bone. Positions are scaled; bones must exist.
bool SkeletonJsonReader::readVertices(const std::vector<float>& values, int count, const std::string& key,
                                      VertexAttachment& out) {
    out.vertexCount = count;
    // The array's size tells the two layouts apart: 4 vertices with 8 values are unweighted. A
    // weighted vertex takes at least five values, so a non-empty weighted list cannot have this
    // size. bones stays empty here.
    if (values.size() == size_t(count) * 2) {
        out.vertices.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i) out.vertices[i] = values[i] * scale_;
        return true;
    }
    const int boneCount = int(data_->bones_.size());
    // Cursor into values, moved past whatever has been consumed. It is needed because vertices
    // have different lengths in this layout.
    size_t i = 0;
    for (int v = 0; v < count; ++v) {
        if (i >= values.size()) return fail("attachment \"%s\": fewer vertex values than vertices", key.c_str());
        const float n = values[i++];
        // The count has to be a whole number from 1 to the number of bones, and four values per
        // bone must still be there. The range test comes first, so the cast is valid, and it is
        // this check that lets the inner loop read without tests of its own.
        if (!(n >= 1 && n <= float(boneCount)) || n != std::floor(n) || values.size() - i < size_t(n) * 4)
            return fail("attachment \"%s\": vertex %d has a bad bone count %g", key.c_str(), v, n);
        // Bones and numbers go into separate lists. At scale 1 the values 2, 0, 10, 5, 0.7, 3, 4,
        // 1, 0.3 put 2, 0, 3 into bones and 10, 5, 0.7, 4, 1, 0.3 into vertices.
        out.bones.push_back(int(n));
        for (int k = 0; k < int(n); ++k, i += 4) {
            const float bone = values[i];
            if (!(bone >= 0 && bone < float(boneCount)) || bone != std::floor(bone))
                return fail("attachment \"%s\": vertex %d names bone %g of %d", key.c_str(), v, bone, boneCount);
            out.bones.push_back(int(bone));
            out.vertices.push_back(values[i + 1] * scale_);
            out.vertices.push_back(values[i + 2] * scale_);
            // The weight is copied as it is; scaling it with the position would change how far the
            // bone pulls.
            out.vertices.push_back(values[i + 3]);
        }
    }
    // Values left over mean that the vertex count and the array disagree, so what was read cannot
    // be relied on.
    if (i != values.size())
        return fail("attachment \"%s\": %zu vertex values do not make %d vertices", key.c_str(), values.size(),
                    count);
    return true;
}

// Linked meshes take their parent's geometry once every skin is read; a parent may itself be linked, so
// passes repeat while they make progress.
bool SkeletonJsonReader::resolveLinkedMeshes() {
    // One flag per entry of linkedMeshes_, at the same index. The list must not change while this
    // runs.
    std::vector<bool> done(linkedMeshes_.size(), false);
    // Suppose B links to A, A links to a plain mesh M, and B comes first. The first pass leaves B
    // waiting and finishes A; the second finishes B. The loop ends after a pass that finishes
    // nothing.
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t i = 0; i < linkedMeshes_.size(); ++i) {
            if (done[i]) continue;
            const LinkedMesh& link = linkedMeshes_[i];
            const Skin* skin = data_->findSkin(link.skin);
            const Attachment* parent = skin ? skin->findAttachment(link.slot, link.parent) : nullptr;
            // The type is checked before the cast below, since a parent's key may lead to any kind
            // of attachment.
            if (!parent || parent->getType() != AttachmentType::Mesh)
                return fail("linked mesh \"%s\": no mesh \"%s\" in skin \"%s\"", link.mesh->key.c_str(),
                            link.parent.c_str(), link.skin.c_str());
            const auto* parentMesh = static_cast<const MeshAttachment*>(parent);
            auto pending = std::find_if(linkedMeshes_.begin(), linkedMeshes_.end(),
                                        [&](const LinkedMesh& l) { return l.mesh == parentMesh; });
            // The parent is itself a linked mesh still waiting, so copying from it now would take
            // geometry it has not received. It is left for a later pass.
            if (pending != linkedMeshes_.end() && !done[size_t(pending - linkedMeshes_.begin())]) continue;
            link.mesh->copyGeometryFrom(*parentMesh);
            // With deform on, the mesh takes the parent's source, which in a chain has already
            // been settled for the parent. With it off, the mesh is its own source and does not
            // follow the parent's deform keys.
            link.mesh->setDeformSource(link.deform ? parentMesh->getDeformSource() : link.mesh);
            done[i] = progress = true;
        }
    }
    // Whatever is still open after the last pass waits on itself directly or through others, such
    // as A linked to B and B to A.
    for (size_t i = 0; i < linkedMeshes_.size(); ++i)
        if (!done[i]) return fail("linked mesh \"%s\" is linked in a loop", linkedMeshes_[i].mesh->key.c_str());
    return true;
}

// These definitions carry the default values of events. Keys in animations are checked against
// them by name and override single fields.
bool SkeletonJsonReader::readEvents(const Value& root) {
    const Value* events = getMember(root, "events");
    if (!events) return true;
    if (!events->IsObject()) return fail("\"events\" is not an object");
    for (auto it = events->MemberBegin(); it != events->MemberEnd(); ++it) {
        if (!it->value.IsObject()) return fail("event \"%s\" is not an object", it->name.GetString());
        auto e = std::make_unique<EventData>();
        e->name = it->name.GetString();
        // The full int range is allowed; what this guards against is a number too large to
        // convert.
        if (!readInt(it->value, "int", 0, INT_MIN, INT_MAX, e->intValue)) return false;
        e->floatValue = getFloat(it->value, "float", 0);
        e->stringValue = getString(it->value, "string", "");
        e->audioPath = getString(it->value, "audio", "");
        e->volume = getFloat(it->value, "volume", 1);
        e->balance = getFloat(it->value, "balance", 0);
        data_->addEvent(std::move(e));
    }
    return true;
}

// Recognises the curve by its JSON type: a string for the named kinds, an array for one layout of
// control points, a number for the other. The control points are taken as fractions of the
// segment, so neighbouring keys are not needed, unlike in readCurve4().
bool SkeletonJsonReader::readCurve(const Value& key, Curve& curve) {
    curve = Curve::linear();
    const Value* c = getMember(key, "curve");
    if (!c) return true;
    if (c->IsString()) {
        const std::string_view s = c->GetString();
        if (s == "stepped")
            curve = Curve::stepped();
        else if (s != "linear")
            return fail("unknown curve \"%s\"", c->GetString());
        return true;
    }
    if (c->IsArray()) {
        // 3.7: [cx1, cy1, cx2, cy2]
        if (c->Size() < 4) return fail("a Bezier curve needs four numbers");
        float v[4];
        for (rapidjson::SizeType i = 0; i < 4; ++i) {
            if (!(*c)[i].IsNumber()) return fail("a Bezier curve needs four numbers");
            v[i] = (*c)[i].GetFloat();
        }
        curve = Curve::bezier(v[0], v[1], v[2], v[3]);
        return true;
    }
    if (c->IsNumber()) {
        // 3.8: "curve": cx1, "c2": cy1, "c3": cx2, "c4": cy2
        curve = Curve::bezier(c->GetFloat(), getFloat(key, "c2", 0), getFloat(key, "c3", 1),
                              getFloat(key, "c4", 1));
        return true;
    }
    return fail("unreadable curve");
}

bool SkeletonJsonReader::readColorKey(const Value& key, const char* field, Color4F& out) {
    // A colour key has no fallback, because a missing colour would silently recolour the slot. A
    // missing field and an unreadable one get the same message.
    const char* text = getString(key, field, nullptr);
    if (!text || !parseColor(text, out)) return fail("a colour key has no valid \"%s\"", field);
    return true;
}

// Reads the sections of one animation into timelines, which are added in the order of the calls
// below. The animation joins the data after its last section succeeded, so a failure leaves no
// partial one behind.
bool SkeletonJsonReader::readAnimation(const std::string& name, const Value& map) {
    auto anim = std::make_unique<Animation>(name);
    const Value* bones = getMember(map, "bones");
    // Bones and slots have separate readers per layout. The remaining sections share theirs, and
    // those ask v4_ themselves where it matters.
    if (bones && !(v4_ ? readBoneTimelines4(*anim, *bones) : readBoneTimelines(*anim, *bones))) return false;
    const Value* slots = getMember(map, "slots");
    if (slots && !(v4_ ? readSlotTimelines4(*anim, *slots) : readSlotTimelines(*anim, *slots))) return false;
    const Value* order = getMember(map, "drawOrder");
    // The lower-case spelling is tried only when the other is absent.
    if (!order) order = getMember(map, "draworder");
    if (order && !readDrawOrder(*anim, *order)) return false;
    if (const Value* events = getMember(map, "events"); events && !readEventKeys(*anim, *events))
        return false;
    // Deform keys have a section of their own in one layout and lie under "attachments" in the
    // other. Both are looked for without asking the version, and both end in readDeformKeys().
    if (const Value* deform = getMember(map, "deform"); deform && !readDeformTimelines(*anim, *deform))
        return false;
    if (const Value* attachments = getMember(map, "attachments");
        attachments && !readAttachmentTimelines(*anim, *attachments))
        return false;
    // Gets the whole animation, not one section, because the constraint kinds are separate members
    // of it.
    if (!readConstraintTimelines(*anim, map)) return false;
    if (const Value* physics = getMember(map, "physics"); physics && !readPhysicsTimelines(*anim, *physics))
        return false;
    data_->addAnimation(std::move(anim));
    return true;
}

// Each bone's (or slot's) timelines in an animation: visit(index, timeline) reads one.
bool SkeletonJsonReader::readTimelinesOf(Animation& anim, const Value& map, const char* what,
                                         const std::function<bool(int, Value::ConstMemberIterator)>& visit) {
    const char* animName = anim.getName().c_str();
    // what is the singular word, "bone" or "slot". The messages add the s where they need the
    // plural, and the same word selects the lookup below.
    if (!map.IsObject()) return fail("animation \"%s\": \"%ss\" is not an object", animName, what);
    const bool bones = std::string_view(what) == "bone";
    for (auto m = map.MemberBegin(); m != map.MemberEnd(); ++m) {
        const char* name = m->name.GetString();
        const int index = bones ? data_->findBoneIndex(name) : data_->findSlotIndex(name);
        if (index < 0) return fail("animation \"%s\": unknown %s \"%s\"", animName, what, name);
        if (!m->value.IsObject())
            return fail("animation \"%s\": %s \"%s\" is not an object", animName, what, name);
        // visit receives the resolved index and one timeline at a time. Its first false ends the
        // walk; it is expected to have logged the reason.
        for (auto t = m->value.MemberBegin(); t != m->value.MemberEnd(); ++t)
            if (!visit(index, t)) return false;
    }
    return true;
}

bool SkeletonJsonReader::readBoneTimelines(Animation& anim, const Value& bones) {
    // Handles the 3.x layout, where both axes of a key share one curve. Its times and curves are
    // read per key, so a single pass is enough.
    return readTimelinesOf(anim, bones, "bone", [&](int bone, Value::ConstMemberIterator t) {
        const std::string_view kind = t->name.GetString();
        BoneTimeline::Property property;
        // What a missing axis means: 1 for scale, 0 for the other kinds. The load's scale applies
        // to translation alone, so { "x": 10 } in a translate key at scale 0.5 gives 5 and 0.
        float fallback = 0, valueScale = 1;
        if (kind == "rotate")
            property = BoneTimeline::Property::Rotate;
        else if (kind == "translate")
            property = BoneTimeline::Property::Translate, valueScale = scale_;
        else if (kind == "scale")
            property = BoneTimeline::Property::Scale, fallback = 1;
        else if (kind == "shear")
            property = BoneTimeline::Property::Shear;
        else
            return fail("animation \"%s\": unknown bone timeline \"%s\"", anim.getName().c_str(),
                        t->name.GetString());
        if (!t->value.IsArray())
            return fail("animation \"%s\": timeline \"%s\" is not an array", anim.getName().c_str(),
                        t->name.GetString());
        auto timeline = std::make_unique<BoneTimeline>(property, bone);
        for (const Value& key : t->value.GetArray()) {
            if (!key.IsObject())
                return fail("animation \"%s\": a key is not an object", anim.getName().c_str());
            Curve curve;
            if (!readCurve(key, curve)) return false;
            float v[2];
            if (property == BoneTimeline::Property::Rotate) {
                // Rotation has one value under its own name; the other kinds have x and y.
                v[0] = getFloat(key, "angle", 0);
            } else {
                v[0] = getFloat(key, "x", fallback) * valueScale;
                v[1] = getFloat(key, "y", fallback) * valueScale;
            }
            float time;
            if (!readTime(key, time)) return false;
            timeline->addFrame(time, v, curve);
        }
        // An empty array passes without adding a timeline.
        if (timeline->getFrameCount() > 0) anim.addTimeline(std::move(timeline));
        return true;
    });
}

bool SkeletonJsonReader::readSlotTimelines(Animation& anim, const Value& slots) {
    const char* animName = anim.getName().c_str();
    // The 3.x layout: a colour key carries all its channels and one curve for them together.
    return readTimelinesOf(anim, slots, "slot", [&](int slot, Value::ConstMemberIterator t) {
        const std::string_view kind = t->name.GetString();
        if (!t->value.IsArray())
            return fail("animation \"%s\": timeline \"%s\" is not an array", animName, t->name.GetString());
        if (kind == "attachment") {
            // Attachment keys look the same in both layouts, so the 4.x reader calls this method
            // too.
            if (!readAttachmentKeys(anim, slot, t->value)) return false;
        } else if (kind == "color") {
            auto timeline = std::make_unique<ColorTimeline>(slot);
            for (const Value& key : t->value.GetArray()) {
                // If the text cannot be read the load fails before c is used, so it needs no
                // initial value here.
                Color4F c;
                Curve curve;
                if (!key.IsObject()) return fail("animation \"%s\": a key is not an object", animName);
                float time;
                if (!readColorKey(key, "color", c) || !readCurve(key, curve) || !readTime(key, time))
                    return false;
                const float v[4] = {c.r, c.g, c.b, c.a};
                timeline->addFrame(time, v, curve);
            }
            if (timeline->getFrameCount() > 0) anim.addTimeline(std::move(timeline));
        } else if (kind == "twoColor") {
            auto timeline = std::make_unique<TwoColorTimeline>(slot);
            for (const Value& key : t->value.GetArray()) {
                Color4F light, dark;
                Curve curve;
                if (!key.IsObject()) return fail("animation \"%s\": a key is not an object", animName);
                float time;
                if (!readColorKey(key, "light", light) || !readColorKey(key, "dark", dark) ||
                    !readCurve(key, curve) || !readTime(key, time))
                    return false;
                // The light colour keeps its alpha and the dark one has none, which makes seven
                // values. The order has to match the 4.x reader, which fills the same timeline
                // type.
                const float v[7] = {light.r, light.g, light.b, light.a, dark.r, dark.g, dark.b};
                timeline->addFrame(time, v, curve);
            }
            if (timeline->getFrameCount() > 0) anim.addTimeline(std::move(timeline));
        } else {
            return fail("animation \"%s\": unknown slot timeline \"%s\"", animName, t->name.GetString());
        }
        return true;
    });
}

// These keys switch at their time and have no curve to read.
bool SkeletonJsonReader::readAttachmentKeys(Animation& anim, int slot, const Value& keys) {
    if (!keys.IsArray()) return fail("animation \"%s\": a timeline is not an array", anim.getName().c_str());
    auto timeline = std::make_unique<AttachmentTimeline>(slot);
    for (const Value& key : keys.GetArray()) {
        if (!key.IsObject()) return fail("animation \"%s\": a key is not an object", anim.getName().c_str());
        // A missing or null name is meaningful: from that time on the slot shows no attachment.
        // The flag passed below records this apart from the text.
        const char* name = getString(key, "name", nullptr);
        float time;
        if (!readTime(key, time)) return false;
        timeline->addFrame(time, name != nullptr, name ? name : "");
    }
    if (timeline->getFrameCount() > 0) anim.addTimeline(std::move(timeline));
    return true;
}

// Keys per skin, slot and attachment name (deform before 4.1; "attachments" since): visit takes each
// attachment's keys.
bool SkeletonJsonReader::readPerAttachment(
    Animation& anim, const Value& map, const char* section,
    const std::function<bool(const Skin&, int, const char*, const Value&)>& visit) {
    // Walks three levels, skin, slot and attachment name. Skin and slot are resolved here, while
    // finding the attachment is left to visit, because the allowed kinds differ between deform and
    // sequence keys.
    const char* animName = anim.getName().c_str();
    if (!map.IsObject()) return fail("animation \"%s\": \"%s\" is not an object", animName, section);
    for (auto sk = map.MemberBegin(); sk != map.MemberEnd(); ++sk) {
        const Skin* skin = data_->findSkin(sk->name.GetString());
        // A skin that cannot be found and one whose entry is no object share one message.
        if (!skin || !sk->value.IsObject())
            return fail("animation \"%s\": %s of unknown skin \"%s\"", animName, section,
                        sk->name.GetString());
        for (auto s = sk->value.MemberBegin(); s != sk->value.MemberEnd(); ++s) {
            const int slot = data_->findSlotIndex(s->name.GetString());
            if (slot < 0 || !s->value.IsObject())
                return fail("animation \"%s\": %s of unknown slot \"%s\"", animName, section,
                            s->name.GetString());
            for (auto a = s->value.MemberBegin(); a != s->value.MemberEnd(); ++a)
                if (!visit(*skin, slot, a->name.GetString(), a->value)) return false;
        }
    }
    return true;
}

bool SkeletonJsonReader::readDeformTimelines(Animation& anim, const Value& deform) {
    return readPerAttachment(anim, deform, "deform",
                             [&](const Skin& skin, int slot, const char* name, const Value& keys) {
                                 return readDeformKeys(anim, skin, slot, name, keys);
                             });
}

// 4.1 and later: an attachment's "deform" and "sequence" keys.
bool SkeletonJsonReader::readAttachmentTimelines(Animation& anim, const Value& attachments) {
    const char* animName = anim.getName().c_str();
    return readPerAttachment(
        anim, attachments, "attachments",
        [&](const Skin& skin, int slot, const char* name, const Value& timelines) {
            // In this layout an attachment has named timelines, so one more level of names lies
            // between it and its keys.
            if (!timelines.IsObject())
                return fail("animation \"%s\": keys of attachment \"%s\" are not an object", animName, name);
            for (auto t = timelines.MemberBegin(); t != timelines.MemberEnd(); ++t) {
                const std::string_view kind = t->name.GetString();
                if (kind == "deform") {
                    if (!readDeformKeys(anim, skin, slot, name, t->value)) return false;
                } else if (kind == "sequence") {
                    if (!readSequenceKeys(anim, skin, slot, name, t->value)) return false;
                } else {
                    return fail("animation \"%s\": unknown attachment timeline \"%s\"", animName,
                                t->name.GetString());
                }
            }
            return true;
        });
}

bool SkeletonJsonReader::readSequenceKeys(Animation& anim, const Skin& skin, int slot, const char* name,
                                          const Value& keys) {
    const char* animName = anim.getName().c_str();
    // The keys step through the frames that readSequenceFrames() built, so the attachment has to
    // exist by now.
    const Attachment* found = skin.findAttachment(slot, name);
    if (!found || !keys.IsArray())
        return fail("animation \"%s\": sequence keys of unknown attachment \"%s\"", animName, name);
    // The attachment exists but has no frames. This happens with a linked mesh, whose sequence is
    // not built, so the keys are counted as skipped and the load continues.
    if (found->sequence.empty()) {
        skip("sequence keys of an attachment without a sequence");
        return true;
    }
    using Mode = SequenceTimeline::Mode;
    static const std::pair<const char*, Mode> modes[] = {
        {"hold", Mode::Hold},           {"once", Mode::Once},
        {"loop", Mode::Loop},           {"pingpong", Mode::Pingpong},
        {"onceReverse", Mode::OnceReverse}, {"loopReverse", Mode::LoopReverse},
        {"pingpongReverse", Mode::PingpongReverse}};
    auto timeline = std::make_unique<SequenceTimeline>(slot, *found);
    for (const Value& key : keys.GetArray()) {
        if (!key.IsObject()) return fail("animation \"%s\": a key is not an object", animName);
        float time;
        int index;
        // The index must name a frame that exists: with 8 frames, 0 to 7. The list is known not to
        // be empty here, so the upper limit is at least 0.
        if (!readTime(key, time) || !readInt(key, "index", 0, 0, int(found->sequence.size()) - 1, index)) return false;
        const char* mode = getString(key, "mode", "hold");
        auto it = std::find_if(std::begin(modes), std::end(modes),
                               [&](const auto& m) { return std::string_view(m.first) == mode; });
        if (it == std::end(modes)) return fail("animation \"%s\": unknown sequence mode \"%s\"", animName, mode);
        const float delay = getFloat(key, "delay", 0);
        // A delay that is negative or not finite is stored as 0 and does not fail the load.
        timeline->addFrame(time, it->second, index, std::isfinite(delay) && delay > 0 ? delay : 0);
    }
    if (timeline->getFrameCount() > 0) anim.addTimeline(std::move(timeline));
    return true;
}

bool SkeletonJsonReader::readDeformKeys(Animation& anim, const Skin& skin, int slot, const char* name,
                                        const Value& keys) {
    const char* animName = anim.getName().c_str();
    const Attachment* found = skin.findAttachment(slot, name);
    // The cast below is valid only for attachments with vertices. Of the kinds readAttachment()
    // can make, regions and points have none, so they are turned away here.
    if (!found || found->getType() == AttachmentType::Region || found->getType() == AttachmentType::Point ||
        !keys.IsArray())
        return fail("animation \"%s\": deform of \"%s\", which is no vertex attachment", animName, name);
    const auto& attachment = static_cast<const VertexAttachment&>(*found);
    // The full length of a frame in floats. Offsets and values in the keys are measured against
    // it.
    const size_t n = size_t(attachment.getDeformLength());
    auto timeline = std::make_unique<DeformTimeline>(slot, attachment);
    std::vector<float> values, given;
    const auto array = keys.GetArray();
    for (rapidjson::SizeType i = 0; i < array.Size(); ++i) {
        const Value& key = array[i];
        if (!key.IsObject()) return fail("animation \"%s\": a key is not an object", animName);
        // next stays 0 after the last key. The span from time to next is then not positive, and
        // readCurve4() leaves a curve given as control points linear.
        float time, next = 0;
        Curve curve;
        int offset;
        if (!readTime(key, time) || !readInt(key, "offset", 0, 0, int(n), offset) ||
            !readFloats(key, "vertices", scale_, given))
            return false;
        if (v4_) {
            // The curve's values run from 0 to 1 between the two keys' vertices.
            static const float zero = 0, one = 1;
            // Looks one key ahead, because the control points are given in seconds and need the
            // segment's end to become fractions.
            if (i + 1 < array.Size() && array[i + 1].IsObject() && !readTime(array[i + 1], next)) return false;
            if (!readCurve4(key, 1, time, next, &zero, &one, &one, &curve)) return false;
        } else if (!readCurve(key, curve)) {
            return false;
        }
        // The offset counts floats, not vertices. With n = 8 and offset 4 a key may hold up to
        // four values. This check is what keeps the copy below inside the frame.
        if (size_t(offset) + given.size() > n)
            return fail("animation \"%s\": deform key of \"%s\" holds %zu values past offset %d of %zu", animName,
                        name, given.size(), offset, n);
        // Keys give offsets from the setup pose; unweighted vertices are stored as positions.
        values.assign(n, 0.f);
        // Values outside the given range stay 0 and mean no movement. With n = 8, offset 2 and two
        // values, positions 2 and 3 are filled.
        std::copy(given.begin(), given.end(), values.begin() + offset);
        // A setup coordinate of 10 with an offset of 3 is stored as 13. Weighted vertices keep the
        // bare offset.
        if (!attachment.isWeighted())
            for (size_t k = 0; k < n; ++k) values[k] += attachment.vertices[k];
        timeline->addFrame(time, values.data(), curve);
    }
    // An attachment without vertices to move gets no timeline, even if keys were given.
    if (timeline->getFrameCount() > 0 && n > 0) anim.addTimeline(std::move(timeline));
    return true;
}

// Shape and time of a key are still strict and can fail the load; what the key says about slots
// can only cost that one key.
bool SkeletonJsonReader::readDrawOrder(Animation& anim, const Value& keys) {
    const char* animName = anim.getName().c_str();
    if (!keys.IsArray()) return fail("animation \"%s\": draw order is not an array", animName);
    auto timeline = std::make_unique<DrawOrderTimeline>();
    for (const Value& key : keys.GetArray()) {
        if (!key.IsObject()) return fail("animation \"%s\": a draw-order key is not an object", animName);
        float time;
        if (!readTime(key, time)) return false;
        std::vector<int> order;
        std::string why;
        // A bad key is dropped alone: the rest of the skeleton is sound and still shows.
        if (!readDrawOrderKey(key, order, why)) {
            // fail() serves as a log line here and its result is dropped on purpose.
            fail("animation \"%s\": draw-order key at %g %s; key ignored", animName, time, why.c_str());
            continue;
        }
        timeline->addFrame(time, std::move(order));
    }
    if (timeline->getFrameCount() > 0) anim.addTimeline(std::move(timeline));
    return true;
}

// The permutation one key describes (empty = setup order): listed slots move by their offset from the
// setup index, the rest fill the gaps in setup order. Each slot may be listed once and every target must
// be a free index inside the slot list, so the result is always a permutation of the slots.
bool SkeletonJsonReader::readDrawOrderKey(const Value& key, std::vector<int>& order, std::string& why) {
    const Value* offsets = getMember(key, "offsets");
    // order is left empty for these keys, which stands for the setup order.
    if (!offsets || !offsets->IsArray() || offsets->Size() == 0) return true;
    const int slotCount = int(data_->slots_.size());
    std::vector<std::pair<int, int>> moves;  // slot index, offset
    for (const Value& o : offsets->GetArray()) {
        const char* slotName = o.IsObject() ? getString(o, "slot", "") : "";
        const int slot = data_->findSlotIndex(slotName);
        if (slot < 0) {
            why = std::string("names unknown slot \"") + slotName + "\"";
            return false;
        }
        const Value* offset = o.IsObject() ? getMember(o, "offset") : nullptr;
        const double d = offset && offset->IsNumber() ? offset->GetDouble() : 0;
        // The offset must be whole and no larger than the slot count either way. This keeps the
        // cast valid and the sum below far from overflow. A missing offset counts as 0, which pins
        // the slot to its setup index.
        if (!(d >= -slotCount && d <= slotCount) || d != std::floor(d)) {
            why = std::string("moves slot \"") + slotName + "\" by an offset out of range";
            return false;
        }
        moves.emplace_back(slot, int(d));
    }
    // Sorted by slot index, because the placing loop walks the slots upwards once. It also puts
    // duplicates side by side, so comparing neighbours finds them.
    std::sort(moves.begin(), moves.end());
    for (size_t i = 1; i < moves.size(); ++i) {
        if (moves[i].first == moves[i - 1].first) {
            why = "names slot \"" + data_->slots_[size_t(moves[i].first)].name + "\" twice";
            return false;
        }
    }
    // -1 marks a position that is still free.
    order.assign(size_t(slotCount), -1);
    std::vector<int> unchanged;
    int original = 0;
    for (const auto& [slot, offset] : moves) {
        while (original < slot) unchanged.push_back(original++);
        // original has caught up with the slot, so this is its setup index plus the offset. Take
        // slots A, B, C, D and D moved by -2: A, B and C go to unchanged, and D takes position 1.
        const int target = original + offset;
        if (target < 0 || target >= slotCount || order[size_t(target)] != -1) {
            why = "moves slot \"" + data_->slots_[size_t(slot)].name + "\" outside the slots or onto another";
            return false;
        }
        order[size_t(target)] = original++;
    }
    while (original < slotCount) unchanged.push_back(original++);
    // Fills the gaps from the back, taking the unmoved slots from their end. In the example C goes
    // to 3, B to 2 and A to 0, giving A, D, B, C. Moved and unmoved slots add up to the slot
    // count, so unchanged does not run out.
    for (int i = slotCount - 1; i >= 0; --i) {
        if (order[size_t(i)] != -1) continue;
        order[size_t(i)] = unchanged.back();
        unchanged.pop_back();
    }
    return true;
}

bool SkeletonJsonReader::readEventKeys(Animation& anim, const Value& keys) {
    const char* animName = anim.getName().c_str();
    if (!keys.IsArray()) return fail("animation \"%s\": events are not an array", animName);
    auto timeline = std::make_unique<EventTimeline>();
    for (const Value& key : keys.GetArray()) {
        // A key that is no object is treated as having no name, so the lookup below decides about
        // it.
        const char* name = key.IsObject() ? getString(key, "name", "") : "";
        const EventData* def = data_->findEvent(name);
        if (!def) return fail("animation \"%s\": unknown event \"%s\"", animName, name);
        float time;
        int intValue;
        // The definition's value is the fallback, so a key states only what differs from it.
        if (!readTime(key, time) || !readInt(key, "int", def->intValue, INT_MIN, INT_MAX, intValue))
            return false;
        // Built from the definition and the time; the setters after it then apply the key's own
        // values or repeat the defaults.
        Event e(*def, time);
        e.setIntValue(intValue);
        e.setFloatValue(getFloat(key, "float", def->floatValue));
        e.setStringValue(getString(key, "string", def->stringValue.c_str()));
        e.setVolume(getFloat(key, "volume", def->volume));
        e.setBalance(getFloat(key, "balance", def->balance));
        timeline->addEvent(e);
    }
    if (!timeline->getEvents().empty()) anim.addTimeline(std::move(timeline));
    return true;
}

// A 4.x key's curve: "stepped", or per channel the two control points (cx1, cy1, cx2, cy2) in seconds and
// in the channel's own units, between this key (t0, v0) and the next (t1, v1). They become the fractions
// of the segment the runtime's curves take. Between two equal values (or values so close that a fraction
// of their difference overflows) they become a bump: the value leaves and comes back as the control
// points say, its departures turned into runtime units by scales[k].
bool SkeletonJsonReader::readCurve4(const Value& key, int curves, float t0, float t1, const float* v0,
                                    const float* v1, const float* scales, Curve* out) {
    // The early returns below depend on this: a channel that is not given another curve stays
    // linear.
    std::fill(out, out + curves, Curve::linear());
    const Value* c = getMember(key, "curve");
    if (!c) return true;
    if (c->IsString()) {
        const std::string_view s = c->GetString();
        if (s == "stepped")
            std::fill(out, out + curves, Curve::stepped());
        else if (s != "linear")
            return fail("unknown curve \"%s\"", c->GetString());
        return true;
    }
    // Each channel has four numbers, and those of channel k start at 4 * k. Two channels need
    // eight. A longer array is accepted and its rest ignored.
    if (!c->IsArray() || c->Size() < rapidjson::SizeType(4 * curves))
        return fail("a Bezier curve needs %d numbers", 4 * curves);
    for (rapidjson::SizeType i = 0; i < rapidjson::SizeType(4 * curves); ++i)
        if (!(*c)[i].IsNumber()) return fail("a Bezier curve needs %d numbers", 4 * curves);
    const float span = t1 - t0;
    // Two keys at the same time, or no later key, leave no segment to express the control points
    // in. The channels stay linear.
    if (!(span > 0)) return true;
    for (int k = 0; k < curves; ++k) {
        const float dv = v1[k] - v0[k];
        // The difference of two very large values can overflow; such a channel keeps its linear
        // curve.
        if (!std::isfinite(dv)) continue;
        auto at = [&](int i) { return (*c)[rapidjson::SizeType(4 * k + i)].GetFloat(); };
        // Between t0 = 1 and t1 = 3, with values going from 10 to 30, the control points (1.5, 10)
        // and (2.5, 30) become (0.25, 0) and (0.75, 1).
        const float cx1 = (at(0) - t0) / span, cx2 = (at(2) - t0) / span;
        if (!std::isfinite(cx1) || !std::isfinite(cx2)) continue;
        const float dy1 = at(1) - v0[k], dy2 = at(3) - v0[k];
        // Divided before dv is tested: with dv = 0 floating-point division gives infinity or NaN,
        // and the condition below discards both.
        const float cy1 = dy1 / dv, cy2 = dy2 / dv;
        // A fraction of the difference has no unit, so it needs no scale. A bump holds departures
        // in value units and does: with both values at 5, a control value of 8 and a scale of 2,
        // the departure is (8 - 5) * 2 = 6.
        if (dv != 0 && std::isfinite(cy1) && std::isfinite(cy2))
            out[k] = Curve::bezier(cx1, cy1, cx2, cy2);
        else
            out[k] = Curve::bump(cx1, dy1 * scales[k], cx2, dy2 * scales[k]);
    }
    return true;
}

// Keys of one 4.x timeline: fill(key, values) reads a key's values in the file's units (false: a bad key);
// the first `curves` channels ease on their own curves, and scales[k] turns channel k into runtime units
// once the curves are made.
template <class Timeline, class Fill>
bool SkeletonJsonReader::readKeys4(Animation& anim, const Value& keys, std::unique_ptr<Timeline> timeline,
                                   int curves, const float* scales, Fill fill) {
    // Works in two passes. The first reads the times and values of all keys, because the curve of
    // one key depends on the next. The second makes the curves, scales the values and adds the
    // frames.
    if (!keys.IsArray()) return fail("animation \"%s\": a timeline is not an array", anim.getName().c_str());
    // The stride is the number of values in a key and may exceed the number of curves: an IK key
    // has five values and two curves.
    const int stride = timeline->getStride();
    // Told to the timeline before the first frame, since each frame below comes with this many
    // curves.
    timeline->setCurveChannels(curves);
    const auto array = keys.GetArray();
    std::vector<float> times(array.Size()), values(size_t(array.Size()) * size_t(stride));
    for (rapidjson::SizeType i = 0; i < array.Size(); ++i) {
        if (!array[i].IsObject()) return fail("animation \"%s\": a key is not an object", anim.getName().c_str());
        if (!readTime(array[i], times[i]) || !fill(array[i], &values[size_t(i) * size_t(stride)])) return false;
    }
    // Reused from key to key; the first entries, one per curve channel, are written afresh each
    // time.
    Curve made[8];
    float scaled[8];  // the widest 4.x key: light and dark colour, seven values
    for (rapidjson::SizeType i = 0; i < array.Size(); ++i) {
        const float* v = &values[size_t(i) * size_t(stride)];
        if (i + 1 < array.Size()) {
            // Gets the unscaled values, because the control points are in the file's units. v +
            // stride is the next key's values, which exist since this is not the last key.
            if (!readCurve4(array[i], curves, times[i], times[i + 1], v, v + stride, scales, made)) return false;
        } else {
            // The last key starts no segment, so its curve in the file, if there is one, is not
            // read.
            std::fill(made, made + curves, Curve::linear());
        }
        // Scaled once the curve is made. Doing it earlier would compare scaled values with
        // unscaled control points.
        for (int k = 0; k < stride; ++k) scaled[k] = v[k] * scales[k];
        timeline->addFrame(times[i], scaled, made);
    }
    if (timeline->getFrameCount() > 0) anim.addTimeline(std::move(timeline));
    return true;
}

// In the 4.x layout a bone may key both axes together or one alone, so there are more kinds and
// they are described in a table.
bool SkeletonJsonReader::readBoneTimelines4(Animation& anim, const Value& bones) {
    const char* animName = anim.getName().c_str();
    using P = BoneTimeline::Property;
    // fallback is the value of a missing field, 1 for the scale kinds and 0 otherwise. scaled
    // marks the three translation kinds, which are lengths.
    struct Kind {
        const char* name;
        P property;
        float fallback;
        bool scaled;
    };
    static const Kind kinds[] = {
        {"rotate", P::Rotate, 0, false},        {"translate", P::Translate, 0, true},
        {"translatex", P::TranslateX, 0, true}, {"translatey", P::TranslateY, 0, true},
        {"scale", P::Scale, 1, false},          {"scalex", P::ScaleX, 1, false},
        {"scaley", P::ScaleY, 1, false},        {"shear", P::Shear, 0, false},
        {"shearx", P::ShearX, 0, false},        {"sheary", P::ShearY, 0, false},
    };
    return readTimelinesOf(anim, bones, "bone", [&](int bone, Value::ConstMemberIterator t) {
        const std::string_view name = t->name.GetString();
        // Handled apart from the table because its keys hold a mode name and not numbers, and the
        // mode switches without a curve.
        if (name == "inherit") {
            if (!t->value.IsArray()) return fail("animation \"%s\": timeline \"inherit\" is not an array", animName);
            auto timeline = std::make_unique<InheritTimeline>(bone);
            for (const Value& key : t->value.GetArray()) {
                float time;
                TransformMode mode = TransformMode::Normal;
                // A key without the field means normal. The text stays usable for a key that is no
                // object, though such a key is refused on the next line.
                const char* text = key.IsObject() ? getString(key, "inherit", "normal") : "";
                if (!key.IsObject() || !readTime(key, time)) return fail("animation \"%s\": a bad inherit key", animName);
                if (!parseTransformMode(text, mode))
                    return fail("animation \"%s\": unknown inherit \"%s\"", animName, text);
                timeline->addFrame(time, mode);
            }
            if (timeline->getFrameCount() > 0) anim.addTimeline(std::move(timeline));
            return true;
        }
        const Kind* kind =
            std::find_if(std::begin(kinds), std::end(kinds), [&](const Kind& k) { return name == k.name; });
        if (kind == std::end(kinds))
            return fail("animation \"%s\": unknown bone timeline \"%s\"", animName, t->name.GetString());
        // The same factor is given twice so that one array serves kinds with one channel and with
        // two.
        const float s = kind->scaled ? scale_ : 1, scales[2] = {s, s}, fallback = kind->fallback;
        auto timeline = std::make_unique<BoneTimeline>(kind->property, bone, false);
        // Read before the timeline is moved into readKeys4(). Single-channel kinds keep their
        // number under "value", the others under "x" and "y".
        const int channels = timeline->getStride();
        bool ok;
        if (channels == 1)
            ok = readKeys4(anim, t->value, std::move(timeline), 1, scales,
                           [fallback](const Value& k, float* v) {
                               v[0] = getFloat(k, "value", fallback);
                               return true;
                           });
        else
            ok = readKeys4(anim, t->value, std::move(timeline), 2, scales,
                           [fallback](const Value& k, float* v) {
                               v[0] = getFloat(k, "x", fallback);
                               v[1] = getFloat(k, "y", fallback);
                               return true;
                           });
        if (!ok) return false;
        return true;
    });
}

// In the 4.x layout colour and alpha can be keyed on their own, and each channel has its own
// curve. Colours have no unit, so all scales are 1.
bool SkeletonJsonReader::readSlotTimelines4(Animation& anim, const Value& slots) {
    const char* animName = anim.getName().c_str();
    static const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // "RRGGBBAA" or "RRGGBB" into n channels.
    auto color = [this](const Value& k, const char* field, float* v, int n) {
        // Parses the full colour and copies its first n channels. With n = 3 the alpha is dropped,
        // whether the text gave one or not.
        Color4F c;
        if (!readColorKey(k, field, c)) return false;
        const float all[4] = {c.r, c.g, c.b, c.a};
        std::copy(all, all + n, v);
        return true;
    };
    return readTimelinesOf(anim, slots, "slot", [&](int slot, Value::ConstMemberIterator t) {
        const std::string_view kind = t->name.GetString();
        const Value& keys = t->value;
        bool ok;
        if (kind == "attachment") {
            ok = readAttachmentKeys(anim, slot, keys);
        } else if (kind == "rgba") {
            ok = readKeys4(anim, keys, std::make_unique<ColorTimeline>(slot), 4, ones,
                           [&](const Value& k, float* v) { return color(k, "color", v, 4); });
        } else if (kind == "rgb") {
            // Three values and no alpha, so a slot can have this timeline beside an "alpha" one
            // with different key times.
            ok = readKeys4(anim, keys, std::make_unique<ColorTimeline>(slot, ColorTimeline::Keys::Rgb), 3,
                           ones, [&](const Value& k, float* v) { return color(k, "color", v, 3); });
        } else if (kind == "alpha") {
            ok = readKeys4(anim, keys, std::make_unique<ColorTimeline>(slot, ColorTimeline::Keys::Alpha), 1,
                           ones, [](const Value& k, float* v) {
                               v[0] = getFloat(k, "value", 1);
                               return true;
                           });
        } else if (kind == "rgba2") {
            ok = readKeys4(anim, keys, std::make_unique<TwoColorTimeline>(slot), 7, ones,
                           [&](const Value& k, float* v) {
                               // The dark colour follows the four light channels, so its three
                               // start at v + 4. Without the light alpha, as in "rgb2" below, they
                               // start at v + 3.
                               return color(k, "light", v, 4) && color(k, "dark", v + 4, 3);
                           });
        } else if (kind == "rgb2") {
            ok = readKeys4(anim, keys, std::make_unique<TwoColorTimeline>(slot, false), 6, ones,
                           [&](const Value& k, float* v) {
                               return color(k, "light", v, 3) && color(k, "dark", v + 3, 3);
                           });
        } else if (kind == "sequence") {
            // A sequence timeline steps one attachment's frames, so its keys are given per attachment under
            // "attachments"; under a slot they name no attachment to step.
            skip("sequence keys under a slot, not an attachment");
            // Counted as skipped above, so the rest of the slot's timelines are still read.
            ok = true;
        } else {
            return fail("animation \"%s\": unknown slot timeline \"%s\"", animName, t->name.GetString());
        }
        if (!ok) return false;
        return true;
    });
}

SkeletonData* SkeletonJson::readFiles(const std::string& jsonFile, const std::string& atlasFile,
                                      float scale) {
    FileUtils& files = FileUtils::getInstance();
    // Checked on its own, so a wrong file name is reported as such and not as malformed JSON.
    if (!files.isFileExist(jsonFile)) {
        log("Spine: skeleton file \"%s\" not found", jsonFile.c_str());
        return nullptr;
    }
    // Holds a reference during the parse. Once the reader has stored the atlas in the data, the
    // data's own reference keeps it alive after this one is gone.
    RefPtr<Atlas> atlas = Atlas::createFromFile(atlasFile);
    if (!atlas) {
        log("Spine: %s: atlas \"%s\" could not be loaded", jsonFile.c_str(), atlasFile.c_str());
        return nullptr;
    }
    // The file name goes along for the log messages and becomes the data's file name.
    return read(files.getStringFromFile(jsonFile), atlas.get(), scale, jsonFile);
}

SkeletonData* SkeletonJson::read(const std::string& json, Atlas* atlas, float scale,
                                 const std::string& nameForLogs) {
    // The reader uses the atlas without checking it, so a null one has to be stopped here.
    if (!atlas) {
        log("Spine: %s: no atlas", nameForLogs.c_str());
        return nullptr;
    }
    // The reader is a temporary for this one text. The skeleton outlives it, because read() passes
    // ownership on before it returns.
    return SkeletonJsonReader(atlas, scale, nameForLogs).read(json);
}

}  // namespace engine::spine
