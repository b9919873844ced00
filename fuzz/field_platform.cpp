// The platform layer in the fuzzers' world: the fake clock moves only when the program waits, and
// then straight to the next thing that can happen; a wait on nothing at all is a program that
// would wait for ever.
#include "field_world.h"

#include "end_requested.h"
#include "platform.h"
#include "reconnection.h"
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace field {
namespace {

constexpr long wait_limit = 200000;       // far beyond any run the fuzzer builds

}  // namespace

World& world() {
    static World instance;
    return instance;
}

// What the GUI and the board saw, for the one who reads the fuzzer's finding.
void broken(std::string_view invariant) {
    const World& w = world();
    std::string board;
    for (const std::string& command : w.written) board += command + " | ";
    std::fprintf(stderr, "invariant broken at %lld ms: %.*s\nGUI wrote: %s\nGUI heard: %s\nboard got: %s\n",
                 static_cast<long long>(w.now), static_cast<int>(invariant.size()), invariant.data(),
                 osa::escape_bytes(w.gui_sent).c_str(), osa::escape_bytes(w.gui_output).c_str(), board.c_str());
    std::abort();
}

std::uint8_t World::choose() {
    if (choices.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(choices.front());
    choices.remove_prefix(1);
    return byte;
}

// Mostly at once, sometimes slow; in a harsh world now and then later than the silence limit, or,
// where the program may give the board up for silent, never.
std::optional<std::int64_t> World::reply_delay() {
    static constexpr std::int64_t delays[] = {0, 0, 0, 1, 10, 200, 900, 1500};
    const std::uint8_t choice = choose();
    if (!harsh.late_replies || (choice & 0x38) != 0x38) return delays[choice % 8];
    board_failed = true;
    if (reconnects && (choice & 0x40)) return std::nullopt;
    return 3000;
}

void World::begin_turn_if_idle() {
    if (!scheduled.empty()) return;
    if (turns_left == 0) {
        // The GUI's last line may be unfinished when its input ends: no command.
        if (!input_ends_at && harsh.ends_while_busy) scheduled.push_back({now, "isrea"});
        if (!input_ends_at) input_ends_at = now;
        return;
    }
    --turns_left;
    for (const Timed& piece : make_turn(*this, true)) scheduled.push_back({now + piece.at, piece.bytes});
}

// A board that is on and idle may send a line and its prompt of its own accord (a key pressed on
// it); the program throws such bytes away before its next command.
void World::speak_unasked() {
    if (!harsh.unasked_output || !board_output.empty() || alive_generation == 0 || silent() || (choose() & 3) != 0) return;
    board_output.push_back({now, "Unasked\r\n>" + std::string(1, etb)});
}

void World::begin_turn_now() {
    if (!scheduled.empty() || input_ends_at) return;
    if (turns_left == 0 && harsh.ends_while_busy && !quits) input_ends_at = now;
    if (turns_left <= (quits && !harsh.ends_while_busy ? 1 : 0)) return;
    --turns_left;
    for (const Timed& piece : make_turn(*this, false)) scheduled.push_back({now + piece.at, piece.bytes});
}

bool World::gui_due() const {
    if (!scheduled.empty()) return scheduled.front().at <= now;
    return input_ends_at && *input_ends_at <= now;
}

// One read takes every piece that has arrived, as a pipe gives them.
std::string World::take_gui_bytes() {
    std::string bytes;
    while (!scheduled.empty() && scheduled.front().at <= now) {
        bytes += scheduled.front().bytes;
        scheduled.pop_front();
    }
    for (char c : bytes) {
        gui_sent.push_back(c);
        if (c != '\n') continue;
        line_read_at.push_back(program_now());
        if (!output_at_end_of_gui && gui_sent.ends_with("quit\n")) output_at_end_of_gui = gui_output.size();
    }
    return bytes;
}

// The human waits for a line that works again before moving. A board switched off while the
// program waits for the human's move keeps the position, and the human moves once it is back; one
// switched off before its prompt to "ANALYSIS" was out asks nobody.
void World::begin_due_losses() {
    while (losses_begun < losses.size() && losses[losses_begun].at <= now) {
        Loss& loss = losses[losses_begun];
        loss.gui_blocked_before = gui_blocked_ms;
        const bool thinking = board.human && !board.human->made;
        const bool asked = loss.silent && board_output.empty();
        if (thinking && asked) board.human->at = std::max(board.human->at, loss.back_at());
        if (thinking && !asked) board.human.reset();
        if (!loss.silent) alive_generation = 0;
        board_failed = true;
        board_output.clear();
        ++losses_begun;
    }
}

std::optional<std::int64_t> World::next_loss_at() const {
    if (losses_begun == losses.size()) return std::nullopt;
    return losses[losses_begun].at;
}

bool World::away() const {
    if (losses_begun == 0) return false;
    const Loss& last = losses[losses_begun - 1];
    return !last.silent && now < last.back_at();
}

bool World::silent() const {
    if (losses_begun == 0) return false;
    const Loss& last = losses[losses_begun - 1];
    return last.silent && now < last.back_at();
}

bool World::line_holds() const {
    if (alive_generation != generation) return false;
    if (losses_begun == 0) return true;
    const Loss& last = losses[losses_begun - 1];
    return !last.silent || !last.noticed || (last.greeted_at && !silent());
}

// Only the last loss counts: one that begins before the greeting is due takes the board away again.
void World::check_silent_board_greeted() const {
    if (losses_begun == 0) return;
    const Loss& last = losses[losses_begun - 1];
    const std::int64_t due = last.back_at() - last.gui_blocked_before + osa::board_silence_limit.count() + 1000;
    if (!last.silent || !last.noticed) return;
    if (last.greeted_at ? *last.greeted_at > due : program_now() > due) broken("a board back from silence was not greeted in time");
}

bool World::board_due() const { return !board_output.empty() && board_output.front().at <= now; }

std::string World::take_board_bytes(std::size_t count) {
    std::string bytes;
    while (bytes.size() < count && board_due()) {
        std::string& front = board_output.front().bytes;
        const std::size_t piece = std::min(count - bytes.size(), front.size());
        bytes += front.substr(0, piece);
        front.erase(0, piece);
        if (front.empty()) board_output.pop_front();
    }
    return bytes;
}

}  // namespace field

namespace osa {

using field::world;

void prepare_standard_streams() {}
void catch_ending_signals() {}

WaitClock::time_point wait_clock_now() { return WaitClock::time_point(std::chrono::milliseconds(world().now)); }

Woken wait_for(PortHandle port, bool console, std::optional<WaitClock::time_point> deadline) {
    field::World& w = world();
    const auto deadline_ms =
        deadline ? std::optional(std::chrono::ceil<std::chrono::milliseconds>(deadline->time_since_epoch()).count())
                 : std::nullopt;
    const bool serial = port >= 0;
    for (;;) {
        if (++w.waits > field::wait_limit) field::broken("the program never settles");
        w.begin_due_losses();
        w.check_silent_board_greeted();
        w.board_acts();
        if (w.signal_at && *w.signal_at <= w.now) {
            w.signalled = true;
            throw EndRequested("ended from outside");
        }
        if (serial && (port != w.alive_generation || w.board_due())) return Woken::serial_bytes;
        if (console && w.gui_due()) return Woken::console_bytes;
        if (deadline_ms && *deadline_ms <= w.now) return Woken::deadline;
        if (console && !serial && !deadline) w.speak_unasked();
        if (console && !serial && !deadline) w.begin_turn_if_idle();
        if (console && w.gui_due()) continue;
        if ((serial || deadline) && w.on_blocking_board_wait) w.on_blocking_board_wait(w);
        std::optional<std::int64_t> next = deadline_ms;
        const auto consider = [&next](std::optional<std::int64_t> at) {
            if (at && (!next || *at < *next)) next = at;
        };
        if (serial && !w.board_output.empty()) consider(w.board_output.front().at);
        if (serial) consider(w.next_board_event());
        if (serial) consider(w.next_loss_at());
        if (console && !w.scheduled.empty()) consider(w.scheduled.front().at);
        if (console && w.scheduled.empty()) consider(w.input_ends_at);
        consider(w.signal_at);
        if (!next) field::broken("the program waits for ever");
        w.now = std::max(w.now, *next);
    }
}

bool read_standard_input(std::string& into) {
    (void)wait_for(-1, true, std::nullopt);
    field::World& w = world();
    if (w.scheduled.empty() && w.input_ends_at && *w.input_ends_at <= w.now) {
        if (!w.input_ended && !w.output_at_end_of_gui) w.output_at_end_of_gui = w.gui_output.size();
        w.input_ended = true;
        return false;
    }
    into += w.take_gui_bytes();
    return true;
}

// A GUI that is slow to read holds each write for a while, and the world goes on meanwhile.
void write_standard_output(std::string_view bytes) {
    field::World& w = world();
    if (w.harsh.slow_gui) {
        w.now += 30;
        w.gui_blocked_ms += 30;
    }
    w.gui_output += bytes;
    w.output_partial += bytes;
    for (auto end = w.output_partial.find("\r\n"); end != std::string::npos; end = w.output_partial.find("\r\n")) {
        const std::string line = w.output_partial.substr(0, end);
        w.output_partial.erase(0, end + 2);
        if (w.on_output_line) w.on_output_line(w, line);
    }
}

std::string program_folder(const char*) { return {}; }
std::string device_for_port(unsigned long) { return "field"; }

OpenResult open_port(const std::string&, const SerialSettings&, PortHandle& port) {
    field::World& w = world();
    w.begin_due_losses();
    if (w.away()) return {open_no_device, 2, "the board is away"};
    if (w.alive_generation == 0 && w.losses_begun > 0 && !w.losses[w.losses_begun - 1].keeps_game) w.board = {};
    port = w.alive_generation = ++w.generation;
    w.opened_at = w.now;
    ++w.handles_open;
    if (w.handles_open > 1) field::broken("two handles of the line open at once");
    return {};
}

// What the board sent and nobody read goes with the device.
void close_port(PortHandle) {
    --world().handles_open;
    world().board_output.clear();
}

// A board switched off takes nothing; one that lost its game meanwhile gets it back in the restore
// that its silence brings about.
void write_port(PortHandle port, std::string_view bytes) {
    field::World& w = world();
    w.begin_due_losses();
    std::string text(bytes);
    for (auto end = text.find("\r\n"); end != std::string::npos; text.erase(0, end + 2), end = text.find("\r\n")) {
        const std::string command = text.substr(0, end);
        w.written.push_back(command);
        if (port < 0 || port != w.alive_generation) continue;
        if (w.silent()) {
            // A program that writes has stopped waiting for the human, who moves on a board that
            // is back only when asked again.
            if (w.board.human && !w.board.human->made) w.board.human.reset();
            field::Loss& loss = w.losses[w.losses_begun - 1];
            loss.noticed = true;
            w.board_reset_due = !loss.keeps_game;
            continue;
        }
        if (std::exchange(w.board_reset_due, false)) w.board = {};
        if (w.losses_begun > 0 && (command == "ENGLISH" || command == "OPEN")) {
            field::Loss& last = w.losses[w.losses_begun - 1];
            if (last.silent && !last.greeted_at) last.greeted_at = w.program_now();
        }
        w.board_takes(command);
    }
}

PortRead read_port(PortHandle port, std::size_t count, const std::function<void()>& await_bytes) {
    field::World& w = world();
    for (;;) {
        w.begin_due_losses();
        w.board_acts();
        if (w.signal_at && *w.signal_at <= w.now) {
            w.signalled = true;
            throw EndRequested("ended from outside");
        }
        if (port < 0) return {{}, "the serial line to the board is closed"};
        if (port != w.alive_generation) return {{}, "the board went away"};
        if (w.board_due()) return {w.take_board_bytes(count), {}};
        await_bytes();
    }
}

std::int64_t port_pending_count(PortHandle port) {
    field::World& w = world();
    w.board_acts();
    std::int64_t waiting = 0;
    for (const auto& piece : w.board_output)
        if (piece.at <= w.now && port == w.alive_generation) waiting += static_cast<std::int64_t>(piece.bytes.size());
    return waiting;
}

}  // namespace osa
