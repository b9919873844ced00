// Reading run traces back, playing back their board side, and the line speed: the pure parts.
#include <gtest/gtest.h>

#include "emulator/emulator_options.h"
#include "replay/recording.h"
#include "replay/replay.h"
#include "text.h"
#include "link/wire.h"

namespace {

using namespace osa::replay;
using osa::TraceEntry;
using osa::TraceTag;

// Covers the parts of replay that need no process: byte escaping, parse_trace and last_run over
// run traces, StreamCheck, Replay, Wire and the option parser. parse_trace turns each line (time
// in milliseconds, tag, escaped bytes) into a TraceEntry or names the first faulty line. last_run
// keeps the entries from the last start onward. StreamCheck compares received bytes line by line
// with the expected text. Replay uses that to release the recorded board replies and GUI lines as
// the program's commands arrive, and reports the first difference. Wire paces bytes by line speed.
TEST(UnescapeBytes, IsTheExactInverseOfEscapeBytesOverEveryByte) {
    std::string every_byte;
    for (int code = 0; code < 256; ++code) every_byte += static_cast<char>(code);
    const std::string escaped = osa::escape_bytes(every_byte);
    EXPECT_EQ(osa::unescape_bytes(escaped), every_byte);
    for (int code = 0; code < 256; ++code) {
        const std::string one(1, static_cast<char>(code));
        EXPECT_EQ(osa::unescape_bytes(osa::escape_bytes(one)), one) << code;
    }
}

// Only spellings that escape_bytes could produce are accepted, so each byte has one form in a
// trace; the message prints each rejected input escaped so it stays readable.
TEST(UnescapeBytes, RefusesWhatEscapeBytesNeverWrites) {
    EXPECT_EQ(osa::unescape_bytes("OK\\r\\n>\\x17"), std::string("OK\r\n>\x17"));
    EXPECT_EQ(osa::unescape_bytes(""), std::string());
    for (const char* bad : {"\\", "a\\", "\\t", "\\x1", "\\x", "\\x1g", "\\x1b", "\\x41", "\\x0D", "\\x0A", "\\x7e",
                            "raw\ttab", "raw\r", "\xe9"})
        EXPECT_EQ(osa::unescape_bytes(bad), std::nullopt) << osa::escape_bytes(bad);
}

struct TraceLine {
    const char* text;
    std::int64_t ms;
    TraceTag tag;
    const char* bytes;
};

TEST(ParseTrace, ReadsEveryTagTimeAndBytes) {
    // The time may be padded or not; one space follows the time and one the tag, so the extra
    // space in " x>\x17" is part of the bytes. A bare tag with or without its space gives empty
    // bytes, and "\\\\" becomes one backslash.
    const std::vector<TraceLine> good{
        {"       0 start Dorvane 1.3.0", 0, TraceTag::start, "Dorvane 1.3.0"},
        {"       2 from-gui uci\\n", 2, TraceTag::from_gui, "uci\n"},
        {"     302 to-gui info string a\\\\b\\r\\n", 302, TraceTag::to_gui, "info string a\\b\r\n"},
        {"123456789 to-board OPEN\\r\\n", 123456789, TraceTag::to_board, "OPEN\r\n"},
        {"301 from-board  x>\\x17", 301, TraceTag::from_board, " x>\x17"},
        {"       5 to-gui ", 5, TraceTag::to_gui, ""},
        {"       5 to-gui", 5, TraceTag::to_gui, ""},
    };
    for (const auto& line : good) {
        // Each line is fed with its newline, as a trace file ends its lines.
        const auto parsed = parse_trace(std::string(line.text) + "\n");
        // On failure the variant holds the error text, which is printed.
        ASSERT_TRUE(std::holds_alternative<std::vector<TraceEntry>>(parsed)) << std::get<std::string>(parsed);
        const auto& entries = std::get<std::vector<TraceEntry>>(parsed);
        ASSERT_EQ(entries.size(), 1u) << line.text;
        EXPECT_EQ(entries[0].ms, line.ms) << line.text;
        EXPECT_EQ(entries[0].tag, line.tag) << line.text;
        EXPECT_EQ(entries[0].bytes, line.bytes) << line.text;
    }
}

TEST(ParseTrace, NamesTheLineOfTheFirstFault) {
    // Lines are counted from 1. A doubled space after the time leaves an empty tag and counts as a
    // missing tag, and a raw CR in the bytes is an escaping fault.
    const std::vector<std::pair<std::string, std::string>> bad{
        {"   1 to-board OPEN\\r\\n\n\n", "line 2: an empty line"},
        {"   1 to-board OPEN\\r\\n\n       2\n", "line 2: no tag after the time"},
        {"  x1 to-board OPEN\n", "line 1: the time is not a number of milliseconds"},
        {"  -1 to-board OPEN\n", "line 1: the time is not a number of milliseconds"},
        {"   1 to-board OPEN\\q\n", "line 1: the bytes are not escaped as a trace writes them"},
        {"   1 to-board OPEN\r\n", "line 1: the bytes are not escaped as a trace writes them"},
        {"   1  to-board OPEN\n", "line 1: no tag after the time"},
    };
    for (const auto& [text, message] : bad) {
        const auto parsed = parse_trace(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << osa::escape_bytes(text);
        EXPECT_EQ(std::get<std::string>(parsed), message);
    }
}

TEST(ParseTrace, SkipsUnknownTagsAndTakesTheLastRun) {
    // The "note" line is dropped even though "\z" would not unescape, so five lines give four
    // entries; the last line has no newline and is still read.
    const auto parsed = parse_trace(
        "0 start Quillrand 1.2\n1 to-board A\n0 start Dorvane 1.3.0\n3 note \\z anything\n4 to-board B\\r\\n");
    const auto& entries = std::get<std::vector<TraceEntry>>(parsed);
    ASSERT_EQ(entries.size(), 4u);
    // The run starts at the last start entry and includes it; with no start entry at all the run
    // is empty.
    const auto run = last_run(entries);
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0].bytes, "Dorvane 1.3.0");
    EXPECT_EQ(run[1].bytes, "B\r\n");
    EXPECT_TRUE(last_run({{1, TraceTag::to_board, "A"}}).empty());
}

// What the check says of the stream so far.
std::string state_of(const StreamCheck& check) {
    if (check.complete()) return "complete";
    if (!check.differs()) return "matching";
    return check.difference_whole() ? "differs, whole line" : "differs";
}

struct StreamCase {
    const char* expected;
    int lines;
    std::vector<std::pair<const char*, const char*>> pieces;  // each piece fed, and the state after it
    // number counts lines from 1; recorded is the expected line, empty past the end, and received
    // is what came for that line.
    LineDifference difference;  // at the end: the difference, or the line still expected
};

TEST(StreamCheck, ReportsTheWholeDifferingLineWithItsNumberAndWhatIsStillExpected) {
    const StreamCase cases[] = {
        {"OPEN\r\nMOVE e2-e4\r\nCLOSE\r\n", 3,
         {{"OPEN\r\nMOVE e2-e", "matching"}, {"3\r", "differs"}, {"\nCLOSE\r\n", "differs, whole line"}},
         {2, "MOVE e2-e4\r\n", "MOVE e2-e3\r\n"}},
        // Bytes past the end differ; a short stream is incomplete.
        {"A\r\nB\r\n", 2, {{"A\r\nB\r\n", "complete"}, {"C\n", "differs, whole line"}}, {3, "", "C\n"}},
        {"A\r\nB\r\n", 2, {{"A\r\nB", "matching"}}, {2, "B\r\n", "B"}},
    };
    for (const auto& c : cases) {
        StreamCheck check(c.expected);
        EXPECT_EQ(check.lines(), c.lines) << c.expected;
        for (const auto& [piece, state] : c.pieces) {
            check.feed(piece);
            EXPECT_EQ(state_of(check), state) << piece;
        }
        const auto d = check.difference();
        EXPECT_EQ(d.number, c.difference.number) << c.expected;
        EXPECT_EQ(d.recorded, c.difference.recorded) << c.expected;
        EXPECT_EQ(d.received, c.difference.received) << c.expected;
    }
}

// MOVE is split over two to-board entries at the same time, so one command spans entries; the
// final ETB at 90 comes 50 ms after the OK at 40.
std::vector<TraceEntry> recording() {
    return {{0, TraceTag::start, "Dorvane 1.3.0"},       {0, TraceTag::from_gui, "uci\n"},
            {5, TraceTag::to_board, "OPEN\r\n"},         {20, TraceTag::from_board, "Board\r\n>\x17"},
            {21, TraceTag::to_gui, "info string Board\n"}, {30, TraceTag::to_board, "MOVE "},
            {30, TraceTag::to_board, "e2-e4\r\n"},      {40, TraceTag::from_board, "OK\r\n>\x17"},
            {50, TraceTag::from_gui, "go\n"},            {90, TraceTag::from_board, "\x17"},
            {95, TraceTag::to_board, "CLOSE\r\n"}};
}

// OPEN was recorded at 5 and its reply at 20, so once OPEN is whole at 100 the reply is due 15 ms
// later, at 115. MOVE ends at 30 and OK is at 40, so 201 + 10 = 211. The ETB at 90 is 50 ms after
// OK, giving 261. "go" at 50 is held until the ETB is sent.
TEST(Replay, SendsEachRepliesAtItsRecordedDelayOnceItsCommandHasCome) {
    Replay replay(recording(), {});
    EXPECT_EQ(replay.board_output(0), "");
    EXPECT_EQ(replay.take_gui_input(), "uci\n") << "lines before the first command go at once";
    EXPECT_EQ(replay.next_event_in(0), std::nullopt) << "nothing is due before OPEN";
    replay.receive("OPEN\r", 100);
    EXPECT_EQ(replay.next_event_in(100), std::nullopt) << "OPEN is not whole yet";
    replay.receive("\n", 100);
    EXPECT_EQ(replay.next_event_in(100), 15);
    EXPECT_EQ(replay.board_output(114), "");
    EXPECT_EQ(replay.board_output(115), "Board\r\n>\x17");
    replay.receive("MOVE ", 200);
    EXPECT_EQ(replay.next_event_in(200), std::nullopt) << "the stretch of the first piece holds nothing";
    replay.receive("e2-e4\r\n", 201);
    EXPECT_EQ(replay.board_output(210), "");
    EXPECT_EQ(replay.board_output(211), "OK\r\n>\x17");
    EXPECT_EQ(replay.take_gui_input(), "") << "the GUI line waits for the board's bytes of its stretch";
    EXPECT_EQ(replay.next_event_in(211), 50) << "the late ETB's delay from the reply before it";
    EXPECT_EQ(replay.board_output(261), "\x17");
    EXPECT_EQ(replay.take_gui_input(), "go\n");
    EXPECT_TRUE(replay.gui_input_finished());
    EXPECT_FALSE(replay.complete());
    replay.receive("CLOSE\r\n", 300);
    EXPECT_TRUE(replay.complete());
    EXPECT_EQ(replay.report(), "");
}

TEST(Replay, UntimedSendsAtOnceAndACommandLeftBehindHurriesItsStretch) {
    // The first option turns timing off and the second checks UCI output, as the later tests show;
    // untimed, every reply and GUI line is released at once.
    Replay fast(recording(), {false, false});
    fast.receive("OPEN\r\nMOVE e2-e4\r\n", 7);
    EXPECT_EQ(fast.board_output(7), "Board\r\n>\x17OK\r\n>\x17\x17");
    EXPECT_EQ(fast.take_gui_input(), "uci\ngo\n");

    Replay timed(recording(), {});
    // With both commands in at 7, OPEN's reply, due at 22, is sent at once, and the MOVE reply
    // follows 10 ms after the MOVE command: 7 + 10 = 17.
    timed.receive("OPEN\r\nMOVE e2-e4\r\n", 7);
    EXPECT_EQ(timed.board_output(7), "Board\r\n>\x17") << "OPEN's reply is overtaken by the next command";
    EXPECT_EQ(timed.next_event_in(7), 10);
}

TEST(Replay, ADifferingCommandIsOverWhenWholeOrAfterItsTime) {
    // An unfinished differing command gets rest_of_line_ms for its line to end; a whole line ends
    // the replay at once. The report escapes both lines.
    Replay replay(recording(), {});
    replay.receive("OPEN\r\nMOVE e2-e3", 100);
    EXPECT_FALSE(replay.over(100));
    EXPECT_EQ(replay.next_event_in(100), Replay::rest_of_line_ms);
    EXPECT_TRUE(replay.over(100 + Replay::rest_of_line_ms)) << "reported as it stands";
    replay.receive("\r\n", 101);
    EXPECT_TRUE(replay.over(101));
    EXPECT_EQ(replay.report(),
              "command 2 differs from the recording\n  recorded: MOVE e2-e4\\r\\n\n  received: MOVE e2-e3\\r\\n\n");
}

TEST(Replay, ReportsCommandsPastTheEndAndCommandsNeverSent) {
    // Past the end, the report names the extra command and where the recording stops; an
    // unfinished command at the end shows its partial bytes.
    Replay extra(recording(), {});
    extra.receive("OPEN\r\nMOVE e2-e4\r\nCLOSE\r\nOPEN\r\n", 10);
    EXPECT_TRUE(extra.over(10));
    EXPECT_EQ(extra.report(),
              "command 4 is not in the recording, which ends after command 3\n  received: OPEN\\r\\n\n");

    Replay ended(recording(), {});
    ended.receive("OPEN\r\nMO", 10);
    EXPECT_FALSE(ended.over(10));
    EXPECT_EQ(ended.report(), "the program ended before command 2\n  recorded: MOVE e2-e4\\r\\n\n  received: MO\n");
}

TEST(Replay, ChecksTheUciOutputOnlyWhenAsked) {
    // A to-gui line that differs ends the replay only when checking is on; with timing off and no
    // output, the report still names the first missing UCI line, with no received part.
    Replay checked(recording(), {true, true});
    checked.gui_output("info string Boat\n", 5);
    EXPECT_TRUE(checked.over(5));
    EXPECT_EQ(checked.report(), "UCI output line 1 differs from the recording\n  recorded: info string Board\\n\n"
                                "  received: info string Boat\\n\n");
    Replay unchecked(recording(), {true, false});
    unchecked.gui_output("anything\n", 5);
    EXPECT_FALSE(unchecked.over(5));

    Replay silent(recording(), {false, true});
    silent.receive("OPEN\r\nMOVE e2-e4\r\nCLOSE\r\n", 5);
    EXPECT_EQ(silent.report(), "the UCI output ended before line 1\n  recorded: info string Board\\n\n");
}

using namespace std::chrono_literals;

TEST(Wire, HoldsEachByteForItsTimeOnTheLine) {
    // A byte takes ten bit times: 1e9 × 10 / 1200 = 8,333,333 ns, and at 9600 the result is
    // truncated to 1,041,666 ns.
    EXPECT_EQ(osa::link::Wire::byte_time(1200), 8'333'333ns);
    EXPECT_EQ(osa::link::Wire::byte_time(9600), 1'041'666ns);
    const osa::link::Wire::Time start{};
    osa::link::Wire wire(1200);
    EXPECT_EQ(wire.next_due(), std::nullopt);
    // Bytes fall due at about 8.3, 16.7, 25 and 33.3 ms after the queue time, so a read at 34 ms
    // takes both CR and LF.
    wire.queue("OK\r\n", start);
    EXPECT_EQ(wire.next_due(), start + 8'333'333ns) << "the first byte, too, takes its time";
    EXPECT_EQ(wire.take_due(start + 8ms), "");
    EXPECT_EQ(wire.take_due(start + 9ms), "O");
    EXPECT_EQ(wire.take_due(start + 16ms), "");
    EXPECT_EQ(wire.take_due(start + 17ms), "K");
    EXPECT_EQ(wire.take_due(start + 34ms), "\r\n") << "the line's clock: a late wake-up sends what is due";
    EXPECT_EQ(wire.next_due(), std::nullopt);
    wire.queue(">", start + 1s);
    EXPECT_EQ(wire.take_due(start + 1s), "");
    EXPECT_EQ(wire.next_due(), start + 1s + 8'333'333ns) << "an idle line starts when the byte comes";
}

TEST(Wire, WithoutASpeedSendsEverythingAtOnce) {
    // A default Wire has no speed: queued bytes are due at once and nothing stays pending.
    osa::link::Wire wire;
    wire.queue("OK\r\n>\x17", osa::link::Wire::Time{});
    EXPECT_EQ(wire.take_due(osa::link::Wire::Time{}), "OK\r\n>\x17");
    EXPECT_EQ(wire.next_due(), std::nullopt);
}

TEST(ReplayOptions, AreRead) {
    // Options before "--" are the emulator's own and the words after it are the program; the
    // second call shows that --wire-speed and --think are accepted without any replay flag.
    const auto parsed = osa::emulator::parse_options({"--replay", "t.txt", "--replay-fast", "--replay-gui", "--replay-check-gui",
                                       "--wire-speed", "1200", "--trace", "e.log", "--", "Dorvane"});
    ASSERT_TRUE(std::holds_alternative<osa::emulator::EmulatorOptions>(parsed)) << std::get<std::string>(parsed);
    const auto& o = std::get<osa::emulator::EmulatorOptions>(parsed);
    EXPECT_EQ(o.replay_path, "t.txt");
    EXPECT_TRUE(o.replay_fast && o.replay_gui && o.replay_check_gui);
    EXPECT_EQ(o.wire_baud, 1200);
    EXPECT_TRUE(std::holds_alternative<osa::emulator::EmulatorOptions>(osa::emulator::parse_options({"--wire-speed", "1200", "--think", "5"})));
}

}  // namespace
