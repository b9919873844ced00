/*
 * Bytes from standard input collect in pending_, and complete_line cuts one line at a time off its
 * front, so read_line, lines_now and lines_held share that buffer along with the kept_ queue.
 * read_line serves kept lines first, then reads until a line ends or the input ends. Once ended_
 * is set no read is made again, and each later call returns an empty end_of_input line. Output
 * reaches the GUI before the trace records it.
 */
#include "console.h"

#include "platform.h"
#include "run_trace.h"
#include "text.h"

#include <algorithm>
#include <utility>

namespace osa {

void open_console_input() { prepare_standard_streams(); }

std::optional<ConsoleLine> ConsoleInput::complete_line() {
    // The search starts at searched_, so bytes already scanned without an LF are not scanned again
    // after the next read; ten bytes with no LF set searched_ to 10.
    const auto lf = pending_.find('\n', searched_);
    if (lf == std::string::npos) {
        searched_ = pending_.size();
        return std::nullopt;
    }
    std::size_t end = lf;
    if (end > 0 && pending_[end - 1] == '\r') --end;
    ConsoleLine line{pending_.substr(0, end), ReadStatus::done, read_at_};
    trace_bytes(TraceTag::from_gui, std::string_view(pending_).substr(0, lf + 1));
    pending_.erase(0, lf + 1);
    searched_ = 0;
    return line;
}

ConsoleLine ConsoleInput::last_line() {
    ended_ = true;
    searched_ = 0;
    if (!pending_.empty()) trace_bytes(TraceTag::from_gui, pending_);
    // A last line may end with a lone CR, which ends a line as LF does.
    if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
    return {std::exchange(pending_, {}), ReadStatus::end_of_input, wait_clock_now()};
}

ConsoleLine ConsoleInput::read_line() {
    if (!kept_.empty()) {
        ConsoleLine line = std::move(kept_.front());
        kept_.pop_front();
        return line;
    }
    for (;;) {
        if (auto line = complete_line()) return std::move(*line);
        if (ended_ || !read_more()) return last_line();
    }
}

std::vector<ConsoleLine> ConsoleInput::lines_now() {
    // The read comes before lines_held, so the lines this read completes are included; the
    // unfinished last line follows only when the input has ended.
    const bool more = !ended_ && read_more();
    std::vector<ConsoleLine> lines = lines_held();
    if (!more) lines.push_back(last_line());
    return lines;
}

bool ConsoleInput::read_more() {
    const bool more = read_standard_input(pending_);
    read_at_ = wait_clock_now();
    return more;
}

std::vector<ConsoleLine> ConsoleInput::lines_held() {
    std::vector<ConsoleLine> lines;
    while (auto line = complete_line()) lines.push_back(std::move(*line));
    return lines;
}

bool ConsoleInput::take_kept(std::string_view command, std::string_view before) {
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const ConsoleLine& line) {
        const std::string text = trim_spaces(line.text);
        return text == command || starts_with(text, before);
    });
    // The search stops at the first line that either is the command or begins with before; when a
    // before line comes first, the answer is false.
    if (found == kept_.end() || trim_spaces(found->text) != command) return false;
    kept_.erase(found);
    return true;
}

bool ConsoleInput::keeps(std::string_view word) const {
    return std::any_of(kept_.begin(), kept_.end(),
                       [&](const ConsoleLine& line) { return starts_with(trim_spaces(line.text), word); });
}

bool asks_to_quit(const ConsoleLine& input, std::string_view command) {
    return command == "quit" || (input.status == ReadStatus::end_of_input && command.empty());
}

// The GUI gets its bytes before the trace does.
void write_console(std::string_view text) {
    write_standard_output(text);
    trace_bytes(TraceTag::to_gui, text);
}

void write_console_line(std::string_view text) { write_console(with_crlf(text)); }

}  // namespace osa
