#include "Classes/game/Caption.h"

#include "engine/scene/Node.h"

#if __has_include("engine/scene/Label.h")
#include "engine/scene/Label.h"
#define TAMIRO_HAVE_LABEL 1
#endif

engine::Node* createCaption(const std::string& text, float screenWidth) {
#ifdef TAMIRO_HAVE_LABEL
#endif
    return engine::Node::create();
}
