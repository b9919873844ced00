// "clock=gui": the limits that the GUI puts on a search in its "go" line, and the move that
// Dorvane gives when a limit ends the search before the board has named one.
#pragma once

#include "chess.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace osa {

struct SearchLimits {
    std::optional<std::chrono::milliseconds> budget;  // "movetime", or a share of the engine's clock
    std::optional<unsigned long> depth;               // "depth": the first report that deep ends it
    bool infinite = false;                            // "infinite": only "stop" ends it
};

// The limits of a "go" line, the engine's clock being White's or Black's. A budget never exceeds a
// tenth of what remains on the engine's clock, and "movetime" is kept a little short of, so that
// the GUI has the move in time; words that are no limit (ponder, nodes, searchmoves) are passed over.
SearchLimits read_search_limits(std::string_view go_line, bool engine_plays_white);

// A legal move chosen without the board: the most valuable capture by the least valuable piece,
// else the first legal move; nothing when there is none.
std::optional<chess::Move> quick_move(const chess::Position& position);

}  // namespace osa
