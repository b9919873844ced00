// Runs of the built tools for the tests of their rooms: a program on pipes, and osa-match's games.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/launcher.h"

namespace osatest {

using osa::launcher::Descriptor;
using Clock = std::chrono::steady_clock;

inline int ms_left(Clock::time_point deadline) {
    return std::max(
        0, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

// Reads from fd until the text ends with the terminator or the time is up.
inline std::string read_until(int fd, char terminator, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string text;
    while (text.empty() || text.back() != terminator) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms_left(deadline)) <= 0) break;
        char c;
        if (::read(fd, &c, 1) != 1) break;
        text += c;
    }
    return text;
}

// A program started with pipes on its standard input and output.
class Program {
public:
    explicit Program(const std::vector<std::string>& argv) : child_({.command = argv, .pipes = true}) {}
    ~Program() { child_.wait_or_kill(0); }

    void write(const std::string& text) { osa::launcher::write_all(child_.input().get(), text); }
    void close_stdin() { child_.input() = Descriptor(); }
    void signal(int number) { child_.signal(number); }
    std::string line(int timeout_ms = 5000) {
        std::string text = read_until(child_.output().get(), '\n', timeout_ms);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    std::string all_output(int timeout_ms) { return read_until(child_.output().get(), '\0', timeout_ms); }

    // The exit status, or -1 when the program is still running after the time.
    int wait(int timeout_ms) { return child_.wait_for(timeout_ms).value_or(-1); }

private:
    osa::launcher::Child child_;
};

inline std::string file_text(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// osa-match's run: everything it wrote, and its exit status.
struct MatchRun {
    int status;
    std::string output;
};

inline MatchRun match(std::vector<std::string> args, int timeout_ms = 60'000) {
    args.insert(args.begin(), OSA_MATCH);
    Program driver(args);
    MatchRun run;
    run.output = driver.all_output(timeout_ms);
    run.status = driver.wait(10'000);
    return run;
}

// The stand-in engine's command line in one of its modes ("first", "random SEED", "script ...").
inline std::string fake(const std::string& mode) { return std::string(FAKE_UCI_ENGINE) + " " + mode; }

}  // namespace osatest
