// A real client that nobody here wrote: polyglot, driven with xboard's commands, in front of Dorvane
// on the emulated board with the owners' osa.ini. Every move that polyglot relays must be legal in
// the game that the xboard side keeps, through take-backs ("remove", "undo") and analysis.
#include "chess.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace osatest {
namespace {

constexpr const char* polyglot = "/usr/games/polyglot";

class XboardSide {
public:
    XboardSide(RunningProgram& program) : program_(program) {}

    std::string line(std::chrono::milliseconds timeout) {
        std::string text = program_.next_line(timeout);
        if (text.ends_with("<LF>")) text.resize(text.size() - 4);
        return text;
    }

    // The move polyglot relays: legal in the game, and made there.
    void expect_move() {
        for (;;) {
            const std::string text = line(30s);
            ASSERT_NE(text, "<timeout>") << "no move from polyglot";
            ASSERT_NE(text, "<eof>");
            if (!text.starts_with("move ")) continue;
            const auto move = osa::chess::parse_uci(game_, text.substr(5));
            ASSERT_TRUE(move) << text << " is no legal move in " << game_.fen();
            game_.make(*move);
            return;
        }
    }

    // The user's move: the first legal one, or the next after it.
    void user_moves(std::size_t choice = 0) {
        const auto moves = game_.legal_moves();
        const auto move = moves[choice % moves.size()];
        program_.send_line("usermove " + osa::chess::uci_text(move));
        game_.make(move);
    }

    void take_back(int plies, const char* command) {
        program_.send_line(command);
        for (int i = 0; i < plies; ++i) game_.unmake();
    }

private:
    RunningProgram& program_;
    osa::chess::Position game_;
};

TEST(Polyglot, EveryMoveItRelaysIsLegalThroughTakeBacksAndAnalysis) {
    if (under_launcher() || !std::filesystem::exists(polyglot)) GTEST_SKIP() << "needs polyglot (apt-get install polyglot)";
    WorkDir dir;
    std::ifstream owners(std::string(OSA_SOURCE_DIR) + "/packaging/linux/osa.ini");
    std::stringstream ini;
    ini << owners.rdbuf();
    dir.write_file("osa.ini", ini.str());
    const std::string engine = executable("osa-emulator") + " --think 300 --seed 3 -- " + executable("Dorvane");
    RunningProgram program(polyglot, {"-noini", "-ec", engine, "-ed", dir.path()},
                           {{"PATH", "/usr/bin:/bin"}}, dir.path());
    XboardSide gui(program);
    program.send_line("xboard");
    program.send_line("protover 2");
    for (std::string text; !text.ends_with("done=1");) {
        text = gui.line(30s);
        ASSERT_NE(text, "<timeout>") << "no features from polyglot";
    }
    program.send_line("new");
    for (int turn = 0; turn < 3; ++turn) {
        gui.user_moves(turn);
        gui.expect_move();
    }
    gui.take_back(2, "remove");  // the user's move and the engine's answer
    gui.user_moves(5);
    gui.expect_move();
    program.send_line("force");
    gui.take_back(1, "undo");  // the engine's last move; the engine is to move again
    program.send_line("go");
    gui.expect_move();
    program.send_line("analyze");
    std::this_thread::sleep_for(1500ms);
    program.send_line("exit");  // the analysis ends in force mode: the engine plays on "go"
    program.send_line("go");
    gui.expect_move();
    gui.user_moves(2);
    gui.expect_move();
    program.send_line("quit");
    EXPECT_TRUE(program.wait_exit(10s)) << "polyglot still runs after quit";
}

}  // namespace
}  // namespace osatest
