/*
 * Names keys for traces and makes keyboard listeners.
 */
#include "engine/input/EventListenerKeyboard.h"

namespace engine {

const char* keyCodeName(KeyCode key) {
    switch (key) {
        case KeyCode::NONE:
            return "none";
        // Also covers ESCAPE, which has the same value; a case of its own would be a duplicate
        // label and not compile.
        case KeyCode::BACK:
            return "back";
        case KeyCode::MENU:
            return "menu";
        case KeyCode::ENTER:
            return "enter";
        case KeyCode::SPACE:
            return "space";
    }
    return "unknown";
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return createAutoreleased<EventListenerKeyboard>();
}

}  // namespace engine
