// "go": the board computer searches; its reports become "info depth" lines, its move "bestmove".
#pragma once

#include "serial_line.h"
#include "command_under_way.h"
#include "synced_game.h"

#include <optional>
#include <string>
#include <string_view>

namespace osa {

// Dorvane's keyword for the ranks of the FEN setup.
inline constexpr std::string_view converter_position_keyword = "POSITION ";

// What the command loop and the search share.
struct SearchState {
    std::string last_move;      // the GUI's newest move in board notation; handed over once
    std::string last_pv;        // the principal variation of the last info line written
    bool white_to_move = true;  // for castling, which the board writes without squares
    bool uci_pv = false;        // the info lines' moves in UCI notation ("pv=uci")
    bool clock_gui = false;     // "clock=gui": the GUI's limits end the search
    bool sync = false;          // "sync=on": the board follows the GUI's game
    bool hears_stop = false;    // "stop" answers at once (sync=on with busy=answer)
    SyncedGame game;
    // The GUI's position at its last "position " line; nothing when it is no usable one.
    std::optional<chess::Position> gui;
};

// Hands the GUI's move (or "PLAY") to the board, polls its search every 750 ms until a final
// report names a move, gives that move back to the board and writes "bestmove".
//
// A limit of the GUI's (clock=gui) or a "stop" it sends (hears_stop) ends the search early: the
// GUI gets the first move of the board's latest variation at once, or a legal move of Dorvane's
// own when the board has named none yet, and the board is then given that move: "TAKEBACK" ends
// its search, "MOVE" enters the move. With sync=on a board that refuses the GUI's move, or runs no
// search after it, is set up at the GUI's position and the search started once more; one that
// refuses again ends the search in the same way. A go that a lost line makes start again after it
// has answered gives the board the GUI's move and then the answer given, and the GUI nothing more.
void handle_go(SerialLine& line, SearchState& state, std::string_view go_line, CommandUnderWay& under_way);

}  // namespace osa
