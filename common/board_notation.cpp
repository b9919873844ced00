/*
 * Converts moves between the board's notation and UCI. read_board_move parses the move at the
 * start of a board text. uci_from_board_word accepts a word only when that move, after one
 * optional check sign is removed, fills the whole word. board_notation goes the other way: it
 * inserts "-" after the first square and turns a trailing lower-case promotion letter into "/" and
 * a capital.
 */
#include "board_notation.h"

#include "chess.h"
#include "text.h"

#include <algorithm>

namespace osa {
namespace {

// "O-O-O" is tried first: "O-O" is its beginning.
std::optional<ReadMove> read_castling(std::string_view text, bool white_to_move) {
    const char rank = white_to_move ? '1' : '8';
    // "O-O-O" takes five characters and "O-O" three; the king goes from the e-file to the c- or
    // g-file on its side's back rank.
    if (text.starts_with("O-O-O")) return ReadMove{{'e', rank, 'c', rank}, 5};
    if (text.starts_with("O-O")) return ReadMove{{'e', rank, 'g', rank}, 3};
    return std::nullopt;
}

// The board writes "-" or "x" between the squares; a board that writes another sign still means
// the move that its squares name.
bool joins_two_squares(std::string_view text) {
    // The character between the squares is not checked, so "e2?e4" reads the same as "e2-e4".
    return text.size() >= 5 && is_square(text.substr(0, 2)) && is_square(text.substr(3, 2));
}

}  // namespace

bool is_square(std::string_view text) { return chess::parse_square(text).has_value(); }

std::string_view without_check_sign(std::string_view word) {
    if (word.ends_with('+') || word.ends_with('#')) word.remove_suffix(1);
    return word;
}

bool is_uci_promotion_letter(char letter) { return letter == 'q' || letter == 'r' || letter == 'b' || letter == 'n'; }

std::optional<char> promotion_letter(char piece) {
    // The letter is lower-cased first, so "Q" and "q" both give 'q', while "K" and "P" give
    // nothing.
    const char letter = lower_ascii(std::string_view(&piece, 1))[0];
    if (is_uci_promotion_letter(letter)) return letter;
    return std::nullopt;
}

std::string board_notation(std::string_view uci_move) {
    // "e7e8q" first becomes "e7-e8q", and the next line turns it into "e7-e8/Q". A text shorter
    // than two characters gets only the "-" after what it has.
    std::string move = std::string(uci_move.substr(0, 2)) + "-" + std::string(uci_move.substr(std::min<std::size_t>(2, uci_move.size())));
    const char last = move.back();
    if (is_uci_promotion_letter(last)) move = move.substr(0, 5) + "/" + upper_ascii(std::string_view(&last, 1));
    return move;
}

std::optional<ReadMove> read_board_move(std::string_view text, bool white_to_move) {
    if (auto castling = read_castling(text, white_to_move)) return castling;
    if (!joins_two_squares(text)) return std::nullopt;
    ReadMove move{std::string(text.substr(0, 2)) + std::string(text.substr(3, 2)), 5};
    // The length grows from 5 to 7 only with a valid promotion piece. "a7-a8/K" keeps length 5, so
    // uci_from_board_word refuses it because the word is longer than the move.
    if (text.size() >= 7 && text[5] == '/') {
        if (const auto letter = promotion_letter(text[6])) {
            move.uci.push_back(*letter);
            move.length = 7;
        }
    }
    return move;
}

std::optional<std::string> uci_from_board_word(std::string_view word, bool white_to_move) {
    word = without_check_sign(word);
    auto move = read_board_move(word, white_to_move);
    // "e7-e5." is read as a five-character move, but the word has six characters, so it is
    // refused.
    if (!move || move->length != word.size()) return std::nullopt;
    return std::move(move->uci);
}

bool is_castling(std::string_view board_move) {
    // The castling move is read for White only to test the form; the rank it would give is not
    // used.
    return board_move.starts_with("O-O") && uci_from_board_word(board_move, true).has_value();
}

bool names_move(std::string_view board_text) { return board_text.size() >= 5 || is_castling(board_text); }

}  // namespace osa
