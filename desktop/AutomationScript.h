#pragma once
// The automation script: one command a line, '#' starts a comment.
//
//   wait SECONDS                 advance the virtual clock (whole frames of 1/60 s)
//   frames N                     advance N frames
//   down|move|up|cancel ID X Y   touch of finger ID at design point (X, Y)
//   tap X Y                      finger 0 down, one frame, up, one frame
//   drag X1 Y1 X2 Y2 [FRAMES]    finger 0 down, moves over FRAMES frames (default 10), up
//   back                         the back key
//   host splash-finished|background|foreground|memory-warning|context-lost|context-restored
//                                what the host reports; context-lost destroys the GL context as a phone
//                                does, context-restored makes a new one and everything in it again
//   network wifi|online on|off   what the host reports about the network
//   store int|bool|float|string KEY VALUE   write and flush a store key
//   wait-http on|off             hold the virtual clock while HTTP requests are in flight
//   dump [FILE]                  node tree as JSON (to FILE, else into the trace)
//   screenshot FILE.png          draw the frame offscreen and save it
//   quit [STATUS]                end the run
//   repeat COUNT [DX DY]         runs the lines up to the matching "end" COUNT times; the k-th run
//   ...                          (k = 0, 1, ...) has every touch position moved by k x (DX, DY).
//   end                          Blocks nest; they are unrolled while parsing, and may add at most
//                                200,000 commands in all (more is refused with the line of the block).
//   wait-shown WHAT [SECONDS]    advance frames until the screen shows a node whose dump says it shows
//                                WHAT (a frame, file or text), visible all the way up; at most SECONDS (30)
//   tap-shown WHAT               tap the middle of the first node on screen that shows WHAT, where it is
//                                now: what a child does who sees it there
//
// Store and network lines before the first other command apply before the app launches.

#include <string>
#include <vector>

struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
};

/// Parses a whole script. Unknown verbs or wrong argument counts fill error and return false.
bool parseAutomationScript(const std::string& text, std::vector<ScriptCommand>& out, std::string& error);

/// The command as a script line: its verb and arguments, one space apart.
std::string scriptLine(const ScriptCommand& cmd);
