#pragma once

class Player;

// The program's entry: set-up, the main window, the event loop, and shutdown.
int runHolvik(int argc, char** argv);

// Waits, running a local event loop, until the player reports STOPPED. Returns false when
// the player did not stop within the safety bound.
bool stopPlayerAndWait(Player* player, int timeoutMs);
