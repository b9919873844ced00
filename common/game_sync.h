// "sync=on": the board follows the GUI's game.
//
// Every "position " line names the GUI's whole game. The program keeps the game that the board
// holds (where it started and every move entered on it or made by it) and brings the board to the
// GUI's game with the fewest commands: nothing when the board holds that game already, one move
// entered at "go" when the GUI's game is one move further, and otherwise the FEN setup of an
// earlier position with the moves after it entered one by one.
//
// The board's setup carries the placement and the side to move only. The board takes its castling
// rights from where the kings and rooks stand and knows of no en-passant square, so a position in
// which a right was lost while king and rook stand at home again, or in which a pawn may be taken
// en passant, is reached through an earlier position and the moves after it. The board then
// allows exactly the moves that the GUI allows.
#pragma once

#include "chess.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace osa {

struct GuiGame {
    chess::Position game;                 // its start, and its legal moves in order
    std::optional<std::string> bad_move;  // the first unreadable or illegal move, which ends it there
};

// The game of a trimmed "position " line: startpos, or the FEN after "fen ", then the moves after
// "moves ". Nothing when the FEN is no usable position (bad fields, missing kings).
std::optional<GuiGame> read_gui_game(std::string_view position_line);

// The same position for the board: placement, side to move and castling rights alike, and the same
// en-passant capture, if one can be made. Move counters and the way there do not count.
bool same_position(const chess::Position& a, const chess::Position& b);

// The position that the board holds after the FEN setup of this one; nothing when the board
// would refuse it (the side not to move in check).
std::optional<chess::Position> set_up_as_board_does(const chess::Position& position);

// How the board is brought to a game: its base put there by the FEN setup, then the moves entered.
struct BoardSetup {
    chess::Position base;
    std::vector<chess::Move> moves;
};

// The latest position of the game (a position and the moves that led to it) that the setup gives
// exactly, and the moves after it. When not even its start is such a position, a position up to
// four moves before the start that is, found by moving pieces back; failing that, the game's start
// as the nearest the setup can give.
BoardSetup board_setup_for(const chess::Position& game);

// What a "position " line asks of the board, given the game it holds (nothing while unknown).
struct SyncPlan {
    std::optional<BoardSetup> setup;         // nothing: the board's game stays
    std::optional<chess::Move> move_at_go;   // the GUI's move, entered at "go"
};
SyncPlan plan_sync(const std::optional<chess::Position>& board, const chess::Position& gui);

}  // namespace osa
