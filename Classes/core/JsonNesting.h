#pragma once
// A guard for JSON read from files and replies the app does not control. The
// DOM parser recurses once per level of nesting, so a text of a hundred
// thousand brackets would run the stack out before any member is looked at;
// such a text is refused before it is parsed. What the app reads nests a few
// levels deep (the init reply three, a game's captions one).

#include <string_view>

/// Levels of arrays and objects a JSON text the app reads may nest.
constexpr int kMaxJsonNesting = 64;

/// True when no point of text lies inside more than kMaxJsonNesting arrays and objects (brackets inside
/// strings are not counted; a malformed text is left to the parser to refuse).
bool jsonNestingWithinLimit(std::string_view text);
