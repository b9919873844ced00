// The one command loop of both programs: the UCI commands they answer alike, and the pieces by
// which each program answers the rest.
#pragma once

#include "command_under_way.h"
#include "reconnection.h"
#include "serial_line.h"
#include "settings.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace osa {

// A command of the GUI's and its handler. A command that takes words ("go", "setlevel",
// "position ") is known by the start of its line, as the GUIs' own lines have always been read; any
// other by the whole line.
struct Command {
    std::string_view word;
    bool takes_words = false;
    std::function<void(const std::string& command, CommandUnderWay& under_way)> handle;
};

// What a program hands the loop.
struct ProgramPieces {
    std::vector<std::string> identification;  // the "id" lines that answer "uci"
    // The program's state once "uci" or "ucinewgame" has put the board at the start.
    std::function<void()> new_game;
    // "position " and "go" lines, and the commands of the program's own.
    std::function<void(const std::string& command, CommandUnderWay& under_way)> position;
    std::function<void(const std::string& command, CommandUnderWay& under_way)> go;
    std::vector<Command> own_commands;
    BoardRestore restore;
};

// The program's state is copied before each command and copied back before a command that a lost
// line cut short is done again, so that a repeated "go" enters the GUI's last move again.
template <class State>
void keep_state(BoardRestore& restore, State& state, State& kept) {
    restore.keep_state = [&state, &kept] { kept = state; };
    restore.rewind_state = [&state, &kept] { state = kept; };
}

// The opening dialogue (open_board, with the program's modes from the restore), then one line of
// the GUI at a time, its spaces trimmed, handed to its command's handler after whatever the board
// has sent unasked is thrown away; a line of no command is passed over. "quit" and the end of input
// end the loop with the closing step. With BusyMode::answer the GUI's lines are also read while the
// opening dialogue or a command waits on the board: "isready" is answered at once (also when it came
// in the same read as the command), "quit" and the end of input end the program through the closing
// step, a "stop" reaches the go that listens, and every other line is handled after the command, in
// order. A lost serial line ends the program, unless the restore is enabled: then the board is
// brought back (the GUI served meanwhile as with BusyMode::answer) and the command handed over
// again; a board silent past board_silence_limit counts as lost then.
//
// The commands that both programs answer alike:
// - "uci": the identification lines and the option line, then "NEWGAME" to the board; "uciok"
//   follows only when the board's reply says "New Game": a board that has not started a new game is
//   not ready to play. A "uci" repeated after a lost line does not write those lines again.
// - "ucinewgame": "NEWGAME" to the board and its prompt awaited; the GUI gets no answer.
// - "isready": "readyok" at once.
// - "board": the board's listing with its own line breaks, so that it reaches the GUI as several lines.
void run_program_loop(SerialLine& line, BusyMode busy, const ProgramPieces& pieces);

}  // namespace osa
