/*
 * Builds SAN for a legal move: pawn moves and piece moves take separate paths, castling is told by
 * the direction of the king's move, and the check sign comes from the position after the move,
 * played on a copy.
 */
#include "match/san.h"

namespace osa::match {

using namespace osa::chess;

namespace {

// The part of the from-square that tells this move apart from the same piece kind's other
// moves to the same square: nothing, the file, the rank, or the whole square.
std::string disambiguation(const Position& before, const Move& move) {
    bool rivals = false, same_file = false, same_rank = false;
    for (const Move& other : before.legal_moves()) {
        // Only other moves of an identical piece to the same square count; moves from this very
        // square, such as its other promotions, are passed over.
        if (other.to != move.to || other.from == move.from || before.at(other.from) != before.at(move.from)) continue;
        rivals = true;
        same_file |= file_of(other.from) == file_of(move.from);
        same_rank |= rank_of(other.from) == rank_of(move.from);
    }
    const std::string from = square_name(move.from);
    if (!rivals) return "";
    // The file is tried first: rooks on a1 and a5 both reaching a3 share a file, so the rank is
    // used, giving R1a3.
    if (!same_file) return from.substr(0, 1);
    if (!same_rank) return from.substr(1, 1);
    return from;
}

std::string pawn_move_text(const Position& before, const Move& move) {
    std::string text = before.is_capture(move) ? square_name(move.from).substr(0, 1) + "x" : "";
    text += square_name(move.to);
    if (move.promotion != none) text += std::string("=") + piece_letter(move.promotion);
    return text;
}

std::string piece_move_text(const Position& before, const Move& move) {
    // Castling is told apart by direction alone: a target on a higher file than the king's gives
    // O-O.
    if (before.is_castling(move)) return file_of(move.to) > file_of(move.from) ? "O-O" : "O-O-O";
    return piece_letter(type_of(before.at(move.from))) + disambiguation(before, move) +
           (before.is_capture(move) ? "x" : "") + square_name(move.to);
}

}  // namespace

std::string san_text(const Position& before, const Move& move) {
    const bool pawn_move = type_of(before.at(move.from)) == pawn;
    std::string text = pawn_move ? pawn_move_text(before, move) : piece_move_text(before, move);
    Position after = before;
    after.make(move);
    return text + check_sign(after);
}

std::string move_number_text(const Position& before) {
    return std::to_string(before.fullmove_number()) + (before.side_to_move() == white ? "." : "...");
}

}  // namespace osa::match
