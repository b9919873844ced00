#include "command_loop.h"

#include "board_dialogue.h"
#include "console.h"
#include "end_requested.h"
#include "game_sync.h"
#include "text.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace osa {

namespace {

void write_readyok() { write_console_line("readyok"); }

// What a line that the GUI sends while the board is busy asks for.
enum class WhileBusy { answer_ready, end_now, stop, keep };

// An unfinished last line is no command yet: the end of input that cut it off ends the wait. A
// "stop" goes to the go under way when one listens, and is kept like any other line otherwise; one
// that comes after the GUI's next "go" belongs to that one.
WhileBusy while_busy(const ConsoleLine& input, const ConsoleInput& console, const CommandUnderWay& under_way) {
    if (input.status == ReadStatus::end_of_input) return WhileBusy::end_now;
    const std::string command = trim_spaces(input.text);
    if (command == "isready") return WhileBusy::answer_ready;
    if (command == "stop" && under_way.listening() && !console.keeps("go")) return WhileBusy::stop;
    return command == "quit" ? WhileBusy::end_now : WhileBusy::keep;
}

// Every line of the read is served before a go that gives its wait up unwinds, so that none is lost.
// A "stop" kept while an earlier command worked belongs to the go that has started since.
void serve_gui_while_busy(ConsoleInput& console, SerialLine::ConsoleBytes bytes, CommandUnderWay& under_way) {
    bool give_up = false;
    if (bytes == SerialLine::ConsoleBytes::held && under_way.listening() && console.take_kept("stop", "go"))
        give_up = under_way.stop();
    auto lines = bytes == SerialLine::ConsoleBytes::held ? console.lines_held() : console.lines_now();
    for (ConsoleLine& input : lines) {
        switch (while_busy(input, console, under_way)) {
        case WhileBusy::answer_ready: write_readyok(); break;
        case WhileBusy::end_now: throw EndRequested("the GUI ended the program while the board was busy");
        case WhileBusy::stop: give_up = under_way.stop() || give_up; break;
        case WhileBusy::keep: console.keep(std::move(input)); break;
        }
    }
    if (give_up) throw WaitGivenUp{};
}

// The line must not call a reader whose console has gone.
struct ConsoleServedWhileBusy {
    SerialLine& line;
    ConsoleServedWhileBusy(SerialLine& served, ConsoleInput& console, CommandUnderWay& under_way) : line(served) {
        line.read_console_while_waiting([&console, &under_way](SerialLine::ConsoleBytes bytes) {
            serve_gui_while_busy(console, bytes, under_way);
        });
    }
    ~ConsoleServedWhileBusy() { line.read_console_while_waiting(nullptr); }
    ConsoleServedWhileBusy(const ConsoleServedWhileBusy&) = delete;
    ConsoleServedWhileBusy& operator=(const ConsoleServedWhileBusy&) = delete;
};

bool names(const Command& command, const std::string& line) {
    return command.takes_words ? starts_with(line, command.word) : line == command.word;
}

// One line of the GUI at a time; the command under way is repeated from its start as often as the
// line is lost in it and brought back.
class CommandLoop {
public:
    CommandLoop(SerialLine& line, BusyMode busy, const ProgramPieces& pieces)
        : line_(line), pieces_(pieces), restore_(pieces.restore) {
        if (busy == BusyMode::answer) served_.emplace(line, console_, under_way_);
        commands_ = {
            {"uci", false, [this](const std::string&, CommandUnderWay&) { answer_uci(); }},
            {"ucinewgame", false, [this](const std::string&, CommandUnderWay&) { start_new_game(); }},
            {"isready", false, [](const std::string&, CommandUnderWay&) { write_readyok(); }},
            {"board", false, [this](const std::string&, CommandUnderWay&) { write_listing(); }},
            {"position ", true, [this](const std::string& command, CommandUnderWay&) { take_position(command); }},
            {"go", true, [this](const std::string& command, CommandUnderWay&) { go(command); }},
        };
        commands_.insert(commands_.end(), pieces.own_commands.begin(), pieces.own_commands.end());
    }

    void run() {
        open_dialogue();
        for (;;) {
            const ConsoleLine input = console_.read_line();
            const std::string command = trim_spaces(input.text);
            under_way_.begin(input.arrived);
            handle_restoring(command_named(command), command);
            if (asks_to_quit(input, command)) return closing_step(line_);
        }
    }

private:
    // A line of no command is passed over, after the same drain as any other.
    const Command& command_named(const std::string& line) const {
        static const Command none{"", false, [](const std::string&, CommandUnderWay&) {}};
        const auto known = std::ranges::find_if(commands_, [&](const Command& c) { return names(c, line); });
        return known == commands_.end() ? none : *known;
    }

    // While a lost line is opened again the GUI is served as with BusyMode::answer, whatever the mode.
    void open_dialogue() {
        std::optional<ConsoleServedWhileBusy> meanwhile;
        open_board(line_, restore_, [&] {
            if (!served_) meanwhile.emplace(line_, console_, under_way_);
        });
    }

    // The drain comes first inside, since a line lost while the program was idle fails there.
    void handle_restoring(const Command& known, const std::string& command) {
        if (!restore_.enabled()) {
            drain_input(line_);
            return known.handle(command, under_way_);
        }
        restore_.keep_state();
        for (;;) {
            try {
                drain_input(line_);
                return known.handle(command, under_way_);
            } catch (const SerialLineLost& lost) {
                bring_back(lost.what());
                restore_.rewind_state();
            }
        }
    }

    // A "uci" that a lost line cut short and that is done again has given the GUI its
    // identification already: the GUI gets those lines once for each "uci" it sent. "uci" starts a
    // new game on the board, so one lost after it gets the start position, not the last game's.
    void answer_uci() {
        position_line_ = "position startpos";
        if (!under_way_.answer()) {
            for (const std::string& text : pieces_.identification) write_console_line(text);
            write_console_line("option name OwnBook type check default true");
            under_way_.answered("identification");
        }
        send_command(line_, "NEWGAME");
        if (contains(collect_reply(line_), "New Game")) write_console_line("uciok");
        pieces_.new_game();
    }

    void start_new_game() {
        position_line_ = "position startpos";
        send_and_await(line_, "NEWGAME");
        pieces_.new_game();
    }

    void write_listing() {
        send_command(line_, "POSITION");
        write_console_line(collect_reply(line_, end_of_reply, LineBreaks::keep));
    }

    // The GUI's whole last "position " line is kept before it is handled, so that a board lost in
    // its setup gets the new game's position.
    void take_position(const std::string& command) {
        position_line_ = command;
        pieces_.position(command, under_way_);
    }

    void go(const std::string& command) {
        pieces_.go(command, under_way_);
        if (restore_.enabled() && under_way_.answer()) played(*under_way_.answer());
    }

    // After a go the board holds all of the GUI's game and the move given for it, and has no move
    // left to enter: one lost after it gets that whole position.
    void played(std::string_view move) {
        auto game = read_gui_game(position_line_);
        const auto made = game ? chess::parse_uci(game->game, move) : std::nullopt;
        if (!made) return;
        game->game.make(*made);
        position_line_ = "position fen " + game->game.fen();
    }

    // While the board is away the GUI is served as with BusyMode::answer, whatever the mode.
    void bring_back(std::string_view reason) {
        std::optional<ConsoleServedWhileBusy> meanwhile;
        if (!served_) meanwhile.emplace(line_, console_, under_way_);
        bring_back_board(line_, restore_, position_line_, reason);
    }

    SerialLine& line_;
    const ProgramPieces& pieces_;
    const BoardRestore& restore_;
    std::vector<Command> commands_;
    CommandUnderWay under_way_;  // also whether a repeated "uci" has given its identification
    ConsoleInput console_;
    std::optional<ConsoleServedWhileBusy> served_;
    std::string position_line_;  // the GUI's last "position " line, for a board that comes back
};

}  // namespace

void run_program_loop(SerialLine& line, BusyMode busy, const ProgramPieces& pieces) {
    CommandLoop(line, busy, pieces).run();
}

}  // namespace osa
