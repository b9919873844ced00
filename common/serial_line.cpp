/*
 * Wraps the platform port in a line that opens from an open string, writes, reads and waits. Every
 * wait, whether for a read, await_bytes or pause, runs through wait_once. An alarm earlier than
 * the deadline fires there once and the wait goes on. Console bytes that arrive meanwhile go to
 * the reader, and the wait continues.
 */
#include "serial_line.h"

#include "run_trace.h"
#include "text.h"

#include <string>
#include <utility>

namespace osa {

OpenResult SerialLine::open(std::string_view open_string) {
    close();
    const auto settings = parse_serial_open_string(open_string);
    // A string that fails to parse opens nothing: the close above has already left handle_ at
    // no_port.
    if (!settings) return {open_bad_settings, 0, "the open string breaks its grammar"};
    return open_device(device_for_port(settings->port), *settings);
}

OpenResult SerialLine::open_device(const std::string& device, const SerialSettings& settings) {
    close();
    return open_port(device, settings, handle_);
}

void SerialLine::close() {
    // handle_ is reset before the port is closed, so a second close, or the destructor after
    // close, does nothing.
    if (handle_ != no_port) close_port(std::exchange(handle_, no_port));
}

void SerialLine::write(std::string_view bytes) { write_port(handle_, bytes); }

// The board reads a command up to CR LF. Text and line end go out in one request, so that the
// board never sees a command without its end while the program does something else.
void SerialLine::write_line(std::string_view text) {
    const std::string line = with_crlf(text);
    write(line);
    trace_bytes(TraceTag::to_board, line);
}

std::string SerialLine::read(std::size_t count) {
    PortRead got = read_port(handle_, count, [this] { await_read(); });
    // A non-empty loss text from the platform read ends the read with SerialLineLost instead of
    // returning empty bytes.
    if (!got.loss.empty()) throw SerialLineLost(got.loss);
    return std::move(got.bytes);
}

std::int64_t SerialLine::pending_count() { return port_pending_count(handle_); }

void SerialLine::serve_held_console_lines() {
    if (console_reader_) console_reader_(ConsoleBytes::held);
}

void SerialLine::set_alarm(WaitClock::time_point at, std::function<void()> action) {
    alarm_at_ = at;
    alarm_ = std::move(action);
}

std::optional<Woken> SerialLine::wait_once(PortHandle port, std::optional<WaitClock::time_point> deadline) {
    // A tie goes to the deadline: with alarm_at_ equal to it, the alarm stays set and does not
    // fire.
    const bool alarm_first = alarm_ && (!deadline || alarm_at_ < *deadline);
    const Woken woken = wait_for(port, static_cast<bool>(console_reader_), alarm_first ? alarm_at_ : deadline);
    if (woken != Woken::deadline || !alarm_first) return woken;
    // Cleared first: the action may set the next alarm.
    std::exchange(alarm_, nullptr)();
    return std::nullopt;
}

bool SerialLine::await_bytes(std::optional<WaitClock::time_point> deadline) {
    serve_held_console_lines();
    for (;;) {
        const auto woken = wait_once(handle_, deadline);
        if (woken == Woken::console_bytes) console_reader_(ConsoleBytes::arrived);
        if (woken == Woken::serial_bytes) return true;
        if (woken == Woken::deadline) return false;
    }
}

void SerialLine::await_read() {
    if (!silence_limit_) {
        await_bytes();
        return;
    }
    // With a 2000 ms limit the deadline is now plus 2000 ms; an alarm that fires before it returns
    // nothing, and the loop waits on toward the same deadline.
    if (!await_bytes(wait_clock_now() + *silence_limit_))
        throw SerialLineLost("the board sent nothing for " + std::to_string(silence_limit_->count()) + " ms");
}

void SerialLine::pause(unsigned milliseconds, const std::function<bool()>& done) {
    serve_held_console_lines();
    const auto deadline = wait_clock_now() + std::chrono::milliseconds(milliseconds);
    // done is asked before every wait, the first included, so a pause can end without waiting;
    // waiting on no_port means the board's bytes never end it.
    while (!(done && done())) {
        const auto woken = wait_once(no_port, deadline);
        if (woken == Woken::deadline) return;
        if (woken == Woken::console_bytes) console_reader_(ConsoleBytes::arrived);
    }
}

}  // namespace osa
