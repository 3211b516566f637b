// SPDX-License-Identifier: MIT
#include "console/Console.hpp"
#include "game/Game.hpp"

// Sets up the console session before the game, which never returns here.
int main() {
    const console::Session session;
    game::runGame();
}
