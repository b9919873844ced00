// "go": the GUI's last move is entered on the board, the board is switched to analysis, and the
// move that the human then makes on the board goes back to the GUI as "bestmove".
#pragma once

#include "serial_line.h"
#include "command_under_way.h"
#include "synced_game.h"

#include <cstdint>
#include <string>

namespace osa {

// What the command loop keeps from one UCI line to the next.
struct PlayerState {
    std::string last_move;       // the GUI's newest move in board notation; empty without one
    std::string last_fen;        // the FEN text last handed to the board's setup
    bool new_game = false;       // the next "go" is the first of a game
    std::uint8_t flip = 0;       // on only when it holds exactly 1
    bool black_side = false;     // the human plays Black
    // "sync=on": the board follows the GUI's game, and the human plays the side to move at "go".
    bool sync = false;
    bool hears_stop = false;     // "stop" answers at once (sync=on with busy=answer)
    SyncedGame game;
    bool sensors_on = true;      // the board reads the human's moves; a setup switches that off
};

// Quillrand's keyword for the ranks of the FEN setup.
inline constexpr std::string_view player_position_keyword = "POSI ";

// Waits for the human's move as long as the human takes, then writes the "bestmove" line. With
// hears_stop, a "stop" answers "bestmove 0000" at once instead: the human's move that may come
// later never reaches the GUI. A go that a lost line makes start again after it has answered
// enters the GUI's move again and asks the human for none.
void handle_go(SerialLine& line, PlayerState& state, CommandUnderWay& under_way);

}  // namespace osa
