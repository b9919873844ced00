/*
 * Checks two entry points against tables of cases. read_search_limits turns a UCI go line and the
 * side to move into an optional time budget, an optional depth and an infinite flag. quick_move
 * picks a move from a FEN position, or none. Each failure message names the input that produced
 * it.
 */
#include "search_limits.h"

#include <gtest/gtest.h>

namespace osa {
namespace {

using std::chrono::milliseconds;

// Each expected budget here is 50 ms under the plain share. White's 60000 ms over 30 is 2000,
// expected as 1950, and Black's 30000 ms gives 950. A movetime of 1000 expects 950, one of 30
// expects 0, and a movetime wins over a clock given with it.
TEST(SearchLimits, GoLines) {
    const struct {
        const char* line;
        bool white;
        std::optional<milliseconds> budget;
        std::optional<unsigned long> depth;
        bool infinite;
    } cases[] = {
        {"go", true, {}, {}, false},
        {"go movetime 1000", true, milliseconds(950), {}, false},
        {"go movetime 30", false, milliseconds(0), {}, false},
        // A thirtieth of the engine's own clock, never more than a tenth of it.
        {"go wtime 60000 btime 30000", true, milliseconds(1950), {}, false},
        {"go wtime 60000 btime 30000", false, milliseconds(950), {}, false},
        {"go wtime 1000 btime 1000 winc 5000 binc 5000", true, milliseconds(50), {}, false},
        {"go wtime 300000 btime 300000 movestogo 1", false, milliseconds(29950), {}, false},
        {"go wtime 60000 btime 60000 winc 2000 binc 2000 movestogo 20", true, milliseconds(4450), {}, false},
        {"go wtime -20 btime 5000", true, milliseconds(0), {}, false},
        {"go ponder wtime 9000 btime 9000", true, milliseconds(250), {}, false},
        {"go movetime 500 wtime 9000", true, milliseconds(450), {}, false},
        {"go depth 5", true, {}, 5ul, false},
        {"go infinite", true, {}, {}, true},
        {"go wtime 2x00", true, {}, {}, false},
    };
    for (const auto& c : cases) {
        const SearchLimits limits = read_search_limits(c.line, c.white);
        EXPECT_EQ(limits.budget, c.budget) << c.line;
        EXPECT_EQ(limits.depth, c.depth) << c.line;
        EXPECT_EQ(limits.infinite, c.infinite) << c.line;
    }
}

// The stalemate position has no legal move for the side to move, so it expects no move, printed as
// the empty string.
TEST(SearchLimits, QuickMoves) {
    const std::pair<const char*, const char*> cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "b1c3"},
        // The queen is taken by the pawn rather than by the rook.
        {"4k3/8/8/3q4/4P3/8/8/3RK3 w - - 0 1", "e4d5"},
        {"4k3/8/8/8/8/8/3p4/3RK3 w - - 0 1", "d1d2"},
        {"k7/8/1Q6/8/8/8/8/K7 b - - 0 1", ""},  // stalemate
    };
    for (const auto& [fen, expected] : cases) {
        const auto move = quick_move(*chess::Position::from_fen(fen));
        EXPECT_EQ(move ? chess::uci_text(*move) : "", expected) << fen;
    }
}

}  // namespace
}  // namespace osa
