// "sync=on" on the line: the game that the board holds, as a program keeps it, and the commands
// that bring the board to the GUI's game (game_sync.h decides which).
#pragma once

#include "chess.h"
#include "command_under_way.h"
#include "game_sync.h"
#include "serial_line.h"

#include <optional>
#include <string>
#include <string_view>

namespace osa {

class SyncedGame {
public:
    // "NEWGAME" went to the board ("uci", "ucinewgame"): it holds the start position.
    void start_afresh() { board_ = chess::Position(); }
    // The board may hold anything now: the next "position " line sets it up.
    void lose_track() { board_.reset(); }

    struct Followed {
        std::string move_at_go;  // the GUI's last move in board notation, entered at "go"; empty for none
        bool set_up = false;     // the board was set up, which leaves its sensors off
    };
    // A "position " line: the board brought to the GUI's game but its last move. A move of the
    // GUI's list that is unreadable or illegal is named in one "info string" line, and the game
    // goes on from the moves before it. A FEN that is no usable position is handed to the setup
    // as it stands ("fen error" or not), and the board's game is unknown after it.
    // The note is written once for each "position " line, however often a lost line makes it start again.
    Followed follow(SerialLine& line, std::string_view command, std::string_view keyword, CommandUnderWay& under_way);
    // The GUI's last "position " line once more, for a board that refused its move: set up anew.
    Followed follow_again(SerialLine& line, std::string_view keyword);

    // The board took the GUI's last move at "go".
    void gui_move_entered();
    // The board made its own move, or the human made one on it: in UCI notation. False, with the
    // board's game unknown from then on, when it is no legal move there.
    bool board_moved(std::string_view uci_move);

    // A board that has come back gets the game it held, when that is known; its sensors are off then.
    void put_back(SerialLine& line, std::string_view keyword);

    // The GUI's position at its last "position " line, its last move made; nothing when unknown.
    const std::optional<chess::Position>& gui() const { return gui_; }
    const std::optional<chess::Position>& board() const { return board_; }

private:
    Followed bring_to_gui(SerialLine& line, std::string_view keyword);

    std::optional<chess::Position> board_;
    std::optional<chess::Position> gui_;
    std::optional<chess::Move> at_go_;  // the GUI's move that "go" enters
};

// "MOVE " and the move in board notation, then its reply: false when the board refused it.
bool enter_move(SerialLine& line, std::string_view board_move);

// The setup's base, then its moves: the game that the board then holds, or nothing when it
// refused a move.
std::optional<chess::Position> put_on_board(SerialLine& line, const BoardSetup& setup, std::string_view keyword);

}  // namespace osa
