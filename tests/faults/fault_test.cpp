// Faults from outside: a GUI that goes away, a board that vanishes or talks nonsense, huge input.
#include "harness.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <thread>

namespace osatest {
namespace {

const std::string ack = std::string(">") + etb;

std::string final_report(const std::string& move) {
    return "Sendinfo" + std::string(9, ' ') + " 3" + " " + "    12" + "  " + move + "." + etb;
}


// Plays one search of Dorvane's to its end.
void search(ScriptedBoard& board, RunningProgram& program, const std::string& move) {
    program.send_line("go");
    board.expect("PLAY", ack);
    board.expect("SENDINFO", final_report(move));
    board.expect("MOVE " + move, ack);
    EXPECT_EQ(program.next_line(), "info depth 3 score cp 12 pv " + move);
    EXPECT_EQ(program.next_line(), "bestmove " + std::string(move.substr(0, 2)) + move.substr(3, 2));
}

// One program, started on a scripted board (greeted, unless asked not to be) in a directory of
// its own.
struct OnBoard {
    OnBoard(const char* name, bool greet)
        : program(greet ? start_greeted(name, board, dir) : start_on_board(name, board, dir)) {}
    ScriptedBoard board;
    WorkDir dir;
    RunningProgram program;
};

// The fault tests start a program for each program they try, each on a fresh board.
class Faults : public testing::Test {
protected:
    OnBoard& start(const char* name, bool greet = true) { return run_.emplace(name, greet); }

private:
    std::optional<OnBoard> run_;
};
using GuiFaults = Faults;
using BoardFaults = Faults;

TEST_F(GuiFaults, InputClosedDuringASearchFinishesItThenCloses) {
    auto& [board, dir, program] = start("Dorvane");
    program.send_line("go");
    board.expect("PLAY", ack);
    program.close_input();
    board.expect("SENDINFO", final_report("e2-e4"));
    board.expect("MOVE e2-e4", ack);
    EXPECT_EQ(board.next_command(), "CLOSE");
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_EQ(program.rest_of_output(), "info depth 3 score cp 12 pv e2-e4\r\nbestmove e2e4\r\n");
}

TEST_F(GuiFaults, OutputClosedByTheGuiNeitherEndsNorSpinsTheProgram) {
    for (const char* name : {"Quillrand", "Dorvane"}) {
        auto& [board, dir, program] = start(name);
        program.close_output();
        for (int i = 0; i < 50; ++i) program.send_line("isready");
        program.send_line("board");
        board.expect("POSITION", "listing" + ack);
        EXPECT_TRUE(command_line(program.pid()).starts_with(executable(name))) << command_line(program.pid());
        const auto before = cpu_time(program.pid());
        std::this_thread::sleep_for(500ms);
        EXPECT_LT(cpu_time(program.pid()) - before, 20ms) << name;
        program.send_line("quit");
        EXPECT_EQ(board.next_command(), "CLOSE") << name;
        EXPECT_EQ(program.wait_exit(), 0) << name;
    }
}

TEST_F(GuiFaults, AMegabyteLineIsReadWholeAndIgnoredOrUsed) {
    for (const char* name : {"Quillrand", "Dorvane"}) {
        auto& [board, dir, program] = start(name);
        program.send_line(std::string(1 << 20, 'x'));
        std::string moves = "position startpos moves";
        while (moves.size() < (1 << 20)) moves += " g1f3 g8f6 f3g1 f6g8";
        program.send_line(moves + " e2e4");
        program.send_line("isready");
        // Each of the line's 200,000 moves is played by the rules: seconds under the sanitizers.
        EXPECT_EQ(program.next_line(30s), "readyok") << name;
        EXPECT_TRUE(board.stays_silent(100ms)) << name;
        // The last move of the long line is the one the board is given.
        program.send_line("go");
        if (std::string_view(name) == "Quillrand") board.expect("BOARD OFF", ack);
        board.expect("MOVE e2-e4", ack);
        if (std::string_view(name) == "Quillrand") continue;
        // Every move of the line counts for the side to move: after an odd number Black castles.
        board.expect("SENDINFO", final_report("O-O"));
        board.expect("MOVE O-O", ack);
        EXPECT_EQ(program.next_line(), "info depth 3 score cp 12 pv O-O");
        EXPECT_EQ(program.next_line(), "bestmove e8g8");
    }
}

TEST_F(BoardFaults, TheLineVanishingDuringAnyWaitEndsTheProgramAtOnce) {
    if (under_launcher()) GTEST_SKIP() << "Wine's ReadFile spins on a pseudo-terminal whose other end has closed";
    enum class During { opening, search, fen_setup, board_listing, move_hand_over };
    const std::pair<const char*, During> cases[] = {
        {"Dorvane", During::opening},         {"Dorvane", During::search},    {"Dorvane", During::fen_setup},
        {"Dorvane", During::board_listing},   {"Quillrand", During::opening}, {"Quillrand", During::fen_setup},
        {"Quillrand", During::board_listing}, {"Quillrand", During::move_hand_over},
    };
    for (const auto& [name, during] : cases) {
        auto& [board, dir, program] = start(name, during != During::opening);
        switch (during) {
        case During::opening:
            EXPECT_EQ(board.next_command(), "ENGLISH");
            EXPECT_EQ(board.next_command(), "OPEN");
            break;
        case During::search:
            program.send_line("go");
            board.expect("PLAY", ack);
            EXPECT_EQ(board.next_command(), "SENDINFO");
            break;
        case During::fen_setup:
            program.send_line("position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1");
            board.expect("SETUP", ack);
            EXPECT_EQ(board.next_command(), "FUNCTION NEW");
            break;
        case During::board_listing:
            program.send_line("board");
            EXPECT_EQ(board.next_command(), "POSITION");
            break;
        case During::move_hand_over:
            program.send_line("position startpos moves e2e4");
            program.send_line("go");
            EXPECT_EQ(board.next_command(), "BOARD OFF");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        board.hang_up();
        const std::string line = program.next_line(2s);
        // A message that says something, not the bare prefix.
        const std::string prefix = "info string ";
        EXPECT_TRUE(line.starts_with(prefix) && line.size() > prefix.size()) << name << ": " << line;
        const auto status = program.wait_exit(2s);
        ASSERT_TRUE(status.has_value()) << name;
        EXPECT_NE(*status, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << name;
        EXPECT_EQ(program.rest_of_output(), "") << name;
    }
}

std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// A megabyte of every byte but the end of the reply, over and over: the listing keeps the line
// breaks and the printable bytes other than the prompt.
TEST_F(BoardFaults, AMegabyteOfEveryByteInABoardListing) {
    auto& [board, dir, program] = start("Dorvane");
    std::string every_byte;
    for (int code = 0; code < 256; ++code)
        if (code != etb) every_byte.push_back(static_cast<char>(code));
    std::string kept_bytes =
        "\n\r !\"#$%&'()*+,-./0123456789:;<=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
    for (int code = 127; code < 256; ++code) kept_bytes.push_back(static_cast<char>(code));
    std::string noise, kept;
    for (int copy = 0; copy < 4096; ++copy) noise += every_byte, kept += kept_bytes;
    program.send_line("board");
    EXPECT_EQ(board.next_command(), "POSITION");
    board.send(noise + etb);
    program.send_line("quit");
    EXPECT_EQ(program.rest_of_output(20s), kept + "\r\n");
    EXPECT_EQ(board.next_command(), "CLOSE");
    EXPECT_EQ(program.wait_exit(), 0);
}

TEST_F(BoardFaults, RandomBytesDuringASearch) {
    auto& [board, dir, program] = start("Dorvane");
    program.send_line("go");
    board.expect("PLAY", ack);
    EXPECT_EQ(board.next_command(), "SENDINFO");
    board.send(random_bytes(64 * 1024, 7));
    // The noise is no search report; the board's first final report after it ends the search.
    std::string command = board.next_command(10s);
    while (command == "SENDINFO") {
        board.send(final_report("d2-d4"));
        command = board.next_command();
    }
    EXPECT_EQ(command, "MOVE d2-d4");
    board.send(ack);
    EXPECT_EQ(program.next_line(), "info depth 3 score cp 12 pv d2-d4");
    EXPECT_EQ(program.next_line(), "bestmove d2d4");
    search(board, program, "g1-f3");
}

TEST_F(GuiFaults, AThousandLinesQueuedDuringASearchAreHandledInOrder) {
    auto& [board, dir, program] = start("Dorvane");
    program.send_line("go");
    board.expect("PLAY", ack);
    std::string queued;
    for (int i = 0; i < 500; ++i) queued += "setlevel " + std::to_string(i) + "\nisready\n";
    program.send_raw(queued);
    board.expect("SENDINFO", final_report("e2-e4"));
    board.expect("MOVE e2-e4", ack);
    EXPECT_EQ(program.next_line(), "info depth 3 score cp 12 pv e2-e4");
    EXPECT_EQ(program.next_line(), "bestmove e2e4");
    // The board sees the queued lines in the order the GUI sent them, each after the one before.
    for (int i = 0; i < 500; ++i) {
        board.expect("setlevel " + std::to_string(i), "Level " + std::to_string(i) + ack);
        ASSERT_EQ(program.next_line(), "Level " + std::to_string(i));
        ASSERT_EQ(program.next_line(), "readyok");
    }
}

TEST_F(GuiFaults, AThousandLinesQueuedWhileTheHumanThinks) {
    auto& [board, dir, program] = start("Quillrand");
    program.send_line("go");
    board.expect("ANALYSIS", ack);
    std::string queued;
    for (int i = 0; i < 1000; ++i) queued += "isready\n";
    program.send_raw(queued);
    EXPECT_TRUE(program.silent_for(200ms));
    board.send("\r\ne2-e4" + std::string(1, etb));
    EXPECT_EQ(program.next_line(), "bestmove e2e4");
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(program.next_line(), "readyok") << i;
}

}  // namespace
}  // namespace osatest
