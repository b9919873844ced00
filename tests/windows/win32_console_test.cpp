// The console channel on Windows, with standard input and output bound to anonymous pipes as a
// GUI binds them: CR LF arrives as sent and every line leaves with exactly one CR LF.
#include "console.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <windows.h>

namespace osa {
namespace {

class Win32Console : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreatePipe(&input_read_, &input_write_, nullptr, 0));
        ASSERT_TRUE(CreatePipe(&output_read_, &output_write_, nullptr, 0));
        SetStdHandle(STD_INPUT_HANDLE, input_read_);
        SetStdHandle(STD_OUTPUT_HANDLE, output_write_);
    }

    void TearDown() override {
        SetStdHandle(STD_INPUT_HANDLE, saved_input_);
        SetStdHandle(STD_OUTPUT_HANDLE, saved_output_);
        for (HANDLE* handle : {&input_read_, &input_write_, &output_read_, &output_write_}) close(*handle);
    }

    static void close(HANDLE& handle) {
        if (handle != nullptr) CloseHandle(handle);
        handle = nullptr;
    }

    // Standard input on a pipe of messages, as a GUI may make it: an empty one reads 0 bytes.
    void use_message_pipe() {
        const std::string name = "\\\\.\\pipe\\osa-input-" + std::to_string(GetCurrentProcessId());
        close(input_read_);
        input_read_ = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_READMODE_MESSAGE | PIPE_TYPE_MESSAGE,
                                       1, 0, 1 << 16, 0, nullptr);
        close(input_write_);
        input_write_ = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        SetStdHandle(STD_INPUT_HANDLE, input_read_);
    }

    void send(const std::string& bytes) {
        DWORD put = 0;
        ASSERT_TRUE(WriteFile(input_write_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
        ASSERT_EQ(put, bytes.size());
    }

    // Everything written to standard output so far: the write end is closed first.
    std::string written() {
        close(output_write_);
        std::string bytes;
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(output_read_, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
        return bytes;
    }

    HANDLE saved_input_ = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE saved_output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE input_read_ = nullptr, input_write_ = nullptr, output_read_ = nullptr, output_write_ = nullptr;
};

TEST_F(Win32Console, LinesLeaveWithExactlyOneCrLf) {
    open_console_input();
    write_console("bestmove ");
    write_console_line("e7e5");
    write_console_line("");
    write_console_line("info string a\nb");
    EXPECT_EQ(written(), "bestmove e7e5\r\n\r\ninfo string a\nb\r\n");
}

TEST_F(Win32Console, CrLfAndLfBothEndALineAndTheLastNeedsNone) {
    open_console_input();
    send("uci\r\n  isready  \n\r\nposition startpos\rmoves\r\nquit");
    close(input_write_);
    ConsoleInput input;
    const struct {
        const char* text;
        ReadStatus status;
    } expected[] = {{"uci", ReadStatus::done},
                    {"  isready  ", ReadStatus::done},
                    {"", ReadStatus::done},
                    {"position startpos\rmoves", ReadStatus::done},
                    {"quit", ReadStatus::end_of_input},
                    {"", ReadStatus::end_of_input}};
    for (const auto& e : expected) {
        const ConsoleLine line = input.read_line();
        EXPECT_EQ(line.text, e.text);
        EXPECT_EQ(line.status, e.status) << e.text;
    }
}

// As the programs read it, by a thread of their own (so in a process of its own: the thread stays),
// standard input ends with the closed pipe, not with an empty message nor one longer than a read.
TEST_F(Win32Console, OnlyTheClosedPipeEndsTheInput) {
    use_message_pipe();
    for (const std::string& message : {std::string(), std::string(5000, 'x') + "\n", std::string("uci\n")}) send(message);
    close(input_write_);
    const auto read_whole = [] {
        catch_ending_signals();
        ConsoleInput input;
        return input.read_line().text == std::string(5000, 'x') && input.read_line().text == "uci" &&
               input.read_line().status == ReadStatus::end_of_input;
    };
    EXPECT_EXIT(std::exit(read_whole() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(Win32Console, AWriteToAClosedPipeIsDroppedAndNothingOfItIsHeldBack) {
    open_console_input();
    close(output_read_);
    write_console_line("readyok");
    close(output_write_);
    ASSERT_TRUE(CreatePipe(&output_read_, &output_write_, nullptr, 0));
    SetStdHandle(STD_OUTPUT_HANDLE, output_write_);
    write_console_line("uciok");
    EXPECT_EQ(written(), "uciok\r\n");
}

}  // namespace
}  // namespace osa
