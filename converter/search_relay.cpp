#include "search_relay.h"

#include "board_dialogue.h"
#include "board_notation.h"
#include "console.h"
#include "pv_notation.h"
#include "search_limits.h"
#include "search_report.h"
#include "text.h"

#include <algorithm>

namespace osa {
namespace {

// The board needs this long between two questions about its search.
constexpr unsigned poll_interval_ms = 750;
// Replies to "SENDINFO" in a row that are no search report, after which a board that follows the
// GUI's game is taken to run no search.
constexpr int polls_without_search = 3;

class Search {
public:
    Search(SerialLine& line, SearchState& state, SearchLimits limits, CommandUnderWay& under_way)
        : line_(line), state_(state), limits_(limits), under_way_(under_way), synced_(state.sync && state.game.gui()),
          white_(state.white_to_move), answered_(under_way.answer().has_value()),
          answered_move_(under_way.answer().value_or("")), move_entered_(!gui_move_to_enter()) {
        // The GUI's clock runs from when it sent the line, which may have waited behind a setup.
        if (limits_.budget && !answered_) {
            deadline_ = under_way.arrived() + *limits_.budget;
            line_.set_alarm(*deadline_, [this] { answer_now(); });
        }
        offer_answer();
    }
    ~Search() { line_.clear_alarm(); }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // A "stop": the GUI gets its move at once; the exchange under way ends first.
    bool stop() {
        answer_now();
        return false;
    }

    void run() {
        if (search_once() != Outcome::refused) return;
        // The board's game is not the one we thought: set up at the GUI's position, once more,
        // unless a "stop" has answered meanwhile; the next "position " line sets it up then.
        if (!answered_) {
            move_entered_ = false;
            state_.last_move = state_.game.follow_again(line_, converter_position_keyword).move_at_go;
            if (!gui_move_to_enter()) gui_move_entered();
            if (search_once() != Outcome::refused) return;
            write_console_line("info string the board does not take the GUI's position");
            answer_now();
        }
        state_.game.lose_track();
    }

private:
    enum class Outcome { done, refused };

    Outcome search_once() {
        if (!start()) return Outcome::refused;
        for (int silent = 0;;) {
            if (answered_) return give_board_the_answer();
            line_.pause(pause_before_poll(), [this] { return answered_; });
            if (answered_) return give_board_the_answer();
            const auto report = poll();
            if (!report) {
                // A board that took the GUI's move for the move it had chosen itself (a search that a
                // limit cut short leaves one chosen) runs no search until it is asked to play.
                if ((synced_ || state_.clock_gui) && ++silent == 1) send_and_await(line_, "PLAY");
                if (synced_ && silent >= polls_without_search) return Outcome::refused;
                continue;
            }
            silent = 0;
            // Once the GUI has its move, the rest of this search is no news to it.
            if (!answered_) relay(*report);
            if (limits_.depth && decimal_number(report->depth, 99).value_or(0) >= *limits_.depth) answer_now();
            if (!ends_search(*report)) continue;
            chosen_ = report->board_move;
            if (answered_) return give_board_the_answer();
            // "go infinite" waits for the GUI's "stop", and the board repeats its final report.
            if (limits_.infinite && state_.hears_stop) continue;
            return play_chosen();
        }
    }

    // Whatever the board sent unasked is thrown away first.
    std::optional<SearchReport> poll() {
        drain_input(line_);
        const auto sent = wait_clock_now();
        send_command(line_, "SENDINFO");
        auto report = read_search_report(collect_reply(line_));
        exchange_ = std::chrono::ceil<std::chrono::milliseconds>(wait_clock_now() - sent);
        searching_ = searching_ || report.has_value();
        return report;
    }

    bool gui_move_to_enter() const { return names_move(state_.last_move); }

    // The board's pause between two questions, shortened before a limit of the GUI's so that the
    // last question's report still arrives in time.
    unsigned pause_before_poll() const {
        if (!deadline_) return poll_interval_ms;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - wait_clock_now()) - exchange_;
        return static_cast<unsigned>(std::clamp<std::int64_t>(left.count(), 0, poll_interval_ms));
    }

    // The board holds the GUI's position once its move has gone out: an answer waits until then.
    void gui_move_entered() {
        move_entered_ = true;
        if (answer_due_) answer_now();
    }

    bool start() {
        const bool gui_move = gui_move_to_enter();
        const auto sent = wait_clock_now();
        send_command(line_, gui_move ? "MOVE " + state_.last_move : std::string("PLAY"));
        gui_move_entered();
        const bool refused = refuses_move(collect_reply(line_)) && synced_;
        // A search report is some five times as long as this reply.
        exchange_ = 5 * std::chrono::ceil<std::chrono::milliseconds>(wait_clock_now() - sent);
        state_.last_pv.clear();
        state_.last_move.clear();
        if (refused) return false;
        if (gui_move && synced_) state_.game.gui_move_entered();
        return true;
    }

    void relay(const SearchReport& report) {
        if (report.pv != state_.last_pv) {
            write_console_line(state_.uci_pv ? uci_info_line(report, white_) : info_line(report));
            state_.last_pv = report.pv;
        }
        const auto words = split(report.pv, ' ');
        const auto first = words.empty() ? std::nullopt : uci_from_board_word(words.front(), white_);
        if (first && legal_for_gui(*first)) variation_move_ = *first;
        offer_answer();
    }

    bool legal_for_gui(std::string_view uci) const {
        return !state_.gui || chess::parse_uci(*state_.gui, uci).has_value();
    }

    // The board's own move, given back to it and to the GUI; a "stop" or a limit that comes while
    // the board answers is answered with it. With sync=on a move that is not legal in the GUI's
    // position shows that the board's game is another.
    Outcome play_chosen() {
        send_command(line_, "MOVE " + *chosen_);
        // A move that the board wrote in no form we know gives the null move rather than a broken line.
        const std::string move = uci_from_board_word(*chosen_, white_).value_or("0000");
        const bool refused = synced_ && !state_.game.board_moved(move);
        if (!refused) own_move_made_ = move;
        if (!refused && answer_due_) answer_now();
        await_prompt(line_);
        if (refused) return Outcome::refused;
        answer_now();
        return Outcome::done;
    }

    // The move is the latest variation's first, or, before the board has named one, Dorvane's own.
    std::pair<std::string, std::string> answer_with_note() const {
        if (own_move_made_) return {*own_move_made_, ""};
        if (variation_move_ || !state_.gui) return {variation_move_.value_or("0000"), ""};
        const auto own = quick_move(*state_.gui);
        const std::string move = own ? chess::uci_text(*own) : "0000";
        return {move, "the board has named no move yet; Dorvane plays " + move};
    }

    // What a "stop" gets while the board is away.
    void offer_answer() {
        if (!state_.hears_stop) return;
        auto [move, note] = answer_with_note();
        under_way_.offer(std::move(move), std::move(note));
    }

    void answer_now() {
        answer_due_ = true;
        if (answered_ || !move_entered_) return;
        answered_ = true;
        const auto [move, note] = answer_with_note();
        answered_move_ = move;
        under_way_.give(move, note);
        state_.white_to_move = !white_;
    }

    // Before its next command the board holds the move that the GUI got: its own chosen move is
    // simply made; otherwise "TAKEBACK" ends its search and the move is entered. A board that has
    // not reported a search yet is asked first: one that runs none (it may take the GUI's move
    // for the move it had chosen itself) would take a move back instead.
    Outcome give_board_the_answer() {
        if (answered_move_ == "0000") return Outcome::done;
        const std::string board_move = board_notation(answered_move_);
        if (chosen_ && uci_from_board_word(*chosen_, white_) == answered_move_) {
            send_and_await(line_, "MOVE " + *chosen_);
        } else {
            if (!searching_) poll();
            if (searching_) send_and_await(line_, "TAKEBACK");
            if (!enter_move(line_, board_move)) state_.game.lose_track();
        }
        if (synced_) state_.game.board_moved(answered_move_);
        return Outcome::done;
    }

    SerialLine& line_;
    SearchState& state_;
    const SearchLimits limits_;
    CommandUnderWay& under_way_;
    const bool synced_;
    const bool white_;  // the side the board searches for, which writes castling without squares
    bool answered_;
    std::string answered_move_;
    bool searching_ = false;   // the board has reported its search
    std::optional<WaitClock::time_point> deadline_;  // the GUI's limit
    std::chrono::milliseconds exchange_{0};          // the last question's time to its answer
    bool move_entered_;       // the board holds the GUI's position
    bool answer_due_ = false;  // a "stop" or a limit of the GUI's has come
    std::optional<std::string> variation_move_;  // UCI, legal in the GUI's position when known
    std::optional<std::string> chosen_;          // the board's own move, as its final report names it
    std::optional<std::string> own_move_made_;   // in UCI notation, once it has gone back to the board
};

}  // namespace

void handle_go(SerialLine& line, SearchState& state, std::string_view go_line, CommandUnderWay& under_way) {
    const bool white = state.gui ? state.gui->side_to_move() == chess::white : state.white_to_move;
    Search search(line, state, state.clock_gui ? read_search_limits(go_line, white) : SearchLimits{}, under_way);
    std::optional<CommandUnderWay::Listening> listening;
    if (state.hears_stop && state.game.gui()) listening.emplace(under_way, [&search] { return search.stop(); });
    search.run();
}

}  // namespace osa
