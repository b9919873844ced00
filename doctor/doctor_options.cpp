#include "doctor_options.h"

#include "port_names.h"
#include "text.h"

#include <cstdint>
#include <limits>

namespace osa::doctor {
namespace {

// A whole number of at most nine digits, so that a long run of leading zeros stays refused.
std::optional<std::uint64_t> decimal(const std::string& text, std::uint64_t limit) {
    if (text.size() > 9) return std::nullopt;
    return decimal_number(text, limit);
}

ParsedArguments refused(std::string why) { return {std::nullopt, std::move(why)}; }

// What the words of the command line say, before the port and the speed are looked at.
struct Words {
    bool help = false;
    bool scan = false;
    bool no_check = false;
    std::vector<std::string> positional;  // the port and the speed
    std::string refusal;                  // why the words were refused
};

// The message for an option whose value the line leaves out (an empty file name too).
std::string missing_value(const std::string& option) {
    return option == "--wait" ? "--wait needs a time in milliseconds" : "--write-ini needs the path of an osa.ini";
}

// Stores the value of an option that takes one; why it is refused, or nothing.
std::string take_value(const std::string& option, const std::string& value, Options& options) {
    if (option == "--write-ini") {
        if (value.empty()) return missing_value(option);
        options.ini_file = value;
        return {};
    }
    const auto ms = decimal(value, longest_wait_ms);
    if (!ms || *ms == 0) return "--wait takes milliseconds from 1 to 600000, not \"" + value + "\"";
    options.wait_ms = static_cast<unsigned>(*ms);
    return {};
}

// Reads the words in order, the wait and the file into the options. The first word that decides
// ends the reading, so it is the one named: "--help" or "-h", a bad value, or a word that starts
// with "-" and is no option ("--wait=500", "-hx" and "--" too: a value is always the next word).
Words read_words(const std::vector<std::string>& arguments, Options& options) {
    Words words;
    for (auto word = arguments.begin(); word != arguments.end(); ++word) {
        if (*word == "--help" || *word == "-h") return {true, false, false, {}, ""};
        if (*word == "--scan" || *word == "--no-check") {
            (*word == "--scan" ? words.scan : words.no_check) = true;
        } else if (*word == "--wait" || *word == "--write-ini") {
            const std::string& option = *word;
            words.refusal = ++word == arguments.end() ? missing_value(option) : take_value(option, *word, options);
            if (!words.refusal.empty()) return words;
        } else if (word->size() > 1 && word->front() == '-') {
            return {false, false, false, {}, "unknown option " + *word};
        } else {
            words.positional.push_back(*word);
        }
    }
    return words;
}

}  // namespace

ParsedArguments parse_arguments(const std::vector<std::string>& arguments) {
    Options options;
    const Words words = read_words(arguments, options);
    if (words.help) {
        options.mode = Mode::help;
        return {options, {}};
    }
    if (!words.refusal.empty()) return refused(words.refusal);
    const std::vector<std::string>& positional = words.positional;
    const bool scan = words.scan;
    if (positional.size() > 2) return refused("too many arguments: one port and one speed at most");
    if (positional.size() == 2) {
        if (scan) return refused("--scan tries both speeds itself: leave out the speed");
        const auto speed = decimal(positional[1], std::numeric_limits<unsigned>::max());
        if (!speed || *speed == 0) return refused("the speed is a number of baud such as 1200 or 9600, not \"" + positional[1] + "\"");
        options.baud = positional[1];
    }
    if (!positional.empty()) {
        if (positional[0].empty()) return refused("the port name is empty");
        options.port = positional[0];
    }
    options.mode = scan ? Mode::scan : positional.empty() ? Mode::list : Mode::check;
    if (words.no_check) {
        if (options.ini_file.empty()) return refused("--no-check goes with --write-ini FILE");
        if (scan) return refused("--no-check writes the port named, it tries none: leave out --scan");
        if (!port_of_argument(options.port)) return refused("--no-check needs the port as COMn: (and the speed, 1200 by default)");
        options.mode = Mode::write;
    }
    if (!options.ini_file.empty() && options.mode == Mode::list)
        return refused("--write-ini needs --scan or a port: it writes the port of the board that answers");
    return {options, {}};
}

unsigned reply_wait_ms(const Options& options) {
    if (options.wait_ms) return *options.wait_ms;
    return options.mode == Mode::scan ? scan_wait_ms : check_wait_ms;
}

std::vector<std::string> usage_text() {
    return {
        "osa-doctor: finds the serial port of an OSA chess board and checks that the board answers",
        "",
        "Usage: osa-doctor                      lists the serial ports found",
        "       osa-doctor PORT [BAUD]          checks the board on one port (BAUD 1200 by default)",
        "       osa-doctor --scan [PORT]        tries 1200 and 9600 baud on every listed port (or on PORT)",
        "       osa-doctor --help               this text",
        "",
        "PORT is a device path (/dev/ttyUSB0, /dev/serial/by-id/...) or a port name COMn: (or COMn)",
        "as Quillrand and Dorvane take it. --wait MS sets how long to wait for the board's reply",
        "(3000 ms for a check, 1500 ms per try for --scan).",
        "",
        "--write-ini FILE, with --scan or a PORT, writes the com= and baud= lines of the board that",
        "answered into the osa.ini FILE (when several answer, it asks which); every other line of the",
        "file stays as it was. A missing or read-only FILE is refused. With --no-check and a port",
        "COMn: [BAUD] it writes them without trying the board.",
        "Exit status: 0 a board answered (or --no-check wrote), 1 no board answered, 2 bad arguments,",
        "3 osa.ini was not written.",
    };
}

}  // namespace osa::doctor
