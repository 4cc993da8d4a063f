/*
 * Maps a menu slot to a newly made scene of its game. The slot is the position of the tapped icon
 * in MainScene's kIcons table, so both orders must change together: slot 3 opens GameTamiro03_06.
 */
#include "Classes/menu/GameLauncher.h"

#include "Classes/games/GameTamiro03_03.h"
#include "Classes/games/GameTamiro03_04.h"
#include "Classes/games/GameTamiro03_05.h"
#include "Classes/games/GameTamiro03_06.h"
#include "Classes/games/GameTamiro03_07.h"
#include "Classes/games/GameTamiro03_11.h"
#include "Classes/games/GameTamiro03_20.h"

engine::Scene* createGameScene(int index) {
    switch (index) {
        case 0:
            return GameTamiro03_03::createScene();
        case 1:
            return GameTamiro03_04::createScene();
        case 2:
            return GameTamiro03_05::createScene();
        case 3:
            return GameTamiro03_06::createScene();
        case 4:
            return GameTamiro03_07::createScene();
        case 5:
            return GameTamiro03_11::createScene();
        case 6:
            return GameTamiro03_20::createScene();
        // MainScene::goGame checks for this null and then leaves the current scene running.
        default:
            return nullptr;
    }
}
