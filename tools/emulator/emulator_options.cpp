/*
 * Declares every emulator option on a command_line::App and reads the words. The options fall into
 * three kinds: the board's options, the line's options and the replay's options. Board options and
 * --web-port share a group, so that a replay can tell that one of them was given. After reading,
 * the left-over words supply "-h" and the program after "--". parse_options then checks the
 * combinations in a fixed order and returns the first message that applies.
 */
#include "emulator/emulator_options.h"

#include <algorithm>
#include <array>
#include <functional>

#include "board/number_text.h"
#include "command_line/word_reading.h"
#include "serial_settings.h"

namespace osa::emulator {

const char* const usage_text =
    "usage: osa-emulator [options] [-- PROGRAM [ARGS...]]\n"
    "\n"
    "Emulates a chess board with an OSA interface on a pseudo-terminal. With a PROGRAM, starts\n"
    "it with OSA_COMn naming the pty, hands it this process's standard input and output, and\n"
    "exits with its exit status. Without one, prints the pty's path and serves until standard\n"
    "input closes.\n"
    "\n"
    "  --think MS          board computer's thinking time per move (default 1000)\n"
    "  --level N           board computer's maximum search depth, 1-99 (default 64)\n"
    "  --human KIND        the player in analysis mode: random, engine, or web: a person\n"
    "                      on the board's web page (default random)\n"
    "  --view              serve the web page read-only: the position and the board\n"
    "                      computer's variation\n"
    "  --web-port N        the web page's port on 127.0.0.1 (default: a free one)\n"
    "  --human-delay MS    time before the player's move is reported (default 500)\n"
    "  --takeback-every N  every N-th player move is preceded by a take-back (default 0: never)\n"
    "  --seed N            repeat the game: seed for the player's random choices, and every\n"
    "                      search counted in nodes (400 per ms of --think or --human-delay)\n"
    "                      rather than timed (default: a seed from the system, timed)\n"
    "  --castling STYLE    castling in search reports: letters (O-O) or squares (e1-g1)\n"
    "  --captures SIGN     captures in search reports: x (e4xd5) or dash (e4-d5) (default x)\n"
    "  --checks KIND       checks in search reports: none or signs (d1-h5+, O-O#) (default none)\n"
    "  --port COMn:        the port name whose variable is set: OSA_COMn (default COM1:)\n"
    "  --trace FILE        write every command and reply, with times, to FILE\n"
    "  --wire-speed BAUD   send no faster than a serial line of BAUD (10 bits a byte)\n"
    "  --unplug WHEN,DOWN_MS[,keep|reset]\n"
    "                      unplug the board after WHEN command lines (or at WHENms since the\n"
    "                      start) for DOWN_MS; it comes back with its game (keep) or a fresh\n"
    "                      one (reset). May be repeated; needs a PROGRAM, which then finds the\n"
    "                      board through a link of the emulator's own that stays in place\n"
    "  --replay TRACE      instead of the board, play back the last run recorded in the\n"
    "                      program's run trace TRACE; needs a PROGRAM and no board option\n"
    "  --replay-fast       replay without the recorded delays\n"
    "  --replay-gui        also play the GUI: write the recorded UCI lines to PROGRAM's\n"
    "                      standard input and copy its standard output to this one's\n"
    "  --replay-check-gui  with --replay-gui, compare PROGRAM's output with the recording\n"
    "  --help              this text\n"
    "\n"
    "A replay ends with status 3 when a command differs from the recording or the program\n"
    "ends before the recording's last command; both are reported on standard error.\n"
    "\n"
    "With --human web or --view the page's address is written to standard error, and also to\n"
    "standard output after the pty's path when there is no PROGRAM.\n";

namespace {

// The options of the emulated board, which have nothing to act on in a replay.
const std::string board_group = "board";

// read_words catches the CLI::ValidationError and turns its text into the refusal. For example,
// "--level 0" gives "--level needs a number from 1 to 99".
[[noreturn]] void refuse(const std::string& option, const std::string& need) {
    throw CLI::ValidationError(option + " needs " + need);
}

void add_number(CLI::App& app, const std::string& name, long long low, long long high, std::function<void(long long)> apply) {
    // The value is taken as text, so the range check and its message come from board::parse_number
    // rather than from CLI11. Everything is captured by copy because the callback runs during
    // parsing, after this function has returned.
    app.add_option_function<std::string>(name, [=](const std::string& value) {
        const auto n = board::parse_number(value, low, high);
        if (!n) refuse(name, "a number from " + std::to_string(low) + " to " + std::to_string(high));
        apply(*n);
    });
}

// One of the words named; its index among them.
void add_choice(CLI::App& app, const std::string& name, const std::vector<std::string>& words, const std::string& need,
                std::function<void(std::size_t)> apply) {
    // The match is exact and case-sensitive, so "Web" is refused. The index follows the order of
    // words, which each caller relies on to pick its value.
    app.add_option_function<std::string>(name, [=](const std::string& value) {
        const auto word = std::find(words.begin(), words.end(), value);
        if (word == words.end()) refuse(name, need);
        apply(static_cast<std::size_t>(word - words.begin()));
    });
}

// The callbacks write through references to board and seed_given, so both must outlive the parse,
// as the fields of read_options' options do.
void add_board_options(CLI::App& app, board::BoardOptions& board, bool& seed_given) {
    add_number(app, "--think", 1, 3'600'000, [&](long long v) { board.think_ms = static_cast<int>(v); });
    add_number(app, "--level", 1, 99, [&](long long v) { board.level = static_cast<int>(v); });
    add_number(app, "--human-delay", 0, 3'600'000, [&](long long v) { board.human_delay_ms = static_cast<int>(v); });
    add_number(app, "--takeback-every", 0, 1'000'000, [&](long long v) { board.takeback_every = static_cast<int>(v); });
    // The upper bound is the largest uint32_t, so the cast keeps every accepted value. seed_given
    // records that a seed was given even when it is 0, which the seed alone could not show.
    add_number(app, "--seed", 0, 4'294'967'295LL, [&](long long v) {
        board.seed = static_cast<std::uint32_t>(v);
        seed_given = true;
    });
    add_choice(app, "--human", {"random", "engine", "web"}, "random, engine or web", [&](std::size_t i) {
        // The array follows the order of the words, so "web" (index 2) selects HumanKind::person.
        board.human = std::array{board::HumanKind::random, board::HumanKind::engine, board::HumanKind::person}[i];
    });
    add_choice(app, "--castling", {"letters", "squares"}, "letters or squares", [&](std::size_t i) {
        board.report_style.castling = i == 0 ? board::CastlingStyle::letters : board::CastlingStyle::king_squares;
    });
    add_choice(app, "--captures", {"x", "dash"}, "x or dash",
               [&](std::size_t i) { board.report_style.capture_sign = i == 0 ? 'x' : '-'; });
    add_choice(app, "--checks", {"none", "signs"}, "none or signs",
               [&](std::size_t i) { board.report_style.check_signs = i == 1; });
}

void add_line_options(CLI::App& app, EmulatorOptions& options) {
    // A name is refused when port_variable gives nothing for it. The text is kept as written, so
    // "com1:" stays "com1:".
    app.add_option_function<std::string>("--port", [&](const std::string& v) {
        if (port_variable(v).empty()) refuse("--port", "a port name such as COM1:");
        options.port = v;
    });
    app.add_option("--trace", options.trace_path);
    add_number(app, "--wire-speed", 1, 10'000'000, [&](long long v) { options.wire_baud = v; });
    // Each occurrence is parsed and appended as it is read, so repeated unplugs keep the order in
    // which they were given.
    app.add_option_function<std::string>("--unplug", [&](const std::string& v) {
        const auto unplug = parse_unplug(v);
        if (!unplug) refuse("--unplug", "WHEN,DOWN_MS[,keep|reset] such as 60,2000 or 9000ms,1500,reset");
        options.unplugs.push_back(*unplug);
    });
}

void add_replay_options(CLI::App& app, EmulatorOptions& options) {
    // An empty replay_path means "no replay" in replay_conflict and main, so an empty file name
    // has to be refused here.
    app.add_option_function<std::string>("--replay", [&](const std::string& v) {
        if (v.empty()) refuse("--replay", "a trace file");
        options.replay_path = v;
    });
    app.add_flag("--replay-fast", options.replay_fast);
    app.add_flag("--replay-gui", options.replay_gui);
    app.add_flag("--replay-check-gui", options.replay_check_gui);
}

// The last option of the emulated board given, or nothing.
std::string last_board_option(const CLI::App& app) {
    // parse_order has one entry for each option read, in order, so searching from the back finds
    // the last board option. Because --web-port is in the same group, it is reported here as well.
    const auto& order = app.parse_order();
    const auto last = std::find_if(order.rbegin(), order.rend(),
                                   [](const CLI::Option* option) { return option->get_group() == board_group; });
    return last == order.rend() ? std::string() : (*last)->get_name();
}

// Checks run in a fixed order and the first match wins. For example, "--replay t --think 5 --
// prog" passes the program, unplug and GUI checks and stops at "--think has no effect with
// --replay: the recording answers".
std::string replay_conflict(const EmulatorOptions& options, const std::string& board_option) {
    const bool replay = !options.replay_path.empty();
    if (!replay && (options.replay_fast || options.replay_gui || options.replay_check_gui))
        return "--replay-fast, --replay-gui and --replay-check-gui need --replay";
    if (!replay) return {};
    if (options.child_command.empty()) return "--replay needs a program after --";
    if (!options.unplugs.empty()) return "--unplug has no effect with --replay";
    if (options.replay_check_gui && !options.replay_gui) return "--replay-check-gui needs --replay-gui";
    if (!board_option.empty()) return board_option + " has no effect with --replay: the recording answers";
    if (options.view) return "--view has no effect with --replay: the recording answers";
    return {};
}

// A port only matters when a page is served, so giving one without --human web or --view is
// refused.
std::string page_conflict(const EmulatorOptions& options) {
    if (options.web_port != 0 && !serves_page(options)) return "--web-port needs --human web or --view";
    return {};
}

// Reads the words of the command line into the options; the error message for the first bad
// word, if any.
std::string read_options(const std::vector<std::string>& args, EmulatorOptions& options, std::string& board_option) {
    command_line::App app;
    add_board_options(app, options.board, options.seed_given);
    add_number(app, "--web-port", 1, 65535, [&](long long v) { options.web_port = static_cast<int>(v); });
    // The group is set here, after the board options and --web-port but before the rest are
    // declared. Moving this line would change which options last_board_option can find.
    for (CLI::Option* option : app.get_options()) option->group(board_group);
    app.add_flag("--help", options.help);
    app.add_flag("--view", options.view);
    add_line_options(app, options);
    add_replay_options(app, options);
    const auto reading = command_line::read_words(
        app, args, [](const std::string& word) { return "unknown option " + word; },
        [](const std::string& name) { return name + " needs a value"; });
    // Read after the parse, so any board option read before a refused word still counts.
    // parse_options uses it only when no word was refused.
    board_option = last_board_option(app);
    // The words left over stood before the one refused, if any.
    const auto& rest = reading.left_over;
    // Left-over words are handled before reading.refusal because they stood before the refused
    // word. For example, "prog --level 0" gives "unknown option prog", not the --level message.
    for (auto word = rest.begin(); word != rest.end(); ++word) {
        if (*word == "-h") {
            options.help = true;
        } else if (*word == "--") {
            // Every word after "--" belongs to the program, even words such as "--help".
            options.child_command.assign(word + 1, rest.end());
            if (options.child_command.empty()) return "-- needs a program to run";
            break;
        } else {
            return "unknown option " + *word;
        }
    }
    // Empty when every word was accepted.
    return reading.refusal;
}

}  // namespace

// Splits on every comma and keeps empty fields. For example, "60,,2000" gives three fields and is
// refused because "" is no number. "9000ms,1500,reset" gives by_time true, at 9000, down_ms 1500
// and reset true.
std::optional<Unplug> parse_unplug(const std::string& text) {
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const auto comma = text.find(',', start);
        // On the last field comma is npos, and npos - start is still larger than what remains, so
        // substr takes the rest of the text.
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (fields.size() < 2 || fields.size() > 3) return std::nullopt;
    Unplug unplug;
    std::string when = fields[0];
    unplug.by_time = when.ends_with("ms");
    if (unplug.by_time) when.resize(when.size() - 2);
    // A count of command lines starts at 1 but a time may be 0, so "0,100" is refused while
    // "0ms,100" is accepted.
    const auto at = board::parse_number(when, unplug.by_time ? 0 : 1, 86'400'000);
    const auto down = board::parse_number(fields[1], 0, 3'600'000);
    if (!at || !down) return std::nullopt;
    unplug.at = *at;
    unplug.down_ms = *down;
    if (fields.size() == 3) {
        if (fields[2] != "reset" && fields[2] != "keep") return std::nullopt;
        // With only two fields reset stays false, the same as "keep".
        unplug.reset = fields[2] == "reset";
    }
    return unplug;
}

std::string port_variable(const std::string& port) {
    const auto number = port_of_argument(port);
    // An empty string stands for a refused name, which is how the --port callback detects one.
    return number ? "OSA_COM" + std::to_string(*number) : std::string();
}

bool serves_page(const EmulatorOptions& options) { return options.view || options.board.human == board::HumanKind::person; }

std::variant<EmulatorOptions, std::string> parse_options(const std::vector<std::string>& args) {
    EmulatorOptions options;
    std::string board_option;  // the last option of the emulated board given
    if (auto error = read_options(args, options, board_option); !error.empty()) return error;
    if (auto error = replay_conflict(options, board_option); !error.empty()) return error;
    // Unplugging needs the program that watches the link of the emulator's own, so an emulator
    // serving alone cannot unplug.
    if (!options.unplugs.empty() && options.child_command.empty()) return "--unplug needs a program after --";
    // Checked last, so a word error or a replay conflict is reported ahead of a misplaced
    // --web-port.
    if (auto error = page_conflict(options); !error.empty()) return error;
    return options;
}

}  // namespace osa::emulator
