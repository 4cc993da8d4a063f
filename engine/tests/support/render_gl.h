#pragma once
// Test helpers for drawing: one offscreen GL context per test suite (tests
// skip with a clear message when no EGL display can be opened), pixel reads in
// design coordinates, and PNGs of what a test drew, written to the build tree
// for a person to look at.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/ImageWriter.h"
#include "engine/render/OffscreenContext.h"
#include "engine/scene/Director.h"

#if defined(__SANITIZE_ADDRESS__)
// Mesa's driver threads leave dynamic TLS behind that the sanitizer runtime's
// __tls_get_addr tracking misreads, and the leak checker's tracer then crashes
// at exit. Each test program is one file, so this header defines it once.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

namespace rendertest {

/// A picture read back from GL: RGBA8, premultiplied, first row = top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    /// The pixel at (x, y) counted from the bottom-left, as design coordinates are.
    engine::Color4B at(int x, int y) const {
        const size_t i = (size_t(height - 1 - y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    bool empty() const { return rgba.empty(); }
};

/// Where the PNGs of a test go: <build>/render-output/<name>.png.
inline std::string outputPath(const std::string& name) {
#ifdef TAMIRO_BINARY_DIR
    const std::filesystem::path dir = std::filesystem::path(TAMIRO_BINARY_DIR) / "render-output";
#else
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "render-output";
#endif
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
}

inline void savePicture(const Picture& p, const std::string& name) {
    if (!p.empty()) engine::writePng(outputPath(name), p.width, p.height, p.rgba.data(), true);
}

/// Gives a fixture one design-sized (1024 x 614) offscreen context shared by its whole suite: the suite's
/// tests skip with a clear message when no EGL display can be opened. Base is the fixture it extends.
template <class Base>
class WithOffscreenGL : public Base {
public:
    static void SetUpTestSuite() {
        context_ = engine::OffscreenContext::create(1024, 614).release();
        if (!context_) why_ = engine::OffscreenContext::lastError();
    }
    static void TearDownTestSuite() {
        delete context_;
        context_ = nullptr;
    }

protected:
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no EGL display could be opened for offscreen GL: " << why_;
        Base::SetUp();
        engine::Director::getInstance()->setFrameSize(1024, 614);
    }

    engine::OffscreenContext& gl() { return *context_; }
    engine::Renderer& renderer() { return context_->getRenderer(); }

    /// Draws a frame of the running scene and reads it back; with a name, also saves it as a PNG.
    Picture screen(const std::string& savedAs = "") {
        context_->makeCurrent();
        context_->renderScene();
        Picture p{context_->getWidth(), context_->getHeight(), context_->readPixels()};
        if (!savedAs.empty()) savePicture(p, savedAs);
        return p;
    }

    /// Draws node over clear and reads the screen back.
    Picture draw(engine::Node* node, const engine::Color4F& clear = engine::Color4F{0, 0, 0, 1}) {
        context_->renderNode(node, clear);
        return {context_->getWidth(), context_->getHeight(), context_->readPixels()};
    }

    static inline engine::OffscreenContext* context_ = nullptr;
    static inline std::string why_;
};

/// A fresh director before and after each test.
class FreshDirector : public ::testing::Test {
protected:
    void SetUp() override { engine::Director::getInstance()->reset(); }
    void TearDown() override { engine::Director::getInstance()->reset(); }
};

/// Fixture: the shared offscreen context and a fresh director.
using GLTest = WithOffscreenGL<FreshDirector>;

/// True when every channel of a and b differs by at most tolerance.
inline bool near(const engine::Color4B& a, const engine::Color4B& b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

/// Pixels of rect (design coordinates, inside the picture) within tolerance of colour.
inline int countNear(const Picture& p, const engine::Rect& rect, const engine::Color4B& colour,
                     int tolerance) {
    int n = 0;
    for (int y = int(rect.origin.y); y < int(rect.origin.y + rect.size.height); ++y)
        for (int x = int(rect.origin.x); x < int(rect.origin.x + rect.size.width); ++x)
            n += near(p.at(x, y), colour, tolerance);
    return n;
}

inline std::string str(const engine::Color4B& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

}  // namespace rendertest
