#pragma once
// The render view of automation mode: a fixed-size surface that is never shown.

#include <string>

#include "engine/platform/RenderView.h"

class HeadlessView : public engine::RenderView {
public:
    static HeadlessView* create(int width, int height);
    engine::Size getFrameSize() const override { return size_; }
    void setFrameSize(float width, float height) override { size_ = {width, height}; }
    const std::string& getTitle() const override { return title_; }

private:
    engine::Size size_;
    std::string title_ = "headless";
};
