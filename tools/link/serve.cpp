/*
 * Runs the serving loop. Each turn sends the service's due output through the Wire to the pty
 * master, passes queued GUI lines on, then sleeps in ppoll. It wakes on a watched descriptor or at
 * the earliest service or wire deadline. The poll set is rebuilt on every turn from the master,
 * the optional stdin and child-exit ends, the GUI pipes and the service's wake descriptor. Bytes
 * from the master go to the service with the clock's time.
 */
#include "link/serve.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

namespace osa::link {

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
    std::vector<std::string> lines;
    for (char c : bytes) {
        if (c != '\r' && c != '\n') {
            partial_ += c;
            continue;
        }
        // With CR LF, the LF finds an empty partial and adds nothing: "A\r\nB" yields "A" and
        // keeps "B" until its line ends.
        if (!partial_.empty()) lines.push_back(std::move(partial_));
        partial_.clear();
    }
    return lines;
}

namespace {

using Nanoseconds = std::chrono::nanoseconds;

// Reads what is waiting; false at end of file or on a lasting error.
bool read_some(int fd, std::string& bytes) {
    char buffer[512];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    // A result of 0 is end of file, and any error other than EINTR ends reading too; bytes is
    // replaced, not appended to.
    if (n <= 0) return false;
    bytes.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

bool readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) > 0;
}

class ServingLoop {
public:
    ServingLoop(int master_fd, LineService& service, Wire& wire, const Clock& clock, ServeEnds ends, GuiPipes gui)
        : master_(master_fd), service_(service), wire_(wire), clock_(clock), ends_(ends),
          gui_(std::move(gui)) {
        // Non-blocking, so a full pipe to the program returns EAGAIN or a short count instead of
        // stalling the loop.
        if (gui_.to_program.get() >= 0) fcntl(gui_.to_program.get(), F_SETFL, O_NONBLOCK);
    }

    void run() {
        // Output is sent before the first wait, so output due at start does not wait for a
        // command; over is checked against the clock after each turn.
        do {
            send_due_output();
            pending_gui_ += service_.gui_input();
            close_finished_gui_input();
        } while (!service_.over(clock_()) && wait_and_handle());
    }

private:
    // One wait in poll and what it found; false when serving ends.
    bool wait_and_handle() {
        std::vector<pollfd> fds{{master_, POLLIN, 0}};
        const auto watch = [&fds](int fd, short events) {
            fds.push_back({fd, events, 0});
            return fds.size() - 1;
        };
        // Index 0 is always the master, so an index of 0 means not watched, and the tests below
        // rely on that.
        const auto stdin_at = ends_.stdin_fd >= 0 ? watch(ends_.stdin_fd, POLLIN) : 0;
        const auto exit_at = ends_.child_exit_fd >= 0 ? watch(ends_.child_exit_fd, POLLIN) : 0;
        const auto to_gui_at = !pending_gui_.empty() ? watch(gui_.to_program.get(), POLLOUT) : 0;
        const auto from_gui_at = gui_.from_program.get() >= 0 ? watch(gui_.from_program.get(), POLLIN) : 0;
        if (service_.wake_fd() >= 0) watch(service_.wake_fd(), POLLIN);  // handled by the next due output
        if (!wait(fds)) return false;
        // The child's exit is checked first; the master is drained before serving ends.
        if (exit_at && fds[exit_at].revents) return finish_after_exit();
        std::string ignored;
        // Bytes on stdin are thrown away; only its end matters.
        if (stdin_at && fds[stdin_at].revents && !read_some(ends_.stdin_fd, ignored)) return false;
        if ((fds[0].revents & POLLIN) && !take_commands()) return false;
        // Checked after the read, so data arriving together with a hang-up is still taken.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        if (to_gui_at && fds[to_gui_at].revents) write_gui_input();
        if (from_gui_at && fds[from_gui_at].revents) copy_gui_output();
        return true;
    }

    bool wait(std::vector<pollfd>& fds) {
        const auto timeout = next_timeout();
        timespec ts{};
        if (timeout) {
            // Example: a 1.5 s timeout gives tv_sec 1 and tv_nsec 500000000.
            ts.tv_sec = static_cast<time_t>(timeout->count() / 1'000'000'000);
            ts.tv_nsec = static_cast<long>(timeout->count() % 1'000'000'000);
        }
        // An interrupted wait counts as a normal turn, and no timeout means waiting without limit.
        return ::ppoll(fds.data(), fds.size(), timeout ? &ts : nullptr, nullptr) >= 0 || errno == EINTR;
    }

    // Until the service's next event or the wire's next byte, whichever comes first.
    std::optional<Nanoseconds> next_timeout() const {
        std::optional<Nanoseconds> timeout;
        if (const auto ms = service_.next_event_in(clock_()))
            timeout = std::chrono::milliseconds(std::clamp<std::int64_t>(*ms, 0, INT_MAX));
        if (const auto due = wire_.next_due()) {
            // A wire byte already overdue gives zero.
            const auto wire_wait = std::max(Nanoseconds(0), *due - std::chrono::steady_clock::now());
            timeout = timeout ? std::min(*timeout, wire_wait) : wire_wait;
        }
        return timeout;
    }

    bool take_commands() {
        std::string bytes;
        if (!read_some(master_, bytes)) return false;
        service_.receive(bytes, clock_());
        return true;
    }

    // The program has ended: what it wrote last still counts, on the line and to the GUI.
    bool finish_after_exit() {
        // Reads only while the master has data right now, so this stops once the line is drained.
        while (readable(master_, 0) && take_commands()) {
        }
        while (gui_.from_program.get() >= 0 && readable(gui_.from_program.get(), 1000)) copy_gui_output();
        return false;
    }

    void send_due_output() {
        const std::string bytes = service_.due_output(clock_());
        if (!bytes.empty()) wire_.queue(bytes, std::chrono::steady_clock::now());
        const std::string due = wire_.take_due(std::chrono::steady_clock::now());
        // The service hears of the sent bytes only when the whole write succeeded.
        if (!due.empty() && launcher::write_all(master_, due)) service_.sent(due.size());
    }

    void write_gui_input() {
        const ssize_t n = ::write(gui_.to_program.get(), pending_gui_.data(), pending_gui_.size());
        // A partial write keeps the rest for the next POLLOUT.
        if (n > 0) pending_gui_.erase(0, static_cast<std::size_t>(n));
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            pending_gui_.clear();  // the program no longer reads its input
            gui_.to_program = launcher::Descriptor();
        }
    }

    void close_finished_gui_input() {
        // Closing gives the program end of file, but only after every pending line has been
        // written and the service has no more.
        if (gui_.to_program.get() >= 0 && pending_gui_.empty() && service_.gui_input_finished())
            gui_.to_program = launcher::Descriptor();
    }

    void copy_gui_output() {
        std::string bytes;
        if (!read_some(gui_.from_program.get(), bytes)) {
            // End of file or an error drops the pipe, so later poll sets leave it out.
            gui_.from_program = launcher::Descriptor();
            return;
        }
        launcher::write_all(STDOUT_FILENO, bytes);
        service_.gui_output(bytes, clock_());
    }

    int master_;
    LineService& service_;
    Wire& wire_;
    const Clock& clock_;
    ServeEnds ends_;
    GuiPipes gui_;
    std::string pending_gui_;
};

}  // namespace

void serve(int master_fd, LineService& service, Wire& wire, const Clock& clock, ServeEnds ends, GuiPipes gui) {
    // The loop borrows service, wire and clock, so they must outlive the call; the GUI pipes are
    // closed when it returns.
    ServingLoop(master_fd, service, wire, clock, ends, std::move(gui)).run();
}

}  // namespace osa::link
