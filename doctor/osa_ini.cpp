#include "osa_ini.h"

#include "settings.h"
#include "text.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace osa::doctor {
namespace {

enum class Key { other, com, baud };

// The programs' own reading of the line decides. A value read from a line never holds a space, so
// a setting that still holds one was set by no line.
Key key_of(std::string_view line) {
    Settings settings;
    settings.port_name = " ";
    settings.baud_text = " ";
    apply_settings_line(settings, {}, line);
    if (settings.port_name != " ") return Key::com;
    if (settings.baud_text != " ") return Key::baud;
    return Key::other;
}

// The line end of appended lines: the text's first one; CR LF, as Windows writes it, for a text
// without one.
std::string line_end_of(std::string_view text) {
    const auto lf = text.find('\n');
    return lf == std::string_view::npos || (lf > 0 && text[lf - 1] == '\r') ? "\r\n" : "\n";
}

// A line's end as the programs split it: the LF, and a CR before it (or a CR that ends the text).
std::size_t line_end_size(std::string_view line) {
    std::size_t size = !line.empty() && line.back() == '\n' ? 1 : 0;
    if (line.size() > size && line[line.size() - size - 1] == '\r') ++size;
    return size;
}

}  // namespace

std::string with_port_lines(std::string_view text, const std::string& port, const std::string& baud) {
    std::string result;
    bool com_seen = false;
    bool baud_seen = false;
    for (std::size_t start = 0; start < text.size();) {
        const auto lf = text.find('\n', start);
        const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        const std::string_view whole = text.substr(start, next - start);
        const std::string_view line = whole.substr(0, whole.size() - line_end_size(whole));
        const Key key = key_of(line);
        com_seen = com_seen || key == Key::com;
        baud_seen = baud_seen || key == Key::baud;
        result += key == Key::com ? "com=" + port : key == Key::baud ? "baud=" + baud : std::string(line);
        result += whole.substr(line.size());
        start = next;
    }
    const std::string end = line_end_of(text);
    if (!result.empty() && result.back() != '\n' && !(com_seen && baud_seen)) result += end;
    if (!com_seen) result += "com=" + port + end;
    if (!baud_seen) result += "baud=" + baud + end;
    return result;
}

std::string write_port_lines(const std::string& path, const std::string& port, const std::string& baud) {
    namespace fs = std::filesystem;
    const fs::path file(path);  // one conversion of the name for every look at the file
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) return path + " does not exist; osa-doctor writes into an osa.ini that is there, it makes none.";
    if (!fs::is_regular_file(status)) return path + " is no file.";
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return path + " is read-only; clear its read-only mark to let osa-doctor write it.";
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) return "cannot read " + path + ".";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << with_port_lines(text.str(), port, baud);
    out.close();
    if (!out) return "cannot write " + path + ".";
    return {};
}

std::vector<std::string> choice_lines(const std::vector<FoundBoard>& boards) {
    std::vector<std::string> lines{"Boards answered on " + std::to_string(boards.size()) +
                                   " ports. Which one shall osa.ini name?"};
    for (std::size_t i = 0; i < boards.size(); ++i)
        lines.push_back("  " + std::to_string(i + 1) + "  " + boards[i].target.device + " at " + boards[i].baud +
                        " baud: " + boards[i].identification);
    lines.push_back("Type its number and Enter (Enter alone writes nothing):");
    return lines;
}

std::optional<std::size_t> chosen_board(std::string_view reply, std::size_t count) {
    const auto number = decimal_number(trimmed(reply), count);
    if (!number || *number == 0) return std::nullopt;
    return static_cast<std::size_t>(*number - 1);
}

}  // namespace osa::doctor
