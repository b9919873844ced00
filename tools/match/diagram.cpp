/*
 * Builds a text board: ranks eight down to one, each prefixed by its digit, then a file-letter
 * footer.
 */
#include "match/diagram.h"

namespace osa::match {

using namespace osa::chess;

std::string board_diagram(const Placement& placement) {
    std::string text;
    for (int rank = 7; rank >= 0; --rank) text += static_cast<char>('1' + rank) + drawn_rank(placement, rank) + '\n';
    return text + "  a b c d e f g h\n";
}

}  // namespace osa::match
