/*
 * Runs the player program: the settings give the starting PlayerState (its flip number, sync, and
 * hears_stop only when sync goes with busy=answer). The lambdas handed to run_program_loop pass
 * each UCI new game, position, go and own "flip" line to handlers that share that one state by
 * reference. "position" stores the GUI's move to enter, or with sync lets the synced game bring
 * the board along, and "go" then enters it. A second state, kept, goes to keep_state together with
 * the live one, and with sync on a board that comes back is set up from kept.
 */
#include "player_loop.h"

#include "board_dialogue.h"
#include "command_loop.h"
#include "move_exchange.h"
#include "position_line.h"
#include "text.h"

namespace osa {
namespace {

// Maps 0-9 to 0-9 and letters of either case to 10-35; anything else gives 99, which is at least
// as large as any base read_number is called with here, so it ends the number.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// Unsigned wrap-around keeps the low 8 bits right whatever the length of the number.
std::uint64_t read_number(std::string_view digits, unsigned base) {
    std::uint64_t number = 0;
    for (char c : digits) {
        const int value = digit_value(c);
        // Reading stops at the first character that is no digit of the base and ignores the rest:
        // "12x4" in base 10 gives 12, and an empty text gives 0.
        if (value >= static_cast<int>(base)) break;
        number = number * base + static_cast<unsigned>(value);
    }
    return number;
}

void send_modes(SerialLine& line) {
    send_and_await(line, "SENDINFO OFF");
    send_and_await(line, "BOARD ON");
}

// A human who played Black in the last game may play White in this one: the side is decided
// again by the first "go". "NEWGAME" has put the board at the start.
void begin_game(PlayerState& state) {
    state.new_game = true;
    state.black_side = false;
    state.game.start_afresh();
}

void handle_position(SerialLine& line, PlayerState& state, std::string_view command, CommandUnderWay& under_way) {
    if (!state.sync) {
        state.last_move = take_position(line, command, state.last_fen, player_position_keyword).last_move;
        return;
    }
    const SyncedGame::Followed followed = state.game.follow(line, command, player_position_keyword, under_way);
    state.last_move = followed.move_at_go;
    // A setup leaves the sensors off; the next go sees sensors_on false and has finish_hand_over
    // switch them on again.
    if (followed.set_up) state.sensors_on = false;
}

// A board that has come back gets the game it held; the setup leaves its sensors off.
void put_back_game(SerialLine& line, PlayerState& state) {
    // Nothing is put back while the synced game knows no board game.
    if (!state.game.board()) return;
    state.game.put_back(line, player_position_keyword);
    state.sensors_on = false;
}

}  // namespace

ProgramProfile player_profile() {
    return {"Quillrand", {"flip"}, "Play with Scisys/Saitek-Quillrands under Arena", "1.1"};
}

std::uint8_t flip_number(std::string_view value) {
    if (value.size() >= 2 && value[0] == '&') {
        const char prefix = upper_ascii(value.substr(1, 1))[0];
        // The letter after "&" picks the base, in either case: "&h101" reads 257 in base 16 and
        // becomes 1 after the cast to 8 bits, which turns flip on.
        const unsigned base = prefix == 'H' ? 16 : prefix == 'O' ? 8 : prefix == 'B' ? 2 : 0;
        if (base == 0) return 0;
        return static_cast<std::uint8_t>(read_number(value.substr(2), base));
    }
    bool negative = false;
    if (!value.empty() && (value[0] == '-' || value[0] == '+')) {
        negative = value[0] == '-';
        value.remove_prefix(1);
    }
    const std::uint64_t number = read_number(value, 10);
    // A minus sign negates in unsigned arithmetic, so "-255" leaves 1 in the low 8 bits.
    return static_cast<std::uint8_t>(negative ? 0 - number : number);
}

std::uint8_t flip_setting(const Settings& settings) { return flip_number(own_value(settings, "flip")); }

void run_player(SerialLine& line, const Settings& settings) {
    PlayerState state;
    state.flip = flip_setting(settings);
    state.sync = settings.sync;
    state.hears_stop = settings.sync && settings.busy == BusyMode::answer;
    PlayerState kept;
    ProgramPieces pieces{
        .identification = {"id name Quillrand V1.1", "id author Jorvik Tamsel"},
        .new_game = [&] { begin_game(state); },
        .position = [&](const std::string& command, CommandUnderWay& under_way) {
            handle_position(line, state, command, under_way);
        },
        .go = [&](const std::string&, CommandUnderWay& under_way) { handle_go(line, state, under_way); },
        .own_commands = {{"flip", false, [&](const std::string&, CommandUnderWay&) { state.flip = 1; }}},
        .restore = board_restore(settings, player_position_keyword, send_modes),
    };
    keep_state(pieces.restore, state, kept);
    // The board's text argument is ignored; put_back_game works on kept, not on the live state.
    if (settings.sync) pieces.restore.put_back = [&](SerialLine& board, std::string_view) { put_back_game(board, kept); };
    run_program_loop(line, settings.busy, pieces);
}

}  // namespace osa
