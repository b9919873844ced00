// Whole runs of the match driver, and the programs behind emulated boards in its games.
#include <regex>

#include "case_names.h"
#include "match/referee.h"

#include "tool_runs.h"

namespace osatest {
namespace {

// The command runs under /bin/sh -c. The same limit, 10'000, is given first for reading all the
// output and then again for the exit status.
MatchRun match_through_shell(const std::string& command) {
    Program shell({"/bin/sh", "-c", command});
    MatchRun run;
    run.output = shell.all_output(10'000);
    run.status = shell.wait(10'000);
    return run;
}

int count_lines_with(const std::string& text, const std::string& part) {
    int count = 0;
    // The search starts again one character past each match, so this counts every occurrence of
    // part, not only whole lines.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The moves each side made, from the driver's "Time used: White 12 ms for 3 moves, ..." line.
std::pair<int, int> moves_made(const std::string& output) {
    // "moves?" also accepts "1 move". For "Time used: White 12 ms for 3 moves, Black 9 ms for 1
    // move", the result is {3, 1}. When the line is missing, {-1, -1} makes any pair comparison
    // fail and show the output.
    static const std::regex line(R"(Time used: White \d+ ms for (\d+) moves?, Black \d+ ms for (\d+) moves?\n)");
    std::smatch found;
    if (!std::regex_search(output, found, line)) return {-1, -1};
    return {std::stoi(found[1]), std::stoi(found[2])};
}

// The driver's standard error alone, and its exit status.
MatchRun match_errors(const std::vector<std::string>& args) {
    // Each argument is single-quoted for the shell. exec replaces the shell with the driver, so
    // the status is the driver's own.
    std::string command = std::string("exec '") + OSA_MATCH + "'";
    for (const auto& arg : args) command += " '" + arg + "'";
    // The order of redirections matters: 2>&1 first sends standard error to the captured pipe, and
    // then >/dev/null sends only standard output away.
    return match_through_shell(command + " 2>&1 >/dev/null");
}

// Each drawn board holds this file row once, so counting it counts the boards.
const char* const board_files = "\n  a b c d e f g h\n";

TEST(Match, FoolsMateEndsWithBlacksWinAndItsPgn) {
    const std::string pgn = testing::TempDir() + "osa_match_fools_mate.pgn";
    // The scripted fakes play one listed move per "go": White f2f3 then g2g4, Black e7e5 then
    // d8h4.
    const auto run = match({"--white", fake("script f2f3 g2g4"), "--black", fake("script e7e5 d8h4"), "--pgn", pgn});
    EXPECT_EQ(run.status, 0) << run.output;
    // The output starts with the movetext, one full move per line, and then the board from rank 8
    // down.
    EXPECT_EQ(run.output.rfind("1. f3 e5\n2. g4 Qh4#\n\n8 r n b . k b n r\n", 0), 0u) << run.output;
    // On rank 4, White's pawn on g4 stands next to Black's queen on h4.
    EXPECT_NE(run.output.find("4 . . . . . . P q\n"), std::string::npos) << run.output;
    EXPECT_EQ(moves_made(run.output), std::pair(2, 2)) << run.output;
    EXPECT_NE(run.output.find("\nResult: 0-1 (Black mates)\n"), std::string::npos) << run.output;

    const std::string text = file_text(pgn);
    std::smatch date;
    // The date is the day of the run, so it is captured here and then used in the exact comparison
    // below.
    ASSERT_TRUE(std::regex_search(text, date, std::regex(R"re(\[Date "(\d{4}\.\d\d\.\d\d)"\])re"))) << text;
    // Both players come out as "fake", the name the fake engine gives in its answer to "uci".
    EXPECT_EQ(text, "[Event \"osa-match game\"]\n[Site \"?\"]\n[Date \"" + date[1].str() +
                        "\"]\n[Round \"1\"]\n[White \"fake\"]\n[Black \"fake\"]\n[Result \"0-1\"]\n\n"
                        "1. f3 e5 2. g4 Qh4# {Black mates} 0-1\n\n");
}

// result is a prefix that the output must contain, not the whole result line.
struct GameEnding {
    std::vector<std::string> args;
    int status;
    const char* result;
};

// A side that plays an illegal move, stays silent or ends forfeits the game (status 1); a PGN
// file that cannot be written gives 3 after the game.
TEST(Match, ForfeitsAndAnUnwritablePgnEndTheGameWithTheirStatus) {
    // e2e5 moves a pawn three squares, so it is illegal. The first expected text stops before the
    // rest of the reason. Writing to /dev/full fails with no space left, so the game is played and
    // its result printed, but the status is 3.
    const std::vector<GameEnding> cases{
        {{"--white", fake("script e2e5"), "--black", fake("first")}, 1,
         "Result: 0-1 (White forfeits: illegal move 'e2e5'"},
        {{"--white", fake("first"), "--black", fake("silent"), "--move-timeout", "300"}, 1,
         "Result: 1-0 (Black forfeits: no move within 300 ms)"},
        {{"--white", fake("first"), "--black", "/nonexistent/engine"}, 1, "Result: 1-0 (Black forfeits: engine ended)"},
        {{"--white", fake("first"), "--black", fake("first"), "--max-moves", "1", "--pgn", "/dev/full"}, 3, "Result: "},
    };
    for (const auto& ending : cases) {
        const auto run = match(ending.args);
        EXPECT_EQ(run.status, ending.status) << ending.result;
        EXPECT_NE(run.output.find(ending.result), std::string::npos) << run.output;
    }
}

TEST(Match, MoveLimitStopsTheGameUnfinished) {
    const auto run = match({"--white", fake("first"), "--black", fake("first"), "--max-moves", "3"});
    EXPECT_EQ(run.status, 0);
    // The limit of 3 counts full moves, so each side moves three times and no fourth move number
    // appears.
    EXPECT_EQ(moves_made(run.output), std::pair(3, 3)) << run.output;
    EXPECT_NE(run.output.find("\n3. "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\n4. "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Result: * (move limit of 3 reached)"), std::string::npos) << run.output;
}

TEST(Match, GameFromAFenWithBlackToMoveStartsWithItsMoveNumber) {
    // The FEN has Black to move at full move 7, so the first printed move is numbered "7...".
    const auto run = match({"--white", fake("first"), "--black", fake("script g8f6"), "--max-moves", "1", "--fen",
                            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 7"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("7... Nf6\n", 0), 0u) << run.output;
}

TEST(Match, DrawsTheBoardEveryNMovesAndAtTheEnd) {
    // With 5 moves and a board every 2, boards follow moves 2 and 4 and the end, which makes
    // three.
    const auto every_two =
        match({"--white", fake("first"), "--black", fake("first"), "--max-moves", "5", "--board-every", "2"});
    EXPECT_EQ(count_lines_with(every_two.output, board_files), 3) << every_two.output;
    // After two first-legal-move replies from each side, the a-pawn has left a7, as rank 7 shows.
    const std::string after_move_two = "2. Rb1 a5\n\n8 r n b q k b n r\n7 . p p p p p p p\n6 . . . . . . . .\n";
    EXPECT_NE(every_two.output.find(after_move_two), std::string::npos) << every_two.output;
    // Without --board-every, only the final board is drawn.
    const auto at_the_end = match({"--white", fake("first"), "--black", fake("first"), "--max-moves", "5"});
    EXPECT_EQ(count_lines_with(at_the_end.output, board_files), 1) << at_the_end.output;
}

TEST(Match, HelpGoesToStandardOutputWithTheExitStatuses) {
    // Help wins wherever it stands among the arguments, even next to a missing value or a bad one,
    // and it exits with status 0.
    const std::vector<std::vector<std::string>> asks{
        {"--help"}, {"-h"}, {"--white", "a", "--help", "--time", "x"}, {"--help", "--white"}, {"-h", "--white"}};
    for (const auto& words : asks) {
        const auto run = match(words);
        EXPECT_EQ(run.status, 0) << words.back();
        EXPECT_EQ(run.output.rfind("usage: osa-match", 0), 0u) << run.output;
        EXPECT_NE(run.output.find("--pgn FILE"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("  3  the game was played but the PGN file"), std::string::npos) << run.output;
    }
}

struct BadArguments {
    std::vector<std::string> args;
    std::string message;
};

// The cases show that the first fault in argument order is named: "--unknown" before a bad
// "--time" is named as unknown, and the other way round gives the bad value. A later repeated
// option is still checked. "--time=5" is not split. In "--white --black E", "--black" becomes
// White's command and E is left as an unknown option.
TEST(Match, BadArgumentIsNamedOnStandardErrorWithStatus2) {
    const std::string engine = fake("first");
    const std::vector<BadArguments> cases{
        {{"--white", engine, "--black", engine, "--colour", "red"}, "unknown option '--colour'"},
        {{"--white", engine, "--black", engine, "--max-moves", "many"}, "bad value 'many' for --max-moves"},
        {{"--white", engine, "--black", engine, "--board-every", "-1"}, "bad value '-1' for --board-every"},
        {{"--white", engine, "--black", engine, "--time"}, "--time needs a value"},
        {{"--white", engine, "--black", engine, "--time=5"}, "unknown option '--time=5'"},
        {{"--help=1"}, "unknown option '--help=1'"},
        {{"-hx", "--help"}, "unknown option '-hx'"},
        {{"--white", engine, "--black", engine, "--"}, "unknown option '--'"},
        {{"--white", "--black", engine}, "unknown option '" + engine + "'"},
        {{"--white", engine, "--black", engine, "--time", "5", "--time", "x"},
         "bad value 'x' for --time: a whole number from 0 to 1000000000 is needed"},
        {{"--white", engine, "--black", engine, "--unknown", "--time", "x"}, "unknown option '--unknown'"},
        {{"--white", engine, "--black", engine, "--time", "x", "--unknown"},
         "bad value 'x' for --time: a whole number from 0 to 1000000000 is needed"},
        {{"--white", engine, "--black", engine, "--move-timeout", "0"},
         "bad value '0' for --move-timeout: a whole number from 1 to 1000000000 is needed"},
        {{"--white", engine, "--black", engine, "--fen", "", "--pgn", ""}, "--pgn needs a file name"},
        {{"--white", engine}, "both --white and --black are needed"},
        {{"--white", " ", "--black", engine}, "--white needs a command line"},
        {{"--white", engine, "--black", engine, "--fen", "8/8/8 w - - 0 1"}, "unusable FEN for --fen: '8/8/8 w"},
        {{"--white", engine, "--black", engine, "--pgn", "/nonexistent/dir/game.pgn"},
         "cannot write the PGN file '/nonexistent/dir/game.pgn': No such file or directory"},
    };
    for (const auto& bad : cases) {
        const auto run = match_errors(bad.args);
        EXPECT_EQ(run.status, 2) << bad.message;
        // Only a prefix is compared, so a message may go on, as the cut FEN message does.
        EXPECT_EQ(run.output.rfind("osa-match: " + bad.message, 0), 0u) << run.output;
    }
}

TEST(Match, RandomGamesEndByTheRules) {
    for (const char* seed : {"1", "2", "3"}) {
        // The seeds differ between the sides ("1" and "11", and so on). A limit of 2000 moves
        // leaves room for every game to end by the rules, so no "*" result is allowed.
        const auto run = match({"--white", fake(std::string("random ") + seed), "--black",
                                fake(std::string("random 1") + seed), "--max-moves", "2000"});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Result: *"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Result: "), std::string::npos);
    }
}

TEST(Match, EngineBehindTheEmulatorKeepsItsStdinAndStdout) {
    // The fake engine behind the emulator, with no emulator options, must still play its two
    // moves, so the emulator has to pass its input and output through.
    const auto run = match(
        {"--white", std::string(OSA_EMULATOR) + " -- " + fake("first"), "--black", fake("first"), "--max-moves", "2"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(moves_made(run.output), std::pair(2, 2)) << run.output;
}

#if defined(DORVANE) && defined(QUILLRAND)
std::string behind_board(const std::string& options, const char* program) {
    // The emulator options go before "--" and the program after it.
    return std::string(OSA_EMULATOR) + " " + options + " -- " + program;
}

// The programs pause between exchanges as the real board needs (750 ms per poll, 1500 ms per
// hand-over), so these games are kept short.
TEST(ProgramsOnEmulatedBoards, TheBoardComputerAgainstTheHumanOnEitherSide) {
    const std::string computer = behind_board("--think 100 --level 3", DORVANE);
    // The computer side is the same on both sides. The other side is Quillrand under a simulated
    // human that takes back every second move.
    const std::pair<std::string, std::string> sides[] = {
        {computer, behind_board("--human engine --human-delay 20 --level 2 --takeback-every 2", QUILLRAND)},
        {behind_board("--human random --seed 4 --human-delay 20 --takeback-every 2", QUILLRAND), computer},
    };
    for (const auto& [white, black] : sides) {
        const auto run = match({"--white", white, "--black", black, "--max-moves", "3"});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(moves_made(run.output), std::pair(3, 3)) << run.output;
    }
}

// Complete games, one seed for each program, against an opponent that plays at random: to mate,
// stalemate, a draw by the rules or the move limit. The referee checks every move; a stall of
// 20 s, an illegal move or a program that dies is a forfeit and fails the game.
class CompleteGames : public ::testing::TestWithParam<int> {};

// The status must be 0, no forfeit may appear, and a result line must be printed.
void expect_finished_by_the_rules(const MatchRun& run) {
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("forfeits"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Result: "), std::string::npos) << run.output;
}

TEST_P(CompleteGames, BoardComputerThroughDorvane) {
    const std::string seed = std::to_string(GetParam());
    expect_finished_by_the_rules(match({"--white", behind_board("--think 100 --level 3", DORVANE), "--black",
                                        fake("random " + seed), "--max-moves", "80", "--move-timeout", "20000"},
                                       600'000));
}

TEST_P(CompleteGames, SimulatedHumanThroughQuillrand) {
    const std::string seed = std::to_string(GetParam());
    expect_finished_by_the_rules(
        match({"--white", fake("random " + seed), "--black",
               behind_board("--human engine --level 2 --human-delay 20 --takeback-every 4 --seed " + seed, QUILLRAND),
               "--max-moves", "60", "--move-timeout", "20000"},
              600'000));
}

// One seed, 4, is used; seed_name turns it into each test's name.
INSTANTIATE_TEST_SUITE_P(Seeds, CompleteGames, ::testing::Values(4),
                         [](const auto& info) { return osatest::seed_name(info.param); });
#endif

TEST(Referee, JudgesFinishedGamesAndForfeits) {
    using namespace osa::chess;
    using namespace osa::match;
    // This is the position after the Fool's Mate: White is to move and is mated, so Black wins.
    const auto mate = judge(*Position::from_fen("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"));
    EXPECT_EQ(mate.score, "0-1");
    EXPECT_EQ(mate.reason, "Black mates");
    // Black's king on h8 is not in check, but the queen on f7 and the king on g6 cover g8, g7 and
    // h7, so it is stalemate and a draw.
    EXPECT_EQ(judge(*Position::from_fen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")).score, "1/2-1/2");
    EXPECT_EQ(judge(Position()).score, "*");
    // A forfeit by Black scores 1-0, and the reason is prefixed with "Black forfeits: ".
    EXPECT_EQ(forfeit(black, "gone").score, "1-0");
    EXPECT_EQ(forfeit(black, "gone").reason, "Black forfeits: gone");
}

}  // namespace
}  // namespace osatest
