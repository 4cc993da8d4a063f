/*
 * Scans once with a plain counter instead of recursion and stops at the first bracket too deep.
 */
#include "Classes/core/JsonNesting.h"

bool jsonNestingWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Held at zero or above, so stray closers cannot buy room for later openers.
            --depth;
        }
    }
    return true;
}
