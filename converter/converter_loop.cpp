#include "converter_loop.h"

#include "board_dialogue.h"
#include "command_loop.h"
#include "console.h"
#include "game_sync.h"
#include "position_line.h"
#include "search_relay.h"
#include "text.h"

namespace osa {
namespace {

struct LoopState {
    std::string last_fen;
    SearchState search;
    // The command that set the board's level last: osa.ini's level, or the GUI's own "setlevel"
    // line, which a board that comes back is given again. Empty while neither set one.
    std::string level_command;
};

// osa.ini's level goes to the board only when it is two characters long.
std::string level_command_of(const ConverterSettings& settings) {
    return settings.level_text.size() == 2 ? "SETLEVEL " + settings.level_text : std::string();
}

void send_modes(SerialLine& line, const std::string& level_command) {
    send_and_await(line, "BOARD OFF");
    send_and_await(line, "SENDINFO OFF");
    if (!level_command.empty()) send_and_await(line, level_command);
}

std::vector<std::string> identification(const ConverterSettings& settings) {
    if (settings.engine_name.empty() && settings.module_name.empty())
        return {"id name Dorvane V1.2", "id author Jorvik Tamsel"};
    std::string name = "id name " + settings.engine_name;
    if (!settings.module_name.empty()) name += " with " + settings.module_name;
    return {name};
}

// The GUI's own "setlevel" line goes to the board as it stands.
void handle_setlevel(SerialLine& line, LoopState& state, const std::string& command) {
    state.level_command = command;
    send_command(line, command);
    write_console_line(collect_reply(line));
}

// Only the GUI's newest move is kept, and the board knows the game; with sync=on the board is
// brought to the GUI's game first. The GUI's position is read either way, for the legal moves that
// a limit of the GUI's may have to choose from.
void handle_position(SerialLine& line, LoopState& state, const std::string& command, CommandUnderWay& under_way) {
    SearchState& search = state.search;
    if (search.sync) {
        search.last_move = search.game.follow(line, command, converter_position_keyword, under_way).move_at_go;
        search.gui = search.game.gui();
    } else {
        search.last_move = take_position(line, command, state.last_fen, converter_position_keyword).last_move;
        const auto gui = read_gui_game(command);
        search.gui = gui ? std::optional(gui->game) : std::nullopt;
    }
    const bool gui_side_known = search.sync && search.gui;
    search.white_to_move = gui_side_known ? search.gui->side_to_move() == chess::white
                                          : white_to_move_after(command, read_position_line(command));
}

}  // namespace

ProgramProfile converter_profile() {
    return {"Dorvane", {"name", "modul", "level", "pv", "clock"}, "Dorvane converter for Scisys/Saitek chess boards", "1.2"};
}

ConverterSettings converter_settings(const Settings& settings) {
    // "pv" is an extension: without "pv=uci" the info lines stay as the board writes them.
    return {own_value(settings, "name"), own_value(settings, "modul"), own_value(settings, "level"),
            lower_ascii(own_value(settings, "pv")) == "uci", lower_ascii(own_value(settings, "clock")) == "gui"};
}

void run_converter(SerialLine& line, const Settings& common_settings) {
    const ConverterSettings settings = converter_settings(common_settings);
    LoopState state;
    state.search.uci_pv = settings.uci_pv;
    state.search.clock_gui = settings.clock_gui;
    state.search.sync = common_settings.sync;
    state.search.hears_stop = common_settings.sync && common_settings.busy == BusyMode::answer;
    state.level_command = level_command_of(settings);
    LoopState kept;
    ProgramPieces pieces{
        .identification = identification(settings),
        .new_game = [&] { state.search.game.start_afresh(); },
        .position = [&](const std::string& command, CommandUnderWay& under_way) {
            handle_position(line, state, command, under_way);
        },
        .go = [&](const std::string& command, CommandUnderWay& under_way) {
            handle_go(line, state.search, command, under_way);
        },
        .own_commands = {{"setlevel", true,
                          [&](const std::string& command, CommandUnderWay&) { handle_setlevel(line, state, command); }}},
        .restore = board_restore(common_settings, converter_position_keyword,
                                 [&](SerialLine& board) { send_modes(board, state.level_command); }),
    };
    keep_state(pieces.restore, state, kept);
    if (common_settings.sync)
        pieces.restore.put_back = [&](SerialLine& board, std::string_view) {
            kept.search.game.put_back(board, converter_position_keyword);
        };
    run_program_loop(line, common_settings.busy, pieces);
}

}  // namespace osa
