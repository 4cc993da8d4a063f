/*
 * Keeps the fixed table of games and answers from it: the whole list, the index of a name, or a
 * new scene for an index.
 */
#include "Classes/menu/GameLauncher.h"

#include "Classes/games/GameTamiro03_03.h"
#include "Classes/games/GameTamiro03_04.h"
#include "Classes/games/GameTamiro03_05.h"
#include "Classes/games/GameTamiro03_06.h"
#include "Classes/games/GameTamiro03_07.h"
#include "Classes/games/GameTamiro03_11.h"
#include "Classes/games/GameTamiro03_20.h"

namespace {

constexpr GameSlot kSlots[] = {
    {"GameTamiro03_03", "tamiro_3_b_1.png", 472, 248, GameTamiro03_03::createScene},
    {"GameTamiro03_04", "tamiro_3_b_2.png", 748, 248, GameTamiro03_04::createScene},
    {"GameTamiro03_05", "tamiro_3_b_3.png", 1020, 248, GameTamiro03_05::createScene},
    {"GameTamiro03_06", "tamiro_3_b_5.png", 1297, 248, GameTamiro03_06::createScene},
    {"GameTamiro03_07", "tamiro_3_b_7.png", 591, 425, GameTamiro03_07::createScene},
    {"GameTamiro03_11", "tamiro_3_b_9.png", 863, 425, GameTamiro03_11::createScene},
    {"GameTamiro03_20", "tamiro_3_b_11.png", 1139, 425, GameTamiro03_20::createScene},
};

}  // namespace

std::span<const GameSlot> gameSlots() {
    return kSlots;
}

// Names must match exactly, case included: "GameTamiro03_05" gives 2, a name not in the table
// gives -1.
int gameSlotIndex(std::string_view name) {
    for (size_t i = 0; i < std::size(kSlots); ++i)
        if (name == kSlots[i].name) return int(i);
    return -1;
}

engine::Scene* createGameScene(int index) {
    // Both ends are checked, so the -1 that gameSlotIndex gives for an unknown name leads to null
    // here; with seven slots, 0 to 6 pass.
    if (index < 0 || size_t(index) >= std::size(kSlots)) return nullptr;
    return kSlots[size_t(index)].createScene();
}
