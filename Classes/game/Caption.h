#pragma once
// The caption under the opening and ending pictures: "myfont.ttf" at 45
// points, white with a black outline of 5 and a soft shadow below, centred
// and wrapped so a long text stays inside the screen.

#include <string>

namespace engine {
class Node;
}

/// A caption of text for a screen of screenWidth (wrapped 50 points inside each edge). Never null: when
/// the font cannot be used the label logs it and shows nothing.
engine::Node* createCaption(const std::string& text, float screenWidth);
