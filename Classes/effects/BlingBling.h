#pragma once
// The sparkle shown after every success: a node that, the moment it is made,
// fills its area with little stars, animates each of them once and may play a
// short sound. Style 1 twinkles stars in and out over a grid; style 2 bursts
// them from the centre in eight shuffled directions. The stars remove
// themselves when done, but the node keeps a counted reference to each until
// it is destroyed, so pauseBlingAction reaches them all. Every creation
// reseeds the C library's generator with the time in seconds, so two
// sparkles made in the same second draw the same numbers.

#include <ctime>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

class BlingBling : public engine::Node {
public:
    /// Where the seed comes from: whole seconds of the wall clock unless a test installs its own.
    using SeedClock = std::time_t (*)();

    /// A sparkle over area (content size) of style 1 or 2 (any other style: no stars, no sound); scale sizes
    /// the style-1 stars; delay postpones the sound and every star; withSound plays the style's sound once.
    /// Null when the node cannot be initialised.
    static BlingBling* create(const engine::Size& area, int style, float scale, float delay, bool withSound);
    /// A sparkle made as create(area, style, scale, delay, true), anchored at its middle on centre and added
    /// to parent at z-order z; null when it cannot be made.
    static BlingBling* addCentred(engine::Node* parent, const engine::Vec2& centre, int z,
                                  const engine::Size& area, int style, float scale = 1.0f, float delay = 0);
    /// The burst of a single success (100 x 100, style 2, with its sound) centred on centre, added to parent
    /// at z-order z; null when it cannot be made.
    static BlingBling* addBurst(engine::Node* parent, const engine::Vec2& centre, int z);
    /// Builds the stars and the sound of the style; false only when the base node fails.
    bool initWithBling(const engine::Size& area, int style, float scale, float delay, bool withSound);

    /// Plays path once at full volume when the sound switch is on.
    void playSnd(const std::string& path);
    /// Freezes every star this node made, shown or already gone, where its animation is.
    void pauseBlingAction();

    /// Every star made, in creation order (held until the node goes).
    const std::vector<engine::RefPtr<engine::Sprite>>& getStars() const { return stars_; }

    /// Replaces the seed's time source (null restores the wall clock).
    static void setSeedClock(SeedClock clock);
    /// The eight unit directions a burst's stars fly out in, freshly shuffled (uniformly, by the shuffle
    /// generator, apart from the C library's sequence): what each burst takes.
    static std::vector<engine::Vec2> burstDirections();

    const char* getTypeName() const override { return "BlingBling"; }

    BlingBling() = default;
    ~BlingBling() override;

private:
    void makeTwinkleField(float scale, float delay);
    void makeBurst(float delay);
    /// The style's star picture, loaded once; null (with one log line) when it cannot be.
    static bool starImageUsable(const char* file);

    std::vector<engine::RefPtr<engine::Sprite>> stars_;
};
