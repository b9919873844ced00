/*
 * Turns the driver's command-line words into MatchOptions, a help request or an error message.
 * Each option gets a callback that checks its value and writes it straight into the options being
 * built, throwing CLI11's ValidationError with the message to show when a value is refused. After
 * the reading, parse_command_line settles help, left-over words and the need for both engines, in
 * that order.
 */
#include "match/match_options.h"

#include "chess.h"
#include "board/number_text.h"
#include "command_line/word_reading.h"

namespace osa::match {

const char* const usage_text =
    "usage: osa-match --white COMMAND --black COMMAND [options]\n"
    "       osa-match --help\n"
    "\n"
    "  --white COMMAND       shell command line of the engine playing White\n"
    "  --black COMMAND       shell command line of the engine playing Black\n"
    "  --max-moves N         stop the game unfinished after N moves of each side (default 150)\n"
    "  --time MS             each side's clock at the start, sent with go (default 300000)\n"
    "  --inc MS              increment per move (default 0)\n"
    "  --move-timeout MS     a side that takes longer for one move forfeits (default 120000)\n"
    "  --fen FEN             start from this position instead of the initial one\n"
    "  --board-every N       draw the board also after moves N, 2N, 3N, ... (default 0: at the end only)\n"
    "  --pgn FILE            save the game as PGN in FILE\n"
    "  -h, --help            print this text and exit\n"
    "\n"
    "The moves are printed in SAN as they are played, one line per move number (\"12. Nf3 Nc6\");\n"
    "then the board, the time each side used, and the result with its reason.\n"
    "\n"
    "Exit status:\n"
    "  0  the game ended by the rules or by the move limit\n"
    "  1  a side forfeited: an illegal move, no move in time, or its engine ended\n"
    "  2  a bad command line, or an engine that could not be started\n"
    "  3  the game was played but the PGN file could not be written\n";

namespace {

using chess::black;
using chess::white;

// The name is captured by value because the caller passes a temporary string that is gone before
// the callback runs; command refers into the options being filled.
void add_engine(CLI::App& app, const std::string& name, std::string& command) {
    app.add_option_function<std::string>(name, [&command, name](const std::string& value) {
        // An empty value, or one of spaces only such as "   ", is refused; any other character, a
        // tab included, makes it a command.
        if (value.find_first_not_of(' ') == std::string::npos) throw CLI::ValidationError(name + " needs a command line");
        command = value;
    });
}

// Both bounds are allowed: --move-timeout 0 is refused since its low is 1, while --time 0 is
// taken.
void add_number(CLI::App& app, const std::string& name, long long& field, long long low, long long high) {
    app.add_option_function<std::string>(name, [&field, name, low, high](const std::string& value) {
        const auto n = board::parse_number(value, low, high);
        if (!n)
            throw CLI::ValidationError("bad value '" + value + "' for " + name + ": a whole number from " +
                                       std::to_string(low) + " to " + std::to_string(high) + " is needed");
        field = *n;
    });
}

void add_options(CLI::App& app, MatchOptions& options) {
    // --help fills no field: its callback throws CLI11's help request, which ends the reading; -h
    // is dealt with among the left-over words instead.
    app.add_flag_callback("--help", [] { throw CLI::CallForHelp(); });
    add_engine(app, "--white", options.commands[white]);
    add_engine(app, "--black", options.commands[black]);
    // --fen takes any text, the empty one included; nothing here checks that it is a position.
    app.add_option("--fen", options.fen);
    app.add_option_function<std::string>("--pgn", [&options](const std::string& value) {
        if (value.empty()) throw CLI::ValidationError("--pgn needs a file name");
        options.pgn_path = value;
    });
    add_number(app, "--max-moves", options.max_moves, 0, 1'000'000'000);
    add_number(app, "--time", options.time_ms, 0, 1'000'000'000);
    add_number(app, "--inc", options.inc_ms, 0, 1'000'000'000);
    add_number(app, "--move-timeout", options.move_timeout_ms, 1, 1'000'000'000);
    add_number(app, "--board-every", options.board_every, 0, 1'000'000'000);
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine line;
    const auto unknown = [](const std::string& word) { return "unknown option '" + word + "'"; };
    command_line::App app;
    add_options(app, line.options);
    const auto reading =
        command_line::read_words(app, args, unknown, [](const std::string& name) { return name + " needs a value"; });
    // The words left over stood before whatever ended the reading.
    if (!reading.left_over.empty()) {
        // -h is registered with no option, so it only comes back as a left-over word, and only as
        // the first of them is it a help request; any other first word is named as unknown, and
        // the options read so far are dropped either way.
        if (reading.left_over.front() == "-h") return {true, {}, ""};
        return {false, {}, unknown(reading.left_over.front())};
    }
    if (reading.help) return {true, {}, ""};
    line.error = reading.refusal;
    // Both engines are checked for only when nothing else was refused, so the reader's complaint
    // is the one shown.
    if (line.error.empty() && (line.options.commands[white].empty() || line.options.commands[black].empty()))
        line.error = "both --white and --black are needed";
    return line;
}

}  // namespace osa::match
