#pragma once
// A sketch layer hosted by the test game over plain pictures made in code: a
// grey background, a yellow picture 600 x 400 at (512, 320) and a blue cover
// of the same size, so a pixel tells at once whether the cover was wiped.
// Base is the fixture it extends (with or without offscreen GL).

#include <vector>

#include "Classes/layers/SketchLayer.h"
#include "engine/scene/Sprite.h"
#include "engine/tests/support/render_pictures.h"
#include "tests/support/format_fixture.h"

namespace formattest {

template <class Base>
class SketchHost : public Base {
protected:
    static constexpr engine::Color4B kBackground{90, 90, 90, 255};
    static constexpr engine::Color4B kPicture{250, 210, 40, 255};
    static constexpr engine::Color4B kCover{30, 60, 200, 255};
    static inline const engine::Vec2 kCentre{512, 320};
    static inline const engine::Size kArea{600, 400};

    /// The host with a sketch of targets (a point each) and goal, enabled as the games enable it.
    SketchLayer* startSketch(const std::vector<engine::Vec2>& targets, int goal) {
        points.clear();
        for (const engine::Vec2& t : targets) points.emplace_back(PointNode::createWithPoint(t));
        game = this->hostActivity([this, goal]() -> GameFormatLayer* {
            using rendertest::solidTexture;
            return SketchLayer::create(
                engine::Sprite::createWithTexture(solidTexture(kBackground, 1024, 614)),
                engine::Sprite::createWithTexture(
                    solidTexture(kPicture, int(kArea.width), int(kArea.height))),
                engine::Sprite::createWithTexture(solidTexture(kCover, int(kArea.width), int(kArea.height))),
                kCentre, points, goal);
        });
        return game ? game->template activity<SketchLayer>() : nullptr;
    }

    PointList points;
    FormatTestGame* game = nullptr;
};

}  // namespace formattest
