#pragma once
// The child who knows the rules, for the monkey (desktop/Monkey.h): it looks
// at what the running scene's nodes show and makes the gesture a child who
// has played before would make there. On the menu it closes what is open
// and goes to the game it has finished least often; in a game it taps the
// opening and the ending once they listen, closes the pause menu (now and
// then it leaves through home or switches the sound), drags jigsaw pieces to
// their homes and stickers to their marks, rubs the drawing over what is
// left to colour, taps hidden objects and differences not yet found,
// catches the friend who peeks out, squeezes the friend, and steers the
// plane onto the lane of the next apple. Where nothing asks for a gesture
// (a fade, a stage sliding in, a tap not yet enabled) it waits a moment.
//
// Every move is a few automation script lines, so a run that mixes the
// child's moves with random events replays from its script alone.

#include <functional>
#include <map>
#include <string>
#include <vector>

class MonkeyChild {
public:
    /// A whole number from lo to hi, both included, from the monkey's seeded generator.
    using Dice = std::function<int(int lo, int hi)>;
    explicit MonkeyChild(Dice dice) : dice_(std::move(dice)) {}

    /// The script lines of the child's next move on the screen now showing (never empty).
    std::vector<std::string> nextMove();
    /// A game scene came up: the one of the icon the child tapped last, if it tapped one.
    void gameEntered(const std::string& game);
    /// A game reached its ending narration.
    void endingReached(const std::string& game);

private:
    std::vector<std::string> onMenu();
    std::vector<std::string> inGame();
    /// The menu slot to go to: the one whose game has ended least often (one never entered first).
    int wantedSlot(size_t slots);
    int roll() { return dice_(0, 99); }

    Dice dice_;
    int tappedSlot_ = -1;
    std::map<int, std::string> gameOfSlot_;
    std::map<std::string, int> endings_, entries_;
};
