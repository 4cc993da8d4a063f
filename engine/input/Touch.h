#pragma once
// One finger on the screen: its id and where it is, was a moment ago and
// went down, all in design points. The dispatcher owns one per finger that
// is down and updates it before every listener call.

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class Touch : public Ref {
public:
    /// A touch that went down at location (start, previous and current all equal).
    static Touch* create(int id, const Vec2& location);
    bool init(int id, const Vec2& location);

    /// The finger's id as the platform reports it (0 = the first finger).
    int getId() const { return id_; }
    /// Same as getId().
    int getID() const { return id_; }
    /// Where the finger is now.
    const Vec2& getLocation() const { return location_; }
    /// Where the finger was at the previous event of this touch.
    const Vec2& getPreviousLocation() const { return previous_; }
    /// Where the finger went down.
    const Vec2& getStartLocation() const { return start_; }
    /// Movement since the previous event.
    Vec2 getDelta() const { return location_ - previous_; }

    /// Moves the touch: the current location becomes the previous one.
    void moveTo(const Vec2& location);

private:
    int id_ = 0;
    Vec2 location_, previous_, start_;
};

}  // namespace engine
