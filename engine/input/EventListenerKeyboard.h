#pragma once
// A listener for keys. The back key of a phone and the desktop's Escape and
// Backspace all arrive as KeyCode::BACK (ESCAPE is the same code).

#include <functional>

#include "engine/input/Event.h"
#include "engine/input/EventListener.h"

namespace engine {

enum class KeyCode {
    NONE = 0,
    BACK = 6,
    ESCAPE = BACK,
    MENU,
    ENTER,
    SPACE,
};

/// Short name of a key for traces ("back", "menu", ...).
const char* keyCodeName(KeyCode key);

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    bool init() { return true; }

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

}  // namespace engine
