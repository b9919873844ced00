#include "move_exchange.h"

#include "board_dialogue.h"
#include "board_notation.h"
#include "console.h"
#include "move_report.h"
#include "text.h"

#include <functional>
#include <optional>

namespace osa {
namespace {

// The board needs this long after "BOARD ON" before it takes the next command.
constexpr unsigned board_settling_ms = 1500;

// What a go with sync=on learns from the hand-over, and tells it.
struct HandOverHooks {
    std::function<void()> move_sent;  // the GUI's move has gone out: the board holds its position
    std::function<bool()> answered;   // a "stop" has answered: the human is not asked, no BOARD ON
};

// The end of a hand-over: the sensors go on, and whatever the board says while it settles is no
// answer to anything and is thrown away. After a "stop" the board is left to the next command as
// it stands.
void finish_hand_over(SerialLine& line, PlayerState& state, const HandOverHooks& hooks = {}) {
    if (hooks.answered && hooks.answered()) {
        state.sensors_on = false;
    } else {
        send_and_await(line, "BOARD ON");
        state.sensors_on = true;
        line.pause(board_settling_ms);
        drain_input(line);
    }
    send_and_await(line, "NORMAL");
}

// The GUI's move; with sync=on its reply is read for a refusal (false), and the board's game
// follows it.
bool enter_gui_move(SerialLine& line, PlayerState& state, const HandOverHooks& hooks) {
    send_command(line, "MOVE " + state.last_move);
    if (hooks.move_sent) hooks.move_sent();
    if (!state.sync) {
        await_prompt(line);
        return true;
    }
    if (refuses_move(collect_reply(line))) return false;
    state.game.gui_move_entered();
    return true;
}

// The GUI's side moved first, so the human plays Black. The flip setting has the board play and
// take back before the GUI's move goes in. The move is used up here: a later "go" without a new
// "position " line does not enter it again.
bool hand_over_with_flip(SerialLine& line, PlayerState& state, const HandOverHooks& hooks) {
    state.new_game = false;
    if (!state.sync) state.black_side = true;
    send_and_await(line, "PLAY");
    send_and_await(line, "BOARD OFF");
    send_and_await(line, "TAKEBACK");
    const bool entered = enter_gui_move(line, state, hooks);
    state.last_move.clear();
    finish_hand_over(line, state, hooks);
    return entered;
}

// The last move stays: a second "go" without a new "position " line enters it again, unless the
// board follows the GUI's game and holds the move already.
bool plain_hand_over(SerialLine& line, PlayerState& state, const HandOverHooks& hooks) {
    if (state.new_game) {
        if (!state.sync) state.black_side = true;
        state.new_game = false;
    }
    send_and_await(line, "BOARD OFF");
    const bool entered = enter_gui_move(line, state, hooks);
    if (state.sync) state.last_move.clear();
    finish_hand_over(line, state, hooks);
    return entered;
}

bool holds_a_move_to_enter(const PlayerState& state) { return names_move(state.last_move); }

// False when the board refused the GUI's move.
bool hand_over(SerialLine& line, PlayerState& state, const HandOverHooks& hooks = {}) {
    if (state.new_game && state.flip == 1 && holds_a_move_to_enter(state)) return hand_over_with_flip(line, state, hooks);
    if (holds_a_move_to_enter(state)) return plain_hand_over(line, state, hooks);
    return true;
}

// The board ends a move report with LF while the human plays Black, with ETB otherwise.
char move_terminator(bool black_side) { return black_side ? line_feed : end_of_reply; }
char other_terminator(bool black_side) { return black_side ? end_of_reply : line_feed; }

// After "Takeback" the rest of that report, up to the other terminator, is skipped and the next
// report read; "Takeback" is looked for only once.
std::string read_report(SerialLine& line, bool black_side) {
    const std::string report = collect_reply(line, move_terminator(black_side));
    if (!contains(report, "Takeback")) return report;
    await_prompt(line, other_terminator(black_side));
    return collect_reply(line, move_terminator(black_side));
}

// A report without a move would give the GUI a broken "bestmove"; the human's move comes in a
// later report, so the reports are read on until one holds it. The human may think for as long as
// they like.
std::string read_human_move(SerialLine& line, bool black_side) {
    const SerialLine::WaitingForTheHuman no_silence_limit(line);
    auto move = uci_move_from_report(read_report(line, black_side), black_side);
    while (!move) move = uci_move_from_report(collect_reply(line, move_terminator(black_side)), black_side);
    return *move;
}

void write_bestmove(std::string_view move, CommandUnderWay& under_way) {
    write_console("bestmove ");
    write_console_line(move);
    under_way.answered(std::string(move));
}

// One "go" with sync=on: "bestmove" once, from the human's move or at a "stop".
class SyncedGo {
public:
    SyncedGo(SerialLine& line, PlayerState& state, CommandUnderWay& under_way)
        : line_(line), state_(state), under_way_(under_way), answered_(under_way.answer().has_value()),
          move_sent_(!holds_a_move_to_enter(state)) {
        if (state.hears_stop) under_way.offer("0000");
    }

    // A "stop" is answered at once, or as soon as the board has the GUI's move; the wait for the
    // human's move is given up, every other exchange ends first.
    bool stop() {
        stopped_ = true;
        if (move_sent_) answer_null();
        return reading_human_;
    }

    void run() {
        state_.black_side = state_.game.gui()->side_to_move() == chess::black;
        if (answered_) {
            hand_over(line_, state_, {nullptr, [] { return true; }});
            return;
        }
        for (int attempt = 1; !answered_; ++attempt) {
            if (const auto move = board_follows_gui()) return answer(*move);
            if (answered_) return;
            if (attempt == 2) return board_disagrees_again();
            // The board's game is not the one we thought: set up at the GUI's position, once more.
            move_sent_ = false;
            const SyncedGame::Followed followed = state_.game.follow_again(line_, player_position_keyword);
            state_.last_move = followed.move_at_go;
            if (followed.set_up) state_.sensors_on = false;
            if (!holds_a_move_to_enter(state_)) gui_move_sent();
        }
    }

private:
    // The human's move, when the board took the GUI's move and its report is a legal move there;
    // nothing otherwise, or when a "stop" has answered.
    std::optional<std::string> board_follows_gui() {
        const HandOverHooks hooks{[this] { gui_move_sent(); }, [this] { return answered_; }};
        if (!hand_over(line_, state_, hooks) || answered_) return std::nullopt;
        if (!state_.sensors_on) finish_hand_over(line_, state_);
        if (answered_) return std::nullopt;
        const auto move = human_move();
        if (!move) return std::nullopt;
        // The board has made the human's move, whether a "stop" has answered meanwhile or not.
        const bool legal = state_.game.board_moved(*move);
        if (answered_ || !legal) return std::nullopt;
        return move;
    }

    std::optional<std::string> human_move() {
        send_and_await(line_, "ANALYSIS");
        if (answered_) return give_up_human();
        reading_human_ = true;
        try {
            const std::string move = read_human_move(line_, state_.black_side);
            reading_human_ = false;
            return move;
        } catch (const WaitGivenUp&) {
            reading_human_ = false;
            return give_up_human();
        }
    }

    // The board stops waiting for the human; a move made meanwhile leaves its game unknown.
    std::nullopt_t give_up_human() {
        send_and_await_prompt_among_reports(line_, "NORMAL");
        state_.game.lose_track();
        return std::nullopt;
    }

    void board_disagrees_again() {
        state_.game.lose_track();
        if (!answered_) under_way_.give("0000", "the board does not take the GUI's position; no move from it");
        answered_ = true;
    }

    void gui_move_sent() {
        move_sent_ = true;
        if (stopped_) answer_null();
    }

    // The human has not moved.
    void answer_null() {
        if (!answered_) under_way_.give("0000");
        answered_ = true;
    }

    void answer(std::string_view move) {
        if (!answered_) write_bestmove(move, under_way_);
        answered_ = true;
    }

    SerialLine& line_;
    PlayerState& state_;
    CommandUnderWay& under_way_;
    bool answered_;
    bool move_sent_;  // the board holds the GUI's position
    bool stopped_ = false;
    bool reading_human_ = false;
};

}  // namespace

void handle_go(SerialLine& line, PlayerState& state, CommandUnderWay& under_way) {
    if (state.sync && state.game.gui()) {
        SyncedGo go(line, state, under_way);
        std::optional<CommandUnderWay::Listening> listening;
        if (state.hears_stop) listening.emplace(under_way, [&go] { return go.stop(); });
        go.run();
        state.new_game = false;
        return;
    }
    hand_over(line, state);
    send_and_await(line, "ANALYSIS");
    const std::string move = read_human_move(line, state.black_side);
    state.new_game = false;
    write_bestmove(move, under_way);
}

}  // namespace osa
