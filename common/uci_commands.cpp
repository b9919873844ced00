#include "uci_commands.h"

#include "board_dialogue.h"
#include "console.h"
#include "end_requested.h"
#include "game_sync.h"
#include "text.h"

#include <optional>
#include <utility>

namespace osa {

namespace {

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
        case WhileBusy::answer_ready: handle_isready(); break;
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

// One line of the GUI at a time; the command under way is repeated from its start as often as the
// line is lost in it and brought back.
class CommandLoop {
public:
    CommandLoop(SerialLine& line, BusyMode busy, const CommandHandler& handle, const BoardRestore& restore,
                CommandUnderWay& under_way)
        : line_(line), handle_(handle), restore_(restore), under_way_(under_way) {
        if (busy == BusyMode::answer) served_.emplace(line, console_, under_way_);
    }

    void run() {
        open_dialogue();
        for (;;) {
            const ConsoleLine input = console_.read_line();
            const std::string command = trim_spaces(input.text);
            under_way_.begin(input.arrived);
            handle_restoring(command);
            if (asks_to_quit(input, command)) return closing_step(line_);
        }
    }

private:
    // While a lost line is opened again the GUI is served as with BusyMode::answer, whatever the mode.
    void open_dialogue() {
        std::optional<ConsoleServedWhileBusy> meanwhile;
        open_board(line_, restore_, [&] {
            if (!served_) meanwhile.emplace(line_, console_, under_way_);
        });
    }

    // The drain comes first inside, since a line lost while the program was idle fails there.
    void handle_restoring(const std::string& command) {
        if (!restore_.enabled()) {
            drain_input(line_);
            return handle_(command);
        }
        // The GUI's whole last "position " line is kept before it is handled, so that a board lost
        // in its setup gets the new game's position; "uci" and "ucinewgame" start a new game on
        // the board, so one lost after them gets the start position, not the last game's.
        if (starts_with(command, "position ")) position_line_ = command;
        if (command == "uci" || command == "ucinewgame") position_line_ = "position startpos";
        restore_.keep_state();
        for (;;) {
            try {
                drain_input(line_);
                handle_(command);
                break;
            } catch (const SerialLineLost& lost) {
                bring_back(lost.what());
                restore_.rewind_state();
            }
        }
        if (starts_with(command, "go") && under_way_.answer()) played(*under_way_.answer());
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
    const CommandHandler& handle_;
    const BoardRestore& restore_;
    CommandUnderWay& under_way_;
    ConsoleInput console_;
    std::optional<ConsoleServedWhileBusy> served_;
    std::string position_line_;  // the GUI's last "position " line, for a board that comes back
};

}  // namespace

void run_command_loop(SerialLine& line, BusyMode busy, const CommandHandler& handle, const BoardRestore& restore,
                      CommandUnderWay& under_way) {
    CommandLoop(line, busy, handle, restore, under_way).run();
}

// A "uci" that a lost line cut short and that is done again has given the GUI its identification
// already: the GUI gets those lines once for each "uci" it sent.
void answer_uci(SerialLine& line, const std::vector<std::string>& identification, CommandUnderWay& under_way) {
    if (!under_way.answer()) {
        for (const std::string& text : identification) write_console_line(text);
        write_console_line("option name OwnBook type check default true");
        under_way.answered("identification");
    }
    send_command(line, "NEWGAME");
    if (contains(collect_reply(line), "New Game")) write_console_line("uciok");
}

void start_new_game(SerialLine& line) { send_and_await(line, "NEWGAME"); }

void handle_isready() { write_console_line("readyok"); }

void handle_board(SerialLine& line) {
    send_command(line, "POSITION");
    write_console_line(collect_reply(line, end_of_reply, LineBreaks::keep));
}

}  // namespace osa
