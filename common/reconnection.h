// "reconnect=on": a serial line lost in the middle of a command is opened again, the board is put
// back where it was, and the command is done again from its start, so that the GUI still gets
// exactly one answer to it.
#pragma once

#include "serial_line.h"
#include "settings.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace osa {

// What a program tells the command loop so that a board that comes back can be restored.
struct BoardRestore {
    std::string open_string;  // the port as opened at start; empty when reconnect is off
    std::string port_name;    // named in the "info string" lines
    std::function<void(SerialLine&)> send_modes;  // the program's mode commands after the greeting
    // The program's loop state is kept before each command and rewound before it is repeated, so
    // that a repeated "go" enters the GUI's last move again.
    std::function<void()> keep_state;
    std::function<void()> rewind_state;
    // The game put back on the board once it has answered, as the kept state has it: by default
    // the position before the last move of the GUI's last "position " line (empty for none).
    std::function<void(SerialLine& line, std::string_view position_line)> put_back;

    bool enabled() const { return !open_string.empty(); }
};

// Without "reconnect=on" in the settings the restore is disabled and a lost line ends the program.
BoardRestore board_restore(const Settings& settings, std::string_view position_keyword,
                           std::function<void(SerialLine&)> send_modes);

// A board answers any command within a fraction of a second even at 1200 baud. With the restore
// enabled a board that should answer at once and stays silent past this limit counts as lost: a
// board switched off while its adapter stays plugged in fails no read. The limit holds from the
// opening dialogue on, except while the human is asked for a move.
inline constexpr std::chrono::milliseconds board_silence_limit{2000};

// The opening dialogue: the greeting, whose identification line is the first line the GUI gets,
// then the program's modes. With the restore enabled a line lost in it is opened again once a
// second and the dialogue tried again until the board answers; the GUI gets no word of the loss
// and the identification only once. before_retrying is called once, before the first retry.
void open_board(SerialLine& line, const BoardRestore& restore, const std::function<void()>& before_retrying);

// The line was lost: the GUI is told once, the device closed, and the port opened again once a
// second until a board answers the opening dialogue; then the game is put back (position_line is the
// GUI's last "position " line, empty for none) and the GUI told that the board is back. A device
// that opens but stays silent is closed again, and the waiting goes on.
void bring_back_board(SerialLine& line, const BoardRestore& restore, std::string_view position_line,
                      std::string_view reason);

}  // namespace osa
