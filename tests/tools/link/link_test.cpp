/*
 * Unit tests for the link layer and the emulator's command line. They cover splitting input into
 * lines, escaping bytes for traces, raw terminal settings, the environment variable named by each
 * port, shell-style exit statuses, and parse_options with parse_unplug and serves_page.
 * parse_options returns either EmulatorOptions or an error message. The helper parsed expects the
 * options and prints the message otherwise. The error table fixes which message wins when several
 * words are bad.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "launcher/launcher.h"
#include "emulator/emulator_options.h"
#include "link/pty.h"
#include "link/serve.h"
#include "text.h"
#include "link/trace.h"

namespace {

using namespace osa::link;
using namespace osa::emulator;

TEST(LineSplitter, CutsAtCrLfAndKeepsPartialLines) {
    LineSplitter lines;
    // feed returns only complete lines and keeps the rest for the next call.
    EXPECT_EQ(lines.feed("OPEN\r\nNEW"), (std::vector<std::string>{"OPEN"}));
    // The CR ending this feed stays pending, and the LF at the start of the next feed completes
    // "NEWGAME".
    EXPECT_EQ(lines.feed("GAME\r"), (std::vector<std::string>{"NEWGAME"}));
    // An empty line between the two CR LF pairs gives nothing, and a bare LF also ends a line.
    EXPECT_EQ(lines.feed("\nMOVE e2-e4\r\n\r\nPLAY\n"), (std::vector<std::string>{"MOVE e2-e4", "PLAY"}));
    EXPECT_TRUE(lines.feed("SEND").empty());
}

TEST(Escaping, ShowsControlBytesAndFraming) {
    EXPECT_EQ(osa::escape_bytes("OK\r\n>\x17"), "OK\\r\\n>\\x17");
    // A backslash is doubled, and DEL and bytes above 0x7F are written as \x with two upper-case
    // hex digits.
    EXPECT_EQ(osa::escape_bytes("a\\b\x7f\xe9"), "a\\\\b\\x7F\\xE9");
    EXPECT_EQ(osa::escape_bytes(""), "");
}

TEST(RawSettings, TurnOffEchoTranslationAndLineEditing) {
    termios noisy{};
    noisy.c_iflag = ICRNL | IXON | INLCR;
    noisy.c_oflag = OPOST | ONLCR;
    noisy.c_lflag = ECHO | ICANON | ISIG;
    noisy.c_cflag = PARENB | CS7;
    // raw_settings must clear CR and NL translation, flow control, output processing, echo, line
    // editing, signal keys and parity. It sets eight data bits and VMIN 1, so a read returns as
    // soon as one byte arrives.
    const termios raw = raw_settings(noisy);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | INLCR), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(raw.c_cflag & PARENB, 0u);
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(raw.c_cc[VMIN], 1);
}

TEST(PortVariable, NamesTheVariableOfEachComPort) {
    EXPECT_EQ(port_variable("COM1:"), "OSA_COM1");
    EXPECT_EQ(port_variable("COM12"), "OSA_COM12");
    // Lower case, a missing number, "SER:" and numbers written as 01 or 0 all map to port 1.
    for (const char* first : {"com1:", "COM:", "SER:", "COM01:", "COM0:"}) EXPECT_EQ(port_variable(first), "OSA_COM1") << first;
    // An empty result means the name is not a port.
    for (const char* bad : {"", "COMx:", "COM1:x", "/dev/ttyS0"}) EXPECT_EQ(port_variable(bad), "") << bad;
}

TEST(ShellStatus, IsTheExitCodeOr128PlusTheSignal) {
    // The raw values follow the wait status encoding: exit code 3 arrives shifted left by 8, and a
    // bare signal number means the program was killed by that signal.
    EXPECT_EQ(osa::launcher::shell_status(3 << 8), 3);
    EXPECT_EQ(osa::launcher::shell_status(SIGKILL), 128 + SIGKILL);
}

EmulatorOptions parsed(std::vector<std::string> args) {
    auto result = parse_options(args);
    // On failure the message is shown, and std::get then throws std::bad_variant_access.
    EXPECT_TRUE(std::holds_alternative<EmulatorOptions>(result)) << std::get<std::string>(result);
    return std::get<EmulatorOptions>(result);
}

TEST(Options, DefaultsServeAloneOnCom1) {
    const auto o = parsed({});
    EXPECT_EQ(o.board.think_ms, 1000);
    EXPECT_EQ(o.board.human, osa::board::HumanKind::random);
    EXPECT_EQ(o.port, "COM1:");
    EXPECT_EQ(o.board.report_style.capture_sign, 'x');
    EXPECT_FALSE(o.board.report_style.check_signs);
    // seed_given records whether --seed appeared, separately from the seed's value.
    EXPECT_FALSE(o.seed_given);
    EXPECT_TRUE(o.child_command.empty());
}

TEST(Options, EverySettingIsRead) {
    const auto o =
        parsed({"--think",          "250",    "--level", "7",    "--human",    "engine",  "--human-delay", "40",
                "--takeback-every", "5",      "--seed",  "99",   "--castling", "squares", "--port",        "COM2:",
                "--captures",       "dash",   "--checks", "signs", "--trace",   "/tmp/t",  "--",
                "prog",             "--think", "x"});
    EXPECT_EQ(o.board.think_ms, 250);
    EXPECT_EQ(o.board.level, 7);
    EXPECT_EQ(o.board.human, osa::board::HumanKind::engine);
    EXPECT_EQ(o.board.human_delay_ms, 40);
    EXPECT_EQ(o.board.takeback_every, 5);
    EXPECT_EQ(o.board.seed, 99u);
    EXPECT_TRUE(o.seed_given);
    EXPECT_EQ(o.board.report_style.castling, osa::board::CastlingStyle::king_squares);
    EXPECT_EQ(o.board.report_style.capture_sign, '-');
    EXPECT_TRUE(o.board.report_style.check_signs);
    EXPECT_EQ(o.port, "COM2:");
    EXPECT_EQ(o.trace_path, "/tmp/t");
    EXPECT_EQ(o.child_command, (std::vector<std::string>{"prog", "--think", "x"}));
}

// "-h" and "--help" ask for the help text wherever they stand before "--"; the program's words
// after "--" are its own.
TEST(Options, HelpAndTheProgramsWords) {
    struct Case {
        std::vector<std::string> args;
        bool help;
        std::vector<std::string> program;
    };
    const Case cases[] = {
        {{"--help"}, true, {}},
        {{"-h"}, true, {}},
        {{"--think", "5", "--help", "--", "true"}, true, {"true"}},
        {{"-h", "--", "true", "--think", "0"}, true, {"true", "--think", "0"}},
        {{"--view", "--", "true", "--help"}, false, {"true", "--help"}},
        {{"--", "--", "true"}, false, {"--", "true"}},
    };
    for (const auto& c : cases) {
        const auto o = parsed(c.args);
        EXPECT_EQ(o.help, c.help) << c.args.back();
        EXPECT_EQ(o.child_command, c.program) << c.args.back();
    }
}

TEST(Options, TheWebPageIsServedForAPersonOrToWatch) {
    // "--human web" selects HumanKind::person. The page is served for a person or with --view, and
    // not for an engine alone.
    const auto person = parsed({"--human", "web", "--web-port", "8080"});
    EXPECT_EQ(person.board.human, osa::board::HumanKind::person);
    EXPECT_EQ(person.web_port, 8080);
    EXPECT_TRUE(serves_page(person));
    EXPECT_TRUE(serves_page(parsed({"--human", "engine", "--view"})));
    EXPECT_FALSE(serves_page(parsed({"--human", "engine"})));
}

TEST(Options, UnplugsAtACommandCountOrATime) {
    struct Case {
        const char* text;
        std::optional<Unplug> unplug;
    };
    // The form is a count or a time with "ms", then a down time, then an optional reset or keep. A
    // count of 0 is refused, but a time of 0ms is accepted. Negative down times, unit letters
    // other than "ms" and more than three parts are refused.
    const Case cases[] = {
        {"20,1000", Unplug{false, 20, 1000, false}},
        {"9000ms,1500,reset", Unplug{true, 9000, 1500, true}},
        {"0ms,0,keep", Unplug{true, 0, 0, false}},
        {"0,1000", std::nullopt},
        {"20", std::nullopt},
        {"20,1000,off", std::nullopt},
        {"20,1000,keep,x", std::nullopt},
        {"20s,1000", std::nullopt},
        {"20,-1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto unplug = parse_unplug(c.text);
        ASSERT_EQ(unplug.has_value(), c.unplug.has_value()) << c.text;
        if (!unplug) continue;
        EXPECT_EQ(unplug->by_time, c.unplug->by_time) << c.text;
        EXPECT_EQ(unplug->at, c.unplug->at) << c.text;
        EXPECT_EQ(unplug->down_ms, c.unplug->down_ms) << c.text;
        EXPECT_EQ(unplug->reset, c.unplug->reset) << c.text;
    }
    // --unplug may be repeated, and each one is kept.
    EXPECT_EQ(parsed({"--unplug", "20,1000", "--unplug", "5000ms,10", "--", "p"}).unplugs.size(), 2u);
}

// Words are checked from left to right, and the first bad one decides the message. {"--think",
// "0", "--unknown"} names --think, while putting --unknown before "--think 0" names --unknown.
// Help words do not hide errors, and checks between options come after each word is valid.
TEST(Options, UnusableCommandLinesAreRefusedByTheirFirstBadWord) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad{
        {{"--think"}, "--think needs a value"},
        {{"--think", "0"}, "--think needs a number from 1 to 3600000"},
        {{"--think=1000"}, "unknown option --think=1000"},
        {{"--level", "100"}, "--level needs a number from 1 to 99"},
        {{"--human", "robot"}, "--human needs random, engine or web"},
        {{"--port", "COMx:"}, "--port needs a port name such as COM1:"},
        {{"--castling", "x"}, "--castling needs letters or squares"},
        {{"--captures", "-"}, "--captures needs x or dash"},
        {{"--checks", "yes"}, "--checks needs none or signs"},
        {{"--takeback-every", "-1"}, "--takeback-every needs a number from 0 to 1000000"},
        {{"-hx", "--think", "0"}, "unknown option -hx"},
        {{"--"}, "-- needs a program to run"},
        {{"--seed", "4294967296"}, "--seed needs a number from 0 to 4294967295"},
        {{"--web-port", "8080"}, "--web-port needs --human web or --view"},
        {{"--view", "--web-port", "0"}, "--web-port needs a number from 1 to 65535"},
        {{"--view", "--replay", "t", "--", "p"}, "--view has no effect with --replay: the recording answers"},
        {{"--unplug", "20,1000"}, "--unplug needs a program after --"},
        {{"--unplug", "20,1000", "--replay", "t", "--", "p"}, "--unplug has no effect with --replay"},
        {{"--wire-speed", "0"}, "--wire-speed needs a number from 1 to 10000000"},
        {{"--wire-speed", "fast"}, "--wire-speed needs a number from 1 to 10000000"},
        {{"--replay", "t.txt"}, "--replay needs a program after --"},
        {{"--replay-fast", "--", "p"}, "--replay-fast, --replay-gui and --replay-check-gui need --replay"},
        {{"--replay", "t", "--replay-check-gui", "--", "p"}, "--replay-check-gui needs --replay-gui"},
        {{"--replay", "t", "--think", "5", "--", "p"}, "--think has no effect with --replay: the recording answers"},
        {{"--seed", "5", "--replay", "t", "--", "p"}, "--seed has no effect with --replay: the recording answers"},
        {{"--think", "5", "--seed", "5", "--replay", "t", "--", "p"}, "--seed has no effect with --replay: the recording answers"},
        {{"--think", "5", "--think", "6", "--level", "7", "--level", "100"}, "--level needs a number from 1 to 99"},
        {{"--think", "10", "--think=1000"}, "unknown option --think=1000"},
        {{"--view=true"}, "unknown option --view=true"},
        {{"--trace", "--think=5", "--think", "0"}, "--think needs a number from 1 to 3600000"},
        {{"--trace", "x", "--trace", "", "--level", "0"}, "--level needs a number from 1 to 99"},
        {{"--help", "--think", "0"}, "--think needs a number from 1 to 3600000"},
        {{"-h", "--think", "0"}, "--think needs a number from 1 to 3600000"},
        {{"--think", "0", "--unknown"}, "--think needs a number from 1 to 3600000"},
        {{"--think", "5", "--unknown", "--think", "0"}, "unknown option --unknown"},
        {{"-h", "-x"}, "unknown option -x"},
        {{"x", "--", "true"}, "unknown option x"},
        {{"--think", "--", "--think", "0"}, "--think needs a number from 1 to 3600000"},
        {{"--replay", ""}, "--replay needs a trace file"},
        {{"--trace"}, "--trace needs a value"},
    };
    for (const auto& [args, message] : bad) {
        const auto result = parse_options(args);
        // A refused command line must give a message rather than options, and the message must
        // match exactly.
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << message;
        EXPECT_EQ(std::get<std::string>(result), message);
    }
}

}  // namespace
