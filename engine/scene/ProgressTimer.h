#pragma once
// A progress bar made from a sprite: only the filled part of the sprite is
// drawn, cut out of the sprite's own quad with positions and texture
// coordinates interpolated together, so trimmed, rotated and flipped frames
// cut correctly. The bar grows from the midpoint along the axes whose change
// rate is 1 (an axis with rate 0 stays whole).

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace engine {

class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    /// A bar over sprite (retained, not a child); null for a null sprite.
    static ProgressTimer* create(Sprite* sprite);
    bool init(Sprite* sprite);

    /// Bar is drawn; Radial is not supported and draws the whole sprite (with one log line when set).
    void setType(Type type);
    Type getType() const { return type_; }
    /// Where the bar starts, in normalised content coordinates ((0, 0) = bottom-left).
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return midpoint_; }
    /// Per axis, 1 = the fill grows along it, 0 = always whole; values between mix the two.
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return changeRate_; }
    /// Filled share, 0 to 100 (clamped).
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    /// Grows from the opposite side of the midpoint on the axes that change.
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    /// The sprite shown; its content size becomes the bar's.
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }

    /// The filled part of the sprite's quad, in node space, coloured with this node's displayed colour and
    /// opacity times the sprite's own; false when nothing is filled.
    bool getFilledQuad(Quad& out) const;

    const char* getTypeName() const override { return "ProgressTimer"; }
    /// The sprite's file or frame and the percentage, e.g. "bar.png 40%".
    std::string getDumpInfo() const override;
    void draw(Renderer& renderer, const AffineTransform& world) override;

    ProgressTimer() = default;

private:
    RefPtr<Sprite> sprite_;
    Type type_ = Type::Bar;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 changeRate_{1, 1};
    float percentage_ = 0;
    bool reverse_ = false;
};

}  // namespace engine
