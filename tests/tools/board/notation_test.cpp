/*
 * Checks the board's move notation in both directions: each TextCase row gives a position by FEN,
 * one move in UCI and the exact text expected for each MoveStyle. The parameterised test turns the
 * UCI text into a Move in that position, then requires board_move_text to write each expected text
 * and parse_board_move to read it back to the same Move. Where a row has a human text, it also
 * checks the human's report. Separate tests cover texts the parser must refuse and whole
 * variations written move by move. The helpers at and uci take value() directly, so every FEN and
 * UCI text in the rows must be valid.
 */
#include "board/notation.h"

#include <gtest/gtest.h>

#include "case_names.h"

namespace {

using namespace osa::board;
using namespace osa::chess;

Position at(const char* fen) { return Position::from_fen(fen).value(); }

Move uci(const Position& pos, const char* text) { return parse_uci(pos, text).value(); }

// The board's text for a move in each style it is given, read back to the same move, and the
// human's report of it.
struct TextCase {
    const char* fen;
    const char* uci;
    // Every text listed here is both written and parsed, so each one must name exactly one move in
    // the position.
    std::vector<std::pair<MoveStyle, const char*>> board;
    // The human's text carries the piece letter for pieces other than pawns, as in "Ng8-f6" and
    // "Ra1xa8", while the board's styles leave it out.
    const char* human;  // nullptr where the row is about the board's styles alone
};

class MoveTexts : public testing::TestWithParam<TextCase> {};

TEST_P(MoveTexts, AreWrittenAndReadBack) {
    const auto& c = GetParam();
    const Position pos = at(c.fen);
    const Move move = uci(pos, c.uci);
    // Each text is checked both ways, so a style may not write a form that the parser cannot read.
    for (const auto& [style, text] : c.board) {
        EXPECT_EQ(board_move_text(pos, move, style), text);
        EXPECT_EQ(parse_board_move(pos, text), move);
    }
    if (c.human) {
        EXPECT_EQ(human_move_text(pos, move), c.human);
    }
}

// A bare CastlingStyle converts to a MoveStyle. The capture row shows that this form writes
// captures with 'x' and adds no check signs.
constexpr MoveStyle letters = CastlingStyle::letters;
constexpr MoveStyle squares = CastlingStyle::king_squares;
// The second value is the capture sign, so captures come out as "e4-d5" and "a7-b8/N".
constexpr MoveStyle dashes{CastlingStyle::letters, '-'};
// The third value adds "+" and "#" after moves that check or mate.
constexpr MoveStyle signs{CastlingStyle::letters, 'x', true};
constexpr MoveStyle squares_signs{CastlingStyle::king_squares, '-', true};
constexpr const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr const char* scholar = "r1bqkbnr/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
// After O-O the rook on f1 checks the king on f8. Its own rooks hold e8 and g8, its own pawns hold
// e7 and g7, and the rook covers f7, so the move mates.
constexpr const char* castling_mate = "4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1";

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTexts,
    testing::Values(
        TextCase{start, "e2e4", {{letters, "e2-e4"}, {squares, "e2-e4"}}, "e2-e4"},
        TextCase{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "g8f6",
                 {{letters, "g8-f6"}, {squares, "g8-f6"}}, "Ng8-f6"},
        TextCase{"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5",
                 {{letters, "e4xd5"}, {squares, "e4xd5"}, {dashes, "e4-d5"}, {signs, "e4xd5"}}, "e4xd5"},
        TextCase{"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", {{letters, "e5xd6"}, {squares, "e5xd6"}}, "e5xd6"},
        TextCase{"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", {{letters, "a7-a8/Q"}, {squares, "a7-a8/Q"}}, "a7-a8/Q"},
        TextCase{"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n",
                 {{letters, "a7xb8/N"}, {squares, "a7xb8/N"}, {dashes, "a7-b8/N"}}, "a7xb8/N"},
        TextCase{castles, "e1g1", {{letters, "O-O"}, {squares, "e1-g1"}}, "O-O"},
        TextCase{castles, "e1c1", {{letters, "O-O-O"}, {squares, "e1-c1"}}, "O-O-O"},
        TextCase{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", {{letters, "O-O-O"}, {squares, "e8-c8"}}, "O-O-O"},
        TextCase{castles, "a1a8", {{letters, "a1xa8"}, {squares, "a1xa8"}}, "Ra1xa8"},
        // The forms a search report may write a move in: capture signs, check and mate signs.
        TextCase{scholar, "h5f7", {{signs, "h5xf7#"}, {dashes, "h5-f7"}, {squares_signs, "h5-f7#"}}, nullptr},
        TextCase{"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", {{signs, "b7-b8/Q+"}}, nullptr},
        TextCase{"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", {{signs, "O-O+"}, {squares_signs, "e1-g1+"}}, nullptr},
        TextCase{castling_mate, "e1g1", {{signs, "O-O#"}, {MoveStyle(), "O-O"}}, nullptr}),
    [](const auto& info) {
        // The case name joins the UCI move and the first board text. Rows must differ in one of
        // these; the three e1g1 rows differ by "O-O", "O-O+" and "O-O#".
        return osatest::case_name(std::string(info.param.uci) + " " + info.param.board.front().second);
    });

TEST(BoardMoves, RefuseIllegalOrMalformedTexts) {
    const Position pos;
    // These are refused in turn: a dashless UCI form, a wrong separator, castling that is not
    // legal here, a promotion suffix on a non-promotion, an empty text, a doubled sign and a lone
    // sign.
    for (const char* bad : {"e2-e5", "e7-e5", "e2e4", "e2+e4", "O-O", "O-O-O", "e2-e4/Q", "", "00-00", "e2-e4++", "+"})
        EXPECT_FALSE(parse_board_move(pos, bad).has_value()) << bad;
    const Position promo = at("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    // A promotion must name its piece after a slash, and the piece may be neither king nor pawn.
    for (const char* bad : {"a7-a8", "a7-a8/K", "a7-a8/P", "a7-a8Q"}) EXPECT_FALSE(parse_board_move(promo, bad)) << bad;
}

TEST(BoardMoves, VariationIsWrittenMoveByMoveFromItsPosition) {
    const Position pos = at("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    Position walk = pos;
    std::vector<Move> pv;
    // Each move is parsed from the position left by the moves before it. After castling, the rook
    // that recaptures stands on f1.
    for (const char* text : {"e1g1", "a8a1", "f1a1"}) {
        pv.push_back(uci(walk, text));
        walk.make(pv.back());
    }
    EXPECT_EQ(variation_text(pos, pv, CastlingStyle::letters), "O-O a8xa1 f1xa1");
    EXPECT_EQ(variation_text(pos, pv, CastlingStyle::king_squares), "e1-g1 a8xa1 f1xa1");
    // An empty variation gives an empty string.
    EXPECT_EQ(variation_text(pos, {}, CastlingStyle::letters), "");
}

}  // namespace
