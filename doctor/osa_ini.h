// The board's port and speed written into an owner's osa.ini, and the choice between several
// boards that answered. The file is the owner's: only its com= and baud= lines change, and every
// other byte stays as it was, CR LF or LF as the file has it.
#pragma once

#include "port_names.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace osa::doctor {

// The text with every com= line set to the port and every baud= line set to the speed, each in
// its place with its own line end, and the lines that the text lacks appended with the line end
// that the text uses (CR LF for a text without one). A line is a key's when the programs read it
// as that key ("COM = com3:" is the com key). Every line of a key gets the new value, so that
// whichever of them the programs take (the last one wins), it is the new one.
std::string with_port_lines(std::string_view text, const std::string& port, const std::string& baud);

// Writes the two lines into the file; empty when done, else why not. A missing file is refused,
// not made: the programs read osa.ini only where the owner keeps it, so a new file at a mistyped
// path would hide the mistake. A file marked read-only is refused even where the user could
// write it (root on Linux): the mark is the owner's word.
std::string write_port_lines(const std::string& path, const std::string& port, const std::string& baud);

struct FoundBoard {
    PortTarget target;
    std::string baud;
    std::string identification;
};

// The boards numbered from 1, for the owner to choose from.
std::vector<std::string> choice_lines(const std::vector<FoundBoard>& boards);

// The board that the owner's reply names by its number; nothing for any other reply.
std::optional<std::size_t> chosen_board(std::string_view reply, std::size_t count);

}  // namespace osa::doctor
