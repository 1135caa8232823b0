// Turns a game's coordinate moves into game-plan moves. Tracks the board only to spell what a plan
// cannot say directly (castling, en passant); uses no chess rules beyond that.
#pragma once

#include <string>
#include <vector>

struct GamePlan {
    std::vector<std::string> lines;       // one move a line: "e2 e4"
    std::vector<std::string> promotions;  // per promotion: "23. e7e8 promotes to a queen"
};

// Fills `plan` from moves such as e2e4 or e7e8q, played from the initial position. When `finalFen` is
// given, the tracked board must match its piece placement. Returns false with a reason in `error`.
bool WriteGamePlan(const std::vector<std::string>& moves, const std::string& finalFen, GamePlan& plan,
                   std::string& error);
