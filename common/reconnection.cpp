#include "reconnection.h"

#include "board_dialogue.h"
#include "console.h"
#include "fen_setup.h"
#include "position_line.h"
#include "run_trace.h"

#include <utility>

namespace osa {
namespace {

constexpr unsigned retry_interval_ms = 1000;

// The pause between two tries to open the port; the line's pause serves the GUI meanwhile.
void wait_before_next_try(SerialLine& line) { line.pause(retry_interval_ms); }

// The attempt on a device opened again; false when the device does not open or the line is lost
// again in the attempt.
bool reopened(SerialLine& line, const std::string& open_string, const std::function<void()>& attempt) {
    if (!line.open(open_string).ok()) return false;
    try {
        attempt();
        return true;
    } catch (const SerialLineLost& lost) {
        trace_bytes(TraceTag::serial_line, "reopened " + open_string + ": " + lost.what());
        line.close();
        return false;
    }
}

// The device closed, and opened again once a second until the attempt succeeds on it.
void reopen_until_done(SerialLine& line, const std::string& open_string, const std::function<void()>& attempt) {
    line.close();
    do wait_before_next_try(line);
    while (!reopened(line, open_string, attempt));
}

// The greeting's identification line goes to the GUI only when told is false; it is true afterwards.
void open_dialogue(SerialLine& line, const BoardRestore& restore, bool& told) {
    const std::string identification = greeting(line);
    if (!std::exchange(told, true)) write_console_line(identification);
    restore.send_modes(line);
}

}  // namespace

BoardRestore board_restore(const Settings& settings, std::string_view position_keyword,
                           std::function<void(SerialLine&)> send_modes) {
    BoardRestore restore;
    if (settings.reconnect) restore.open_string = serial_open_string(settings);
    restore.port_name = settings.port_name;
    restore.send_modes = std::move(send_modes);
    restore.put_back = [position_keyword](SerialLine& board, std::string_view position_line) {
        if (position_line.empty()) return;
        // Computed only here: replaying a long game costs nothing while the line holds.
        if (const auto fen = fen_before_last_move(position_line)) setup_position(board, *fen, position_keyword);
    };
    return restore;
}

void open_board(SerialLine& line, const BoardRestore& restore, const std::function<void()>& before_retrying) {
    bool told = false;
    if (!restore.enabled()) return open_dialogue(line, restore, told);
    line.limit_silence(board_silence_limit);
    try {
        open_dialogue(line, restore, told);
    } catch (const SerialLineLost& lost) {
        trace_bytes(TraceTag::serial_line, std::string("lost in the opening dialogue: ") + lost.what());
        before_retrying();
        reopen_until_done(line, restore.open_string, [&] { open_dialogue(line, restore, told); });
    }
}

void bring_back_board(SerialLine& line, const BoardRestore& restore, std::string_view position_line,
                      std::string_view reason) {
    write_console_line("info string " + std::string(reason) + "; reopening " + restore.port_name + " once a second");
    reopen_until_done(line, restore.open_string, [&] {
        bool told = false;  // every board that answers is named, as at the start
        open_dialogue(line, restore, told);
        restore.put_back(line, position_line);
    });
    write_console_line("info string the board on " + restore.port_name + " is back");
}

}  // namespace osa
