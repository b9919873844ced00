/*
 * Starts the programs under test and plays both sides of their conversation: the serial board on a
 * pseudo-terminal and the GUI on the program's pipes. ScriptedBoard opens a pty, keeps its slave
 * end open in raw mode, and can show it behind a link that keeps its path across unplug and
 * plug_in; it reads CR LF commands from the master and writes replies to it. RunningProgram starts
 * the executable with only the given environment, either directly or through the launcher named by
 * OSA_LAUNCHER, and reads its output line by line. Both classes collect bytes in received_ and
 * refill it through read_available against a deadline, so a missing answer becomes a "<timeout>"
 * or "<eof>" text that a test can compare. start_on_board and start_greeted join the two, and
 * cpu_time and command_line read a process's entries under /proc.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace osatest {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for bytes on fd and appends them; false on timeout, end of file or a read error.
bool read_available(int fd, std::string& into, std::chrono::milliseconds timeout, bool& ended) {
    // A zero timeout polls without waiting; ready is 0 on timeout and negative on a poll error,
    // and neither case sets ended.
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) return false;
    char buffer[65536];
    // One call takes at most 64 KiB; anything beyond that waits for the next call. A return of 0
    // (the writer closed) and -1 (an error) both mark the stream as ended.
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) {
        ended = true;
        return false;
    }
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// Clamped at zero because a negative poll timeout would block with no limit once the deadline has
// passed.
std::chrono::milliseconds left_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

std::string environment_value(const char* key) {
    const char* value = std::getenv(key);
    // An unset variable reads as empty; for OSA_LAUNCHER that means programs run without a
    // launcher.
    return value != nullptr ? value : "";
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    // Splits on any whitespace: "  wine  " gives {"wine"}, and empty text gives no words at all.
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// The launcher named by the environment (see harness.h); no command words: programs run directly.
struct Launcher {
    std::vector<std::string> command;
    std::string exe_dir;
    std::string com_links;
};

// A function-local static, so the three variables are read once, on the first call; changes to the
// environment after that are not seen.
const Launcher& launcher() {
    static const Launcher settings{words_of(environment_value("OSA_LAUNCHER")), environment_value("OSA_EXE_DIR"),
                                   environment_value("OSA_COM_LINKS")};
    return settings;
}

// Link comN follows the program's OSA_COMn; a port that the environment leaves out reaches no
// device, so that a test never talks to a real serial port.
void point_port_links(const std::map<std::string, std::string>& environment) {
    // With no link directory configured there is nothing to repoint.
    if (launcher().com_links.empty()) return;
    std::vector<std::filesystem::path> links;
    for (const auto& entry : std::filesystem::directory_iterator(launcher().com_links)) {
        const std::string name = entry.path().filename().string();
        // Only entries whose names start with "com" and contain no dot are taken as port links.
        if (name.starts_with("com") && name.find('.') == std::string::npos) links.push_back(entry.path());
    }
    for (const auto& link : links) {
        // substr(3) keeps the digits after "com", so the link com12 follows OSA_COM12.
        const auto device = environment.find("OSA_COM" + link.filename().string().substr(3));
        osa::link::point_link(link, device != environment.end() ? device->second : "/nonexistent");
    }
}

// The launcher's own needs from the test's environment: Wine's settings, HOME and PATH.
std::map<std::string, std::string> with_launcher_environment(std::map<std::string, std::string> environment) {
    // emplace never replaces a key that is already present, so the test's own values win over
    // those taken from this process's environment.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        // Entries without '=' carry no value and are skipped.
        if (equals == std::string_view::npos) continue;
        const std::string key(text.substr(0, equals));
        if (key.starts_with("WINE") || key == "HOME" || key == "PATH")
            environment.emplace(key, std::string(text.substr(equals + 1)));
    }
    return environment;
}

// A program that has died must fail the test that writes to it, not end every test at once; the
// program itself keeps SIGPIPE at its default.
osa::launcher::Launch launch_of(const std::string& path, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment, const std::string& work_dir) {
    // The setting belongs to the whole test process and is made again on each launch. A write to a
    // dead program then returns an error, which send_raw reports as a test failure.
    std::signal(SIGPIPE, SIG_IGN);
    // The path lookup finds a launcher given by its name; a program's own path is absolute.
    std::vector<std::string> words = launcher().command;
    // The command is the launcher's words, then the program path, then the arguments; without a
    // launcher the path comes first.
    words.push_back(path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The links are repointed just before each start, which is why only one program at a time can
    // use them.
    if (under_launcher()) point_port_links(environment);
    return {.command = words,
            .environment = under_launcher() ? with_launcher_environment(environment) : environment,
            .inherit_environment = false,
            .work_dir = work_dir,
            .pipes = true,
            .default_sigpipe = true};
}

}  // namespace

// True when OSA_LAUNCHER holds at least one word.
bool under_launcher() { return !launcher().command.empty(); }

std::string executable(const std::string& name) {
    // For example, the name "Dorvane" becomes exe_dir + "/Dorvane.exe"; without a launcher the
    // build tree's binary is used, with no suffix.
    if (under_launcher()) return launcher().exe_dir + "/" + name + ".exe";
    return std::string(OSA_BUILD_DIR) + "/" + name;
}

void WorkDir::write_file(const std::string& name, std::string_view content) const {
    // Opening the ofstream truncates any existing file of that name, and binary mode writes the
    // content byte for byte.
    std::ofstream file(folder_.path() / name, std::ios::binary);
    file << content;
}

ScriptedBoard::ScriptedBoard(Path path) {
    // The program opens device_: the pty's own path, or in link mode the link's path, which stays
    // valid across unplug and plug_in.
    open_pty();
    device_ = pty_path_;
    if (path == Path::pty) return;
    link_.emplace("osa-board");
    device_ = link_->path();
    link_->point_to(pty_path_);
}

void ScriptedBoard::open_pty() {
    // O_CLOEXEC keeps the master out of launched programs, so closing it here really does hang up
    // the line. O_NOCTTY stops the pty from becoming the test's controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    // The path is copied into a string at once, because ptsname returns a buffer that later calls
    // can overwrite.
    pty_path_ = ::ptsname(master_);
    // Holding the slave open keeps the master readable before the program opens its end; raw mode
    // so that nothing is echoed before the program has configured the line.
    slave_ = ::open(pty_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
}

ScriptedBoard::~ScriptedBoard() {
    // -1 marks an end already closed by hang_up or unplug, so neither end is closed twice.
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

void ScriptedBoard::unplug() {
    // Only for a board built with Path::link, because link_ is dereferenced without a check.
    // Clearing received_ drops unread commands, so the next command after plug_in comes from the
    // new pty.
    hang_up();
    ::close(slave_);
    slave_ = -1;
    received_.clear();
    link_->remove();
}

void ScriptedBoard::plug_in() {
    // The fresh pty can have a different path; repointing the link lets the program reopen the
    // same device_.
    open_pty();
    link_->point_to(pty_path_);
}

bool ScriptedBoard::fill(std::chrono::milliseconds timeout) {
    bool ended = false;
    // After hang_up this returns false without polling. A read error or end of file on the master
    // only counts as no data, because ended is not kept.
    return master_ >= 0 && read_available(master_, received_, timeout, ended);
}

std::string ScriptedBoard::next_command(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // With "OPEN\r\nNEW" buffered, the call returns "OPEN" and leaves "NEW" for the next call.
        const auto end = received_.find("\r\n");
        if (end != std::string::npos) {
            std::string command = received_.substr(0, end);
            received_.erase(0, end + 2);
            return command;
        }
        // A failed fill before the deadline just loops again. Once the master is closed fill fails
        // at once, so the loop keeps going until the deadline and then returns "<timeout>".
        if (!fill(left_until(deadline)) && Clock::now() >= deadline) return "<timeout>";
    }
}

// Commands already buffered but not yet taken count as not silent, without any wait.
bool ScriptedBoard::stays_silent(std::chrono::milliseconds time) { return received_.empty() && !fill(time); }

void ScriptedBoard::send(std::string_view bytes) {
    // A single write with no retry; a partial write is reported as a failure.
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        ADD_FAILURE() << "short write to the pty";
}

void ScriptedBoard::expect(std::string_view command, std::string_view reply) {
    // The reply is sent even when the command does not match, so the program is not left waiting
    // after a failed check.
    EXPECT_EQ(next_command(), command);
    send(reply);
}

void ScriptedBoard::send_unasked(std::string_view bytes) {
    send(bytes);
    const auto deadline = Clock::now() + 2s;
    int waiting = 0;
    // FIONREAD on the slave counts the bytes that are waiting for the program to read, checked
    // every millisecond for up to 2 s. If the ioctl itself fails, the loop stops without reporting
    // a failure.
    while (::ioctl(slave_, FIONREAD, &waiting) == 0 && waiting < static_cast<int>(bytes.size())) {
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "the unasked bytes did not reach the program's end of the line";
            return;
        }
        ::usleep(1000);
    }
}

unsigned ScriptedBoard::line_speed() const {
    // Both ends of the slave share one set of terminal settings: the program's.
    termios settings{};
    // After unplug slave_ is -1, so tcgetattr fails and the result is 0.
    if (::tcgetattr(slave_, &settings) != 0) return 0;
    const std::pair<speed_t, unsigned> speeds[] = {{B300, 300},     {B1200, 1200},   {B2400, 2400},
                                                   {B4800, 4800},   {B9600, 9600},   {B19200, 19200},
                                                   {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    // For example, a program that set B9600 gives 9600, while a speed missing from the table, such
    // as B230400, gives 0.
    for (const auto& [constant, bits_per_second] : speeds)
        if (::cfgetospeed(&settings) == constant) return bits_per_second;
    return 0;
}

void ScriptedBoard::hang_up() {
    ::close(master_);
    // From now on fill reads nothing and next_command can only time out.
    master_ = -1;
}

RunningProgram::RunningProgram(const std::string& path, const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment, const std::string& work_dir)
    : child_(launch_of(path, arguments, environment, work_dir)) {}

// Only LF is appended, not CR LF.
void RunningProgram::send_line(std::string_view text) { send_raw(std::string(text) + "\n"); }

void RunningProgram::send_raw(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(child_.input().get(), bytes.data(), bytes.size());
        // When the program has died, write fails with SIGPIPE ignored, and the test records a
        // single failure. A partial write moves the view forward and the loop writes the rest.
        if (put <= 0) {
            ADD_FAILURE() << "the program does not take its input";
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

bool RunningProgram::fill(std::chrono::milliseconds timeout) {
    const int output = child_.output().get();
    // Returns false without reading when the output descriptor is negative or when the output has
    // already ended.
    return output >= 0 && !output_ended_ && read_available(output, received_, timeout, output_ended_);
}

std::string RunningProgram::next_line(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto lf = received_.find('\n');
        if (lf != std::string::npos) {
            // The lf > 0 test keeps the check from reading before the start of the buffer.
            // "bestmove e2e4\r\n" gives "bestmove e2e4", while "abc\n" gives "abc<LF>".
            const bool crlf = lf > 0 && received_[lf - 1] == '\r';
            std::string line = received_.substr(0, crlf ? lf - 1 : lf);
            received_.erase(0, lf + 1);
            return crlf ? line : line + "<LF>";
        }
        if (!fill(left_until(deadline))) {
            // Any partial line is returned with the mark and the buffer is emptied, so the next
            // call returns a bare "<eof>".
            if (output_ended_) return received_.empty() ? "<eof>" : std::exchange(received_, {}) + "<eof>";
            if (Clock::now() >= deadline) return "<timeout>";
        }
    }
}

std::string RunningProgram::rest_of_output(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!output_ended_ && Clock::now() < deadline) fill(left_until(deadline));
    return std::exchange(received_, {});
}

bool RunningProgram::silent_for(std::chrono::milliseconds time) { return received_.empty() && !fill(time); }

RunningProgram start_on_board(const std::string& name, const ScriptedBoard& board, const WorkDir& dir,
                              const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& extra_environment) {
    std::map<std::string, std::string> environment = extra_environment;
    // Assigned after the extras are copied, so the board's device always replaces any OSA_COM1
    // given in extra_environment.
    environment["OSA_COM1"] = board.device();
    // Sanitizer builds need their options to reach the child too.
    for (const char* key : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "PATH"})
        if (const char* value = std::getenv(key)) environment[key] = value;
    return RunningProgram(executable(name), arguments, environment, dir.path());
}

RunningProgram start_greeted(const std::string& name, ScriptedBoard& board, const WorkDir& dir,
                             const std::string& identification) {
    RunningProgram program = start_on_board(name, board, dir);
    // ENGLISH gets no reply; OPEN is answered with the identification and ETB, and the program
    // reports it as an info string.
    EXPECT_EQ(board.next_command(), "ENGLISH");
    board.expect("OPEN", identification + etb);
    EXPECT_EQ(program.next_line(), "info string " + identification);
    for (int mode_command = 0; mode_command < 2; ++mode_command) {
        (void)board.next_command();
        board.send(std::string(">") + etb);
    }
    return program;
}

std::chrono::microseconds cpu_time(pid_t pid) {
    // The scheduler's own count of time on a processor, in nanoseconds: finer than clock ticks. It
    // is kept per thread, and a launcher's process may run more than one.
    long long nanoseconds = 0;
    std::error_code ignored;
    // If the process has gone, the error code stops the iteration quietly and the result is 0.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        std::ifstream stat(task.path() / "schedstat");
        long long thread_nanoseconds = 0;
        // The first field of schedstat is the thread's time on a processor in nanoseconds; an
        // unreadable file adds 0. Two threads at 1500000 and 2500000 ns give 4000 microseconds.
        stat >> thread_nanoseconds;
        nanoseconds += thread_nanoseconds;
    }
    return std::chrono::microseconds(nanoseconds / 1000);
}

std::string command_line(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The arguments in cmdline are separated by NUL bytes, so "prog\0-x\0" becomes "prog -x ".
    std::replace(text.begin(), text.end(), '\0', ' ');
    // Wine pads the command line it rewrites with spaces.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace osatest
