// Timelines and the animation state: interpolation, tracks, queueing, listeners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/base/RefPtr.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonData.h"
#include "engine/spine/Timeline.h"
#include "support/spine_test_support.h"

using namespace engine;
using namespace engine::spine;

namespace {

struct Note {
    EventType type;
    int track;
    std::string anim;
    std::string event;  // event name, or its int value for events
    bool operator==(const Note&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Note& n) {
    static const char* names[] = {"start", "interrupt", "end", "dispose", "complete", "event"};
    return os << names[int(n.type)] << "(" << n.track << "," << n.anim
              << (n.event.empty() ? "" : "," + n.event) << ")";
}

class SpineState : public ::testing::Test {
protected:
    void SetUp() override {
        spinetest::useTestData(TAMIRO_TEST_DATA_DIR);
        data_ = SkeletonData::createFromFiles("spine/hero.json", "spine/hero.atlas", 1);
        ASSERT_TRUE(data_);
        reset();
    }
    void TearDown() override {
        state_.reset();
        skeleton_.reset();
        AutoreleasePool::current().drain();
    }

    void reset(SkeletonData* data = nullptr) {
        state_.reset();
        skeleton_ = std::make_unique<Skeleton>(data ? data : data_.get());
        state_ = std::make_unique<AnimationState>(data ? data : data_.get());
        notes_.clear();
        state_->setListener([this](EventType type, TrackEntry* e, const Event* ev) {
            if (type == EventType::Dispose) return;
            notes_.push_back({type, e->getTrackIndex(), e->getAnimation()->getName(),
                              ev ? ev->getName() + "=" + std::to_string(ev->getIntValue()) : ""});
        });
    }

    /// One frame: advance, pose, world transforms.
    void frame(float dt = 1.f / 60) {
        state_->update(dt);
        state_->apply(*skeleton_);
        skeleton_->updateWorldTransform();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    int count(EventType type, int track = -1) const {
        int n = 0;
        for (const Note& note : notes_) n += note.type == type && (track < 0 || note.track == track);
        return n;
    }

    Bone& bone(const char* name) { return *skeleton_->findBone(name); }
    Slot& slot(const char* name) { return *skeleton_->findSlot(name); }

    RefPtr<SkeletonData> data_;
    std::unique_ptr<Skeleton> skeleton_;
    std::unique_ptr<AnimationState> state_;
    std::vector<Note> notes_;
};

}  // namespace

TEST_F(SpineState, KeysInterpolateHoldAndClamp) {
    // "1": arm rotation stepped at 0 until 0.5, then 30 → 0 by 1 (setup 90); root moves (0,0) → (10,4).
    // "2": arm 0 → 90 on an ease-in-out curve by 0.5; one scale key (x 2) at 0.25; hand colour red → blue.
    struct Case {
        const char* anim;
        float time;
        bool loop;
        float armRotation, rootX, armScaleX;
    };
    const Case cases[] = {
        {"1", 0, false, 90, 0, 1},       {"1", 0.49f, false, 90, 4.9f, 1},   // stepped: held
        {"1", 0.5f, false, 120, 5, 1},   {"1", 0.75f, false, 105, 7.5f, 1},  // linear between keys
        {"1", 1.5f, false, 90, 10, 1},    // after the last key: held, not looped
        {"1", 1.25f, true, 90, 2.5f, 1},  // looped: 0.25 into the second pass
        {"2", 0.1f, false, -1, 0, 1},     // before the only scale key: setup scale
        {"2", 0.25f, false, 135, 0, 2},   // curve midpoint of a symmetric ease: half way
        {"2", 2, false, 180, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.anim) + " at " + std::to_string(c.time));
        reset();
        state_->setAnimation(0, c.anim, c.loop);
        frame(c.time);
        if (c.armRotation >= 0) {
            EXPECT_NEAR(bone("arm").rotation, c.armRotation, 1e-3);
        }
        EXPECT_NEAR(bone("root").x, c.rootX, 1e-4);
        EXPECT_NEAR(bone("arm").scaleX, c.armScaleX, 1e-5);
    }
    // The ease-in-out curve is slow at both ends and symmetric about its middle.
    reset();
    state_->setAnimation(0, "2", false);
    frame(0.05f);
    const float early = bone("arm").rotation - 90;
    frame(0.4f);  // 0.45: the mirror of 0.05
    const float late = bone("arm").rotation - 90;
    EXPECT_LT(early, 9 * 0.5f);
    EXPECT_NEAR(early + late, 90, 1e-3);
}

TEST_F(SpineState, RotationTakesTheShortWayRound) {
    RefPtr<SkeletonData> data = SkeletonData::createFromJson(
        R"({"bones":[{"name":"root"}],"animations":{"spin":{"bones":{"root":{"rotate":[{"angle":350},{"time":1,"angle":10}]}}}}})",
        data_->getAtlas(), 1, "spin.json");
    ASSERT_TRUE(data);
    reset(data.get());
    state_->setAnimation(0, "spin", false);
    const float expected[] = {350, 355, 0, 5, 10};
    for (int i = 0; i <= 4; ++i) {
        if (i)
            frame(0.25f);
        else
            frame(0);
        EXPECT_NEAR(wrapDegrees(bone("root").rotation - expected[i]), 0, 1e-3) << "at " << i * 0.25f;
    }
}

TEST_F(SpineState, SlotTimelinesSetColourAttachmentAndDrawOrder) {
    state_->setAnimation(0, "2", false);
    frame(0.05f);
    EXPECT_EQ(skeleton_->getDrawOrder()[0]->getName(), "body") << "draw order key at 0.1 not reached";
    EXPECT_TRUE(slot("hand").getAttachment());
    frame(0.2f);
    const Color4F c = slot("hand").color;
    EXPECT_NEAR(c.r, 0.5f, 1e-4);
    EXPECT_NEAR(c.b, 0.5f, 1e-4);
    EXPECT_NEAR(c.a, 1, 1e-4);
    EXPECT_EQ(skeleton_->getDrawOrder()[0]->getName(), "hand");
    EXPECT_EQ(skeleton_->getDrawOrder()[1]->getName(), "body");
    EXPECT_EQ(slot("hand").getAttachment(), nullptr) << "hidden from 0.25";
    // The setup pose brings everything back.
    skeleton_->setToSetupPose();
    EXPECT_NEAR(slot("hand").color.a, 128 / 255.f, 1e-4);
    EXPECT_TRUE(slot("hand").getAttachment());
    EXPECT_EQ(skeleton_->getDrawOrder()[0]->getName(), "body");
}

TEST_F(SpineState, LoopingReportsEveryCompletionAndEventsInOrder) {
    state_->setAnimation(0, "1", true);
    frames(144);  // 2.4 s
    const std::vector<Note> expected = {
        {EventType::Start, 0, "1", ""},
        {EventType::Event, 0, "1", "step=3"},  // the key at 0 fires on the first apply, with the default int
        {EventType::Event, 0, "1", "step=7"},
        {EventType::Complete, 0, "1", ""},
        {EventType::Event, 0, "1", "step=3"},  // the next pass starts after the completion
        {EventType::Event, 0, "1", "step=7"},
        {EventType::Complete, 0, "1", ""},
        {EventType::Event, 0, "1", "step=3"},
    };
    EXPECT_EQ(notes_, expected);
    frames(6);  // 2.5 s
    EXPECT_EQ(count(EventType::Complete), 2);
    EXPECT_EQ(count(EventType::End), 0);
}

// A loop whose only key sits at 1e-38 s lasts 1e-38 s: the passes one frame covers do not fit an int,
// so they are counted in floating point and capped before they become one.
TEST_F(SpineState, ALoopOfATinyDurationCompletesACappedNumberOfTimes) {
    RefPtr<Atlas> atlas = Atlas::createFromFile("spine/hero.atlas");
    RefPtr<SkeletonData> tiny = SkeletonData::createFromJson(
        R"({"bones":[{"name":"root"}],"animations":{"blink":{"bones":{"root":{"rotate":[{"time":1e-38,"angle":5}]}}}}})",
        atlas.get(), 1, "tiny.json");
    ASSERT_TRUE(tiny);
    reset(tiny.get());
    state_->setAnimation(0, "blink", true);
    frames(3);
    EXPECT_GE(count(EventType::Complete), 1);
    EXPECT_LE(count(EventType::Complete), 3000) << "at most 1000 a frame";
    EXPECT_TRUE(std::isfinite(bone("root").rotation));
    data_ = tiny;  // freed after the state that points at it
}

TEST_F(SpineState, NonLoopingCompletesOnceThenEndsAndItsLastPoseStays) {
    state_->setAnimation(1, "2", false);
    const float duration = state_->getCurrent(1)->getAnimation()->getDuration();
    const int framesToEnd = int(std::ceil(duration * 60));
    frames(framesToEnd - 1);
    EXPECT_EQ(count(EventType::End), 0) << "still playing before its last frame";
    frames(3);
    EXPECT_EQ(count(EventType::Complete, 1), 1);
    const std::vector<Note> tail(notes_.end() - 2, notes_.end());
    const std::vector<Note> expected = {{EventType::Complete, 1, "2", ""}, {EventType::End, 1, "2", ""}};
    EXPECT_EQ(tail, expected) << "the end follows the completion";
    EXPECT_EQ(state_->getCurrent(1), nullptr);
    frames(60);
    EXPECT_NEAR(bone("arm").rotation, 180, 1e-3) << "the last frame's pose stays";
    EXPECT_EQ(count(EventType::End), 1);
    state_->clearTrack(1);  // nothing left: no second end
    EXPECT_EQ(count(EventType::End), 1);
}

TEST_F(SpineState, AnEndListenerMayStartTheNextAnimationOnAnotherTrack) {
    // The way a character goes back to rest: its reaction's end starts another single pass.
    std::vector<int> ended;
    state_->setListener([&](EventType type, TrackEntry* e, const Event*) {
        if (type != EventType::End) return;
        ended.push_back(e->getTrackIndex());
        if (e->getTrackIndex() == 2) state_->setAnimation(1000, "1", false);
    });
    state_->setAnimation(0, "1", true);
    state_->setAnimation(2, "2", false);
    frames(600);
    EXPECT_EQ(ended, (std::vector<int>{2, 1000}));
    ASSERT_NE(state_->getCurrent(0), nullptr) << "the looping entry never ends by itself";
    EXPECT_EQ(state_->getCurrent(1000), nullptr);
}

TEST_F(SpineState, ReplacingInterruptsAndEndsTheOldEntryFirst) {
    state_->setAnimation(0, "1", true);
    frames(3);
    notes_.clear();
    state_->setAnimation(0, "2", false);
    const std::vector<Note> expected = {
        {EventType::Interrupt, 0, "1", ""}, {EventType::End, 0, "1", ""}, {EventType::Start, 0, "2", ""}};
    EXPECT_EQ(notes_, expected);
    state_->clearTracks();
    EXPECT_EQ(notes_.back(), (Note{EventType::End, 0, "2", ""}));
}

TEST_F(SpineState, QueuedEntriesStartAtTheLoopEndOrAfterTheirDelay) {
    // Binary-exact steps, so the loop end is hit exactly.
    state_->setAnimation(0, "1", true);
    frame(0.25f);
    TrackEntry* next = state_->addAnimation(0, "2", false, 0);
    ASSERT_TRUE(next);
    EXPECT_FLOAT_EQ(next->getDelay(), 1) << "the end of the current loop";
    frame(0.5f);
    frame(0.25f);  // 1.0 applied: the loop completes
    EXPECT_EQ(state_->getCurrent(0)->getAnimation()->getName(), "1");
    frame(0.125f);
    ASSERT_EQ(state_->getCurrent(0), next);
    EXPECT_FLOAT_EQ(next->getTrackTime(), 0.125f) << "starts with the frame's time";
    EXPECT_EQ(count(EventType::Complete, 0), 1);
    EXPECT_EQ(count(EventType::End, 0), 1);

    // delay > 0: when the previous entry's track time reaches it.
    reset();
    state_->setAnimation(0, "1", true);
    state_->addAnimation(0, "2", false, 0.3f);
    frames(18);  // 0.3 s
    EXPECT_EQ(state_->getCurrent(0)->getAnimation()->getName(), "1");
    frames(2);
    EXPECT_EQ(state_->getCurrent(0)->getAnimation()->getName(), "2");

    // An empty track: like setAnimation, after the delay.
    reset();
    state_->addAnimation(2, "2", false, 0.5f);
    frames(29);
    EXPECT_NEAR(bone("arm").rotation, 90, 1e-4) << "not applied while delayed";
    frames(3);
    EXPECT_GT(bone("arm").rotation, 90);

    // setAnimation discards the queue: each queued entry gets its end.
    reset();
    state_->setAnimation(0, "1", true);
    state_->addAnimation(0, "2", false, 0);
    frame();
    notes_.clear();
    state_->setAnimation(0, "1", false);
    EXPECT_EQ(count(EventType::End), 2);
}

TEST_F(SpineState, HigherTracksOverrideOnlyWhatTheyKey) {
    state_->setAnimation(0, "1", true);
    state_->setAnimation(1, "2", false);
    frame(0.75f);
    EXPECT_NEAR(bone("root").x, 7.5f, 1e-4) << "track 0 keys the root";
    EXPECT_NEAR(bone("arm").rotation, 180, 1e-3) << "track 1 keys the arm over track 0";
    state_->clearTrack(1);
    frame(0);
    EXPECT_NEAR(bone("arm").rotation, 105, 1e-3) << "each frame starts from the setup pose";
}

TEST_F(SpineState, ListenersMayChangeTheStateWhileBeingCalled) {
    std::vector<std::string> order;
    TrackEntry* entry = state_->setAnimation(0, "2", false);
    entry->setListener([&](EventType type, TrackEntry*, const Event*) {
        if (type == EventType::Complete) order.push_back("entry");
    });
    state_->setListener([&](EventType type, TrackEntry* e, const Event*) {
        if (type != EventType::Complete) return;
        order.push_back("state");
        // What the menu characters do: back to the setup pose, clear, play the idle loop.
        skeleton_->setToSetupPose();
        state_->clearTracks();
        state_->setAnimation(0, "1", true);
        state_->setAnimation(0, "1", true);  // twice: the first one is replaced before it was shown
        EXPECT_EQ(e->getAnimation()->getName(), "2");
    });
    frames(40);
    EXPECT_EQ(order, (std::vector<std::string>{"entry", "state"}));
    ASSERT_TRUE(state_->getCurrent(0));
    EXPECT_EQ(state_->getCurrent(0)->getAnimation()->getName(), "1");
    EXPECT_TRUE(state_->getCurrent(0)->getLoop());
}

TEST_F(SpineState, MixingBlendsThenEndsTheOldEntry) {
    ASSERT_TRUE(state_->setMix("1", "2", 0.2f));
    state_->setAnimation(0, "1", true);
    frames(30);  // arm at 120 (key at 0.5)
    state_->setAnimation(0, "2", false);
    EXPECT_EQ(count(EventType::End), 0) << "mixing out, not ended yet";
    frames(6);  // 0.1 s of a 0.2 s mix
    const float mid = bone("arm").rotation;
    EXPECT_GT(mid, 90);
    EXPECT_EQ(count(EventType::Interrupt), 1);
    frames(12);
    EXPECT_EQ(count(EventType::End), 1);
    EXPECT_EQ(state_->getCurrent(0)->getMixingFrom(), nullptr);
}

TEST_F(SpineState, TimeScalesAndTrackEnd) {
    TrackEntry* e = state_->setAnimation(0, "1", false);
    e->setTimeScale(2);
    state_->setTimeScale(0.5f);
    frames(30);
    EXPECT_NEAR(e->getTrackTime(), 0.5f, 1e-4);
    e->setTrackEnd(0.6f);
    frames(8);
    EXPECT_EQ(state_->getCurrent(0), nullptr) << "past its track end the entry ends";
    EXPECT_EQ(count(EventType::End), 1);
}

TEST_F(SpineState, UnknownAnimationLogsAndReturnsNull) {
    spinetest::LogCapture logs;
    EXPECT_EQ(state_->setAnimation(0, "nope", true), nullptr);
    EXPECT_EQ(state_->addAnimation(0, "nope", true, 0), nullptr);
    EXPECT_EQ(logs.count("\"nope\""), 2);
    EXPECT_EQ(logs.count("spine/hero.json"), 2);
    EXPECT_FALSE(state_->apply(*skeleton_)) << "nothing to apply";
}

// The solver against a brute-force reference: sample the curve finely and read off y at x.
TEST(SpineCurve, BezierMatchesADenseSampling) {
    const float curves[][4] = {
        {0.25f, 0, 0.75f, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 1, 0}, {0.5f, -0.4f, 0.5f, 1.4f}};
    for (const auto& c : curves) {
        const Curve curve = Curve::bezier(c[0], c[1], c[2], c[3]);
        std::vector<std::pair<float, float>> samples;
        for (int i = 0; i <= 20000; ++i) {
            const double t = i / 20000.0, u = 1 - t;
            samples.emplace_back(float(3 * u * u * t * c[0] + 3 * u * t * t * c[2] + t * t * t),
                                 float(3 * u * u * t * c[1] + 3 * u * t * t * c[3] + t * t * t));
        }
        for (float p = 0; p <= 1.0001f; p += 0.05f) {
            auto it = std::lower_bound(samples.begin(), samples.end(), std::make_pair(p, -1e9f));
            if (it == samples.end()) --it;
            EXPECT_NEAR(curve.apply(p), it->second, 2e-3)
                << "curve " << c[0] << "," << c[1] << "," << c[2] << "," << c[3] << " at " << p;
        }
    }
    EXPECT_EQ(Curve::stepped().apply(0.9f), 0);
    EXPECT_EQ(Curve::linear().apply(0.3f), 0.3f);
}

// The table a Bézier curve is read from at play time against the exact solve, everywhere in [0, 1]. Smooth
// curves must be answered from the table alone; curves standing vertical somewhere may leave those cells to
// the solve.
TEST(SpineCurve, TheTableStaysWithinToleranceOfTheExactSolve) {
    struct Row {
        const char* name;
        float cx1, cy1, cx2, cy2;
        bool tableOnly;
    };
    const Row rows[] = {
        {"ease in and out", 0.25f, 0, 0.75f, 1, true},
        {"ease in", 0.42f, 0, 1, 1, false},
        {"ease out", 0, 0, 0.58f, 1, false},
        {"flat", 0.4f, 0, 0.6f, 0, true},
        {"overshooting both ways", 0.3f, -0.6f, 0.7f, 1.6f, true},
        {"near linear", 0.33f, 0.34f, 0.66f, 0.67f, true},
        {"steep start", 0.05f, 0.9f, 0.1f, 1, false},
        {"control x at 0 and 1", 0, 0, 1, 1, false},
        {"vertical at both ends", 0, 1, 1, 0, false},
        {"vertical in the middle", 1, 0, 0, 1, false},
        {"snap then settle", 0, 0.8f, 0.2f, 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Curve curve = Curve::bezier(r.cx1, r.cy1, r.cx2, r.cy2);
        if (r.tableOnly) {
            EXPECT_EQ(curve.table->exactCells, 0u);
        }
        float worst = 0, worstAt = 0;
        for (int i = 0; i <= 20000; ++i) {
            const float p = float(i) / 20000;
            const float error = std::fabs(curve.apply(p) - curve.solve(p));
            if (error > worst) worst = error, worstAt = p;
        }
        EXPECT_LE(worst, Curve::kTolerance) << "at " << worstAt;
    }
}

// A bump (a curve between two equal values) answers the value's departure in its own units: against a dense
// sampling of the same cubic, and its table against the exact solve with the tolerance grown to its size.
TEST(SpineCurve, ABumpLeavesAndComesBackAsItsControlPointsSay) {
    const float bumps[][4] = {{0.3f, 5, 0.6f, 5}, {0.25f, -50, 0.75f, -50}, {0.1f, 400, 0.9f, -300}, {0, 2, 1, 0}};
    for (const auto& c : bumps) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << "," << c[2] << "," << c[3]);
        const Curve bump = Curve::bump(c[0], c[1], c[2], c[3]);
        EXPECT_TRUE(bump.isBump());
        EXPECT_EQ(bump.apply(0), 0);
        EXPECT_EQ(bump.apply(1), 0) << "it ends where it started";
        const float size = std::max({1.f, std::fabs(c[1]), std::fabs(c[3])});
        std::vector<std::pair<float, float>> samples;
        for (int i = 0; i <= 20000; ++i) {
            const double t = i / 20000.0, u = 1 - t;
            samples.emplace_back(float(3 * u * u * t * c[0] + 3 * u * t * t * c[2] + t * t * t),
                                 float(3 * u * u * t * c[1] + 3 * u * t * t * c[3]));
        }
        float worst = 0;
        for (int i = 1; i < 20; ++i) {
            const float p = i / 20.f;
            auto it = std::lower_bound(samples.begin(), samples.end(), std::make_pair(p, -1e9f));
            EXPECT_NEAR(bump.apply(p), it->second, 2e-3 * size) << "at " << p;
        }
        for (int i = 0; i <= 20000; ++i) {
            const float p = float(i) / 20000;
            worst = std::max(worst, std::fabs(bump.apply(p) - bump.solve(p)));
        }
        EXPECT_LE(worst, Curve::kTolerance * size);
    }
    EXPECT_EQ(Curve::bump(0.3f, INFINITY, 0.6f, 1), Curve::linear()) << "an unreadable bump stays put";
}

// The remembered key is only a starting point: every answer must be the one a search from scratch gives,
// whichever way time moves.
TEST(SpineTimeline, ARememberedKeyFindsWhatAFreshSearchFinds) {
    const std::vector<float> times = {0.1f, 0.25f, 0.25f, 0.5f, 0.75f, 1};  // two keys share 0.25
    const float walk[] = {
        0.1f,  0.2f, 0.25f, 0.3f,          0.3f,  0.5f, 0.6f,  0.99f, 1,  2,      // forwards
        0.2f,  0.1f, 0.05f, 0.3f,          0.74f, 0.1f, 0.75f, 0.5f,  -1, 0.26f,  // back, loops, jumps
        0.25f, 1,    0.1f,  std::nanf(""), 0.6f};
    int hint = -1;
    for (float t : walk) {
        const int fresh = findFrame(times, t);
        EXPECT_EQ(findFrame(times, t, &hint), fresh) << "at " << t;
        EXPECT_EQ(hint, fresh) << "hint kept after " << t;
    }
    std::vector<float> none;
    hint = 3;  // left from a longer timeline must not read past the end
    EXPECT_EQ(findFrame(none, 0.5f, &hint), -1);
}

TEST_F(SpineState, PosesFromRememberedKeysMatchAFreshStart) {
    struct Pose {
        std::vector<float> numbers;
        std::vector<const std::string*> attachments;  // names live in the shared data
        std::vector<ptrdiff_t> drawOrder;
        bool operator==(const Pose&) const = default;
    };
    auto pose = [](const Skeleton& s) {
        Pose out;
        for (const Bone& b : s.getBones())
            out.numbers.insert(out.numbers.end(),
                               {b.x, b.y, b.rotation, b.scaleX, b.scaleY, b.shearX, b.shearY});
        for (const Slot& slot : s.getSlots()) {
            out.numbers.insert(out.numbers.end(), {slot.color.r, slot.color.g, slot.color.b, slot.color.a,
                                                   slot.darkColor.r, slot.darkColor.g, slot.darkColor.b});
            out.attachments.push_back(slot.getAttachmentName());
        }
        for (const Slot* slot : s.getDrawOrder()) out.drawOrder.push_back(slot - s.getSlots().data());
        return out;
    };
    std::vector<float> times;
    for (int i = 0; i <= 150; ++i) times.push_back(i / 60.f);  // forwards frame by frame, over loops
    for (float t : {2.f, 0.3f, 0.2f, 0.7f, 0.4f, 0.0f, 1.9f, 0.45f}) times.push_back(t);  // backwards, jumps
    for (const char* anim : {"1", "2"}) {
        for (bool loop : {true, false}) {
            reset();
            TrackEntry* entry = state_->setAnimation(0, anim, loop);
            for (float t : times) {
                entry->setTrackTime(t);
                state_->apply(*skeleton_);
                Skeleton fresh(data_.get());
                AnimationState freshState(data_.get());
                freshState.setAnimation(0, anim, loop)->setTrackTime(t);
                freshState.apply(fresh);
                ASSERT_TRUE(pose(*skeleton_) == pose(fresh))
                    << anim << (loop ? " looping" : "") << " at " << t;
            }
        }
    }
}
