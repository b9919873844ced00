// Whole runs of the built emulator over a real pseudo-terminal.
#include <fcntl.h>
#include <sys/file.h>

#include <csignal>

#include "tool_runs.h"

namespace osatest {
namespace {

// One file per test, since the tests may run side by side.
std::string trace_path() {
    // testing::TempDir's path is joined with the running test's name.
    return testing::TempDir() + "osa_emulator_" + testing::UnitTest::GetInstance()->current_test_info()->name() +
           ".trace";
}

class AlonePty : public testing::Test {
protected:
    // Each test gets its own emulator with a trace file, a 50 ms human delay, a fixed seed and
    // level 2.
    AlonePty()
        : emulator_({OSA_EMULATOR, "--trace", trace_path(), "--human-delay", "50", "--seed", "3", "--level", "2"}) {}

    void SetUp() override {
        // The first line the emulator prints is the path of its pseudo-terminal, which must lie
        // under /dev/.
        const std::string path = emulator_.line();
        ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
        // O_NOCTTY keeps the pty from becoming the test process's controlling terminal.
        line_ = Descriptor(::open(path.c_str(), O_RDWR | O_NOCTTY));
        ASSERT_GE(line_.get(), 0);
    }

    std::string exchange(const std::string& command) {
        osa::launcher::write_all(line_.get(), command + "\r\n");
        // Every reply ends with the 0x17 byte, so reading up to it takes exactly one reply,
        // waiting at most 5000 ms.
        return read_until(line_.get(), '\x17', 5000);
    }

    Program emulator_;
    Descriptor line_;
};

TEST_F(AlonePty, AnswersCommandsWithExactReplies) {
    // The lock can be taken only because the emulator holds none on the line.
    EXPECT_EQ(flock(line_.get(), LOCK_EX | LOCK_NB), 0) << "the emulator must leave the lock to the program";
    // ENGLISH is written without reading. If it drew a reply, the OPEN exchange below would read
    // that reply and fail.
    osa::launcher::write_all(line_.get(), "ENGLISH\r\n");
    EXPECT_EQ(exchange("OPEN"), "OSA emulated board v1\r\n>\x17");
    EXPECT_EQ(exchange("NEWGAME"), "New Game\r\n>\x17");
    EXPECT_EQ(exchange("MOVE e2-e4"), "OK\r\n>\x17");
    EXPECT_EQ(exchange("TAKEBACK"), "OK\r\n>\x17");
    EXPECT_EQ(exchange("SENDINFO"), "No search\r\n>\x17");
    osa::launcher::write_all(line_.get(), "CLOSE\r\n");
    // A 200 ms read that returns nothing shows that CLOSE gets no reply.
    EXPECT_EQ(read_until(line_.get(), '\x17', 200), "") << "no reply to CLOSE";
    EXPECT_EQ(exchange("OPEN"), "OSA emulated board v1\r\n>\x17") << "a new session after CLOSE";

    // Closing standard input ends the emulator with status 0. Its trace then logs commands with
    // "<- " and replies with "-> ", with control bytes escaped.
    emulator_.close_stdin();
    EXPECT_EQ(emulator_.wait(5000), 0);
    const std::string trace = file_text(trace_path());
    EXPECT_NE(trace.find("<- ENGLISH\n"), std::string::npos);
    EXPECT_NE(trace.find("-> OSA emulated board v1\\r\\n>\\x17\n"), std::string::npos);
    EXPECT_NE(trace.find("<- CLOSE\n"), std::string::npos);
}

TEST_F(AlonePty, ReportsTheHumansMoveAfterAcknowledgingAnalysis) {
    EXPECT_EQ(exchange("ANALYSIS"), ">\x17");
    // The report comes separately, after the human delay, and ends with 0x17 like a reply.
    const std::string report = read_until(line_.get(), '\x17', 5000);
    ASSERT_GE(report.size(), 5u);
    EXPECT_EQ(report.substr(0, 2), "\r\n") << "White's report begins with the line end";
    EXPECT_EQ(report.back(), '\x17');
    EXPECT_EQ(read_until(line_.get(), '\x17', 200), "") << "nothing after the report";
    const std::string listing = exchange("POSITION");
    // Black is to move after the human has made White's move.
    EXPECT_NE(listing.find("Black to move"), std::string::npos);
}

TEST(ProgramMode, ChildGetsThePtyStdinStdoutAndGivesItsStatus) {
    // After "--" the emulator runs the client on COM3:, whose variable is OSA_COM3. The client's
    // output reaches the emulator's standard output, and its exit status 5 becomes the emulator's
    // own.
    Program emulator({OSA_EMULATOR, "--port", "COM3:", "--", BOARD_CLIENT, "OSA_COM3", "OPEN", "NEWGAME", "SENDINFO"});
    emulator.write("hello\n");
    EXPECT_EQ(emulator.line(), "OSA emulated board v1\\r\\n>\\x17");
    EXPECT_EQ(emulator.line(), "New Game\\r\\n>\\x17");
    EXPECT_EQ(emulator.line(), "No search\\r\\n>\\x17");
    EXPECT_EQ(emulator.line(), "stdin: hello");
    EXPECT_EQ(emulator.wait(5000), 5);
}

TEST(ProgramMode, TerminatingTheEmulatorEndsTheProgram) {
    Program emulator({OSA_EMULATOR, "--", BOARD_CLIENT, "OSA_COM1", "OPEN"});
    EXPECT_EQ(emulator.line(), "OSA emulated board v1\\r\\n>\\x17");  // the program is up and waits on stdin
    emulator.signal(SIGTERM);
    // A shell-style status: 128 plus the signal number.
    EXPECT_EQ(emulator.wait(5000), 128 + SIGTERM);
}

TEST(ProgramMode, AProgramThatCannotRunGives127AndABadCommandLine2) {
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{OSA_EMULATOR, "--", "/nonexistent/program"}, 127}, {{OSA_EMULATOR, "--level", "0"}, 2}};
    for (const auto& [args, status] : cases) EXPECT_EQ(Program(args).wait(5000), status) << args.back();
}

// The line speed: a reply of n bytes at 1200 baud takes n times 8.33 ms; commands sent while it
// trickles out are still read and answered in order.
TEST(WireSpeed, RepliesLeaveNoFasterThanTheLineAndCommandsAreReadMeanwhile) {
    // The same exchange is timed without a speed and at 1200 baud.
    for (const bool slow : {false, true}) {
        std::vector<std::string> args{OSA_EMULATOR};
        if (slow) args.insert(args.end(), {"--wire-speed", "1200"});
        Program emulator(args);
        const Descriptor line(::open(emulator.line().c_str(), O_RDWR | O_NOCTTY));
        ASSERT_GE(line.get(), 0);
        const auto start = Clock::now();
        // Both commands are written at once, so SENDINFO is already waiting while the listing
        // trickles out.
        osa::launcher::write_all(line.get(), "POSITION\r\nSENDINFO\r\n");
        const std::string listing = read_until(line.get(), '\x17', 10'000);
        const std::string no_search = read_until(line.get(), '\x17', 10'000);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_NE(listing.find("White to move"), std::string::npos) << listing;
        EXPECT_EQ(no_search, "No search\r\n>\x17");
        const auto bytes = static_cast<long long>(listing.size() + no_search.size());
        ASSERT_GE(bytes, 100);
        if (slow) {
            // At 8.33 ms a byte, 100 bytes must take at least 100 × 833 × 9 / 1000 = 749 ms.
            EXPECT_GE(took, bytes * 833 * 9 / 1000) << "at least 90% of 8.33 ms a byte";
        } else {
            EXPECT_LT(took, 300) << "without a speed, the pty's own";
        }
        emulator.close_stdin();
        EXPECT_EQ(emulator.wait(5000), 0);
    }
}

}  // namespace
}  // namespace osatest
