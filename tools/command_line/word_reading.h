// The tools' command lines, read as they have always been read. Each tool declares its options on
// an App with add_option_function, add_option and add_flag; a callback refuses a bad value by
// throwing CLI::ValidationError with the tool's own message. read_words then keeps the old rules:
//   - each option acts as it is read, so the first bad word is the one named;
//   - an option and its value are words of their own: "--think=500" is an unknown option;
//   - a callback that throws CLI::CallForHelp ends the reading; CLI11's own "-h" is taken away, so
//     "-h" is left over for the tool and "-hx" is an unknown option, not "-h" and "-x";
//   - the words that are no option, "--" and all words after it, are left over in order.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace osa::command_line {

using Message = std::function<std::string(const std::string& word)>;

struct Reading {
    bool help = false;                   // an option asked for the help text
    std::string refusal;                 // the message for the first bad word, or nothing
    std::vector<std::string> left_over;  // stood before the word refused, so the tool looks at them first
};

// CLI11's App without its own "-h, --help": each tool declares its own "--help". The words that are
// no option are left over for the tool.
struct App : CLI::App {
    App() {
        set_help_flag();
        allow_extras();
    }
};

namespace detail {

// Where the first option joined to its value by "=" stands, if one does: CLI11 would split it, the
// tools refuse it. The value of an option is skipped, whatever it looks like, as CLI11 skips it.
inline std::size_t first_joined_option(const CLI::App& app, const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size() && words[i] != "--"; ++i) {
        if (const CLI::Option* option = app.get_option_no_throw(words[i])) {
            if (option->get_items_expected_max() > 0) ++i;
            continue;
        }
        const auto equals = words[i].find('=');
        if (words[i].starts_with("--") && equals != std::string::npos &&
            app.get_option_no_throw(words[i].substr(0, equals)) != nullptr)
            return i;
    }
    return words.size();
}

}  // namespace detail

// Reads the words with the options declared on app. unknown gives the message for a word that is
// no option, missing_value the one for an option whose value the line leaves out.
inline Reading read_words(App& app, const std::vector<std::string>& words, const Message& unknown,
                          const Message& missing_value) {
    for (CLI::Option* option : app.get_options()) option->trigger_on_parse();
    const std::size_t joined = detail::first_joined_option(app, words);
    std::vector<std::string> unread(words.rend() - static_cast<std::ptrdiff_t>(joined), words.rend());
    Reading reading;
    try {
        app.parse(unread);  // CLI11 takes the words from the back
        if (joined < words.size()) reading.refusal = unknown(words[joined]);
    } catch (const CLI::CallForHelp&) {
        reading.help = true;
    } catch (const CLI::ValidationError& e) {
        reading.refusal = e.what();
    } catch (const CLI::ArgumentMismatch&) {  // the line ends without the value
        reading.refusal = missing_value(words[joined - 1]);
    }
    reading.left_over = app.remaining();
    return reading;
}

}  // namespace osa::command_line
