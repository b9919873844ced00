/*
 * Converts between moves and the move text of the board protocol. board_move_text writes one move
 * against the position before it. variation_text walks a copy of the position, so each move of a
 * line is written where it is played. human_move_text puts the moving piece's letter in front.
 * parse_board_move reads text back into a legal move, or into nothing.
 */
#include "board/notation.h"

#include "board_notation.h"

namespace osa::board {

using namespace osa::chess;

namespace {

std::optional<PieceType> promotion_piece(char letter) {
    switch (letter) {
        case 'Q': return queen;
        case 'R': return rook;
        case 'B': return bishop;
        case 'N': return knight;
        default: return std::nullopt;
    }
}

// Castling is named by the king's two-square step from square index 4 or 60. The move is returned
// only when the position both treats it as castling and allows it.
std::optional<Move> castling_move(const Position& pos, bool short_side) {
    const int home = pos.side_to_move() == white ? 4 : 60;
    const Move move{static_cast<std::uint8_t>(home), static_cast<std::uint8_t>(short_side ? home + 2 : home - 2), none};
    if (!pos.is_castling(move) || !pos.is_legal(move)) return std::nullopt;
    return move;
}

std::string squares_text(const Position& pos, const Move& move, char capture_sign) {
    std::string text = square_name(move.from);
    text += pos.is_capture(move) ? capture_sign : '-';
    text += square_name(move.to);
    if (move.promotion != none) {
        text += '/';
        text += piece_letter(move.promotion);
    }
    return text;
}

// Makes the move on a copy, so the caller's position is left as it was; the sign describes the
// position after the move.
std::string check_sign_of(const Position& pos, const Move& move) {
    Position after = pos;
    after.make(move);
    return check_sign(after);
}

}  // namespace

std::string board_move_text(const Position& pos, const Move& move, MoveStyle style) {
    const bool letters = style.castling == CastlingStyle::letters && pos.is_castling(move);
    // A castling king moves to a higher square index on the short side, hence the comparison.
    std::string text = letters ? (move.to > move.from ? "O-O" : "O-O-O") : squares_text(pos, move, style.capture_sign);
    if (style.check_signs) text += check_sign_of(pos, move);
    return text;
}

std::string human_move_text(const Position& pos, const Move& move) {
    const PieceType mover = type_of(pos.at(move.from));
    const std::string text = board_move_text(pos, move, MoveStyle());
    // Pawn moves and castling carry no piece letter; any other move gets the mover's letter in
    // front.
    if (mover == pawn || pos.is_castling(move)) return text;
    return piece_letter(mover) + text;
}

std::string variation_text(const Position& pos, const std::vector<Move>& pv, MoveStyle style) {
    Position walk = pos;
    std::string text;
    for (const Move& move : pv) {
        if (!text.empty()) text += ' ';
        text += board_move_text(walk, move, style);
        walk.make(move);
    }
    return text;
}

std::optional<Move> parse_board_move(const Position& pos, std::string_view text) {
    text = without_check_sign(text);
    if (text == "O-O") return castling_move(pos, true);
    if (text == "O-O-O") return castling_move(pos, false);
    // Two shapes are accepted: five characters such as "e2-e4", or seven with a promotion such as
    // "e7-e8/Q". Either separator is accepted, whether or not the move captures.
    if (text.size() != 5 && text.size() != 7) return std::nullopt;
    if (text[2] != '-' && text[2] != 'x') return std::nullopt;
    const auto from = parse_square(text.substr(0, 2));
    const auto to = parse_square(text.substr(3, 2));
    if (!from || !to) return std::nullopt;
    Move move{static_cast<std::uint8_t>(*from), static_cast<std::uint8_t>(*to), none};
    if (text.size() == 7) {
        const auto piece = text[5] == '/' ? promotion_piece(text[6]) : std::nullopt;
        if (!piece) return std::nullopt;
        move.promotion = *piece;
    }
    // Being well formed is not enough: the move must be legal here, so a move from an empty square
    // yields nothing.
    if (!pos.is_legal(move)) return std::nullopt;
    return move;
}

}  // namespace osa::board
