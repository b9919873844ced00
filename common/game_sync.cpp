#include "game_sync.h"

#include "position_line.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace osa {
namespace {

using chess::Colour;
using chess::Move;
using chess::Placement;
using chess::Position;

// A king or rook that came home, perhaps behind a piece that then took its place beside it, with
// the other side's moves between.
constexpr int moves_back_limit = 4;

// The square a pawn may be taken on en passant, or -1 when no legal move takes it.
int usable_en_passant(const Position& position) {
    const int square = position.en_passant_square();
    if (square < 0) return -1;
    for (const Move& move : position.legal_moves())
        if (move.to == square && chess::type_of(position.at(move.from)) == chess::pawn) return square;
    return -1;
}

bool setup_gives(const Position& position) {
    const auto board = set_up_as_board_does(position);
    return board && same_position(*board, position);
}

// The position alone, without the moves that led to it: what a setup starts from.
Position without_moves(const Position& position) { return *Position::from_fen(position.fen()); }

// The board's position after the setup of a placement with the given side to move.
std::optional<Position> board_position(const Placement& placement, Colour side) {
    return Position::from_fen(chess::placement_field(placement) + (side == chess::white ? " w " : " b ") +
                              chess::castling_field(chess::inferred_castling_rights(placement)) + " - 0 1");
}

// The squares a piece now on `to` may have come from in one move that took nothing: back along its
// own steps over empty squares, a pawn one square back or two from its first rank.
std::vector<int> squares_come_from(const Placement& placement, int to) {
    using chess::Piece;
    static constexpr std::array<std::array<int, 2>, 8> knight{{{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}}};
    static constexpr std::array<std::array<int, 2>, 4> straight{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    static constexpr std::array<std::array<int, 2>, 4> diagonal{{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}};
    const Piece piece = placement[to];
    const chess::PieceType type = chess::type_of(piece);
    std::vector<int> from;
    const auto empty_at = [&](int file, int rank) {
        return file >= 0 && file < 8 && rank >= 0 && rank < 8 && placement[chess::square_at(file, rank)] == 0;
    };
    const auto walk = [&](const auto& steps, bool slides) {
        for (const auto& [df, dr] : steps)
            for (int f = chess::file_of(to) + df, r = chess::rank_of(to) + dr; empty_at(f, r); f += df, r += dr) {
                from.push_back(chess::square_at(f, r));
                if (!slides) break;
            }
    };
    if (type == chess::knight) walk(knight, false);
    if (type == chess::king) {
        walk(straight, false);
        walk(diagonal, false);
    }
    if (type == chess::rook || type == chess::queen) walk(straight, true);
    if (type == chess::bishop || type == chess::queen) walk(diagonal, true);
    if (type == chess::pawn) {
        const int back = chess::colour_of(piece) == chess::white ? -1 : 1;
        const int file = chess::file_of(to);
        const int rank = chess::rank_of(to);
        const int first_rank = chess::colour_of(piece) == chess::white ? 1 : 6;
        // No pawn stands on the rank behind its first one.
        if (rank != first_rank && empty_at(file, rank + back)) {
            from.push_back(chess::square_at(file, rank + back));
            if (rank + 2 * back == first_rank && empty_at(file, rank + 2 * back))
                from.push_back(chess::square_at(file, rank + 2 * back));
        }
    }
    return from;
}

struct UnMove {
    Placement before;
    Move move;
};

// Un-moves of kings and rooks first, then of the pieces beside their home squares: those are the
// moves that cost a side its castling rights while its king and rook stand at home again.
int search_order(const Placement& placement, int square) {
    const chess::PieceType type = chess::type_of(placement[square]);
    if (type == chess::king || type == chess::rook) return 0;
    for (const int home : {0, 4, 7, 56, 60, 63})
        if (std::abs(chess::file_of(square) - chess::file_of(home)) <= 1 &&
            std::abs(chess::rank_of(square) - chess::rank_of(home)) <= 1)
            return 1;
    return 2;
}


// Every way in which one piece of `side` may have come to where it stands without taking anything.
std::vector<UnMove> moves_back_of(const Placement& placement, Colour side) {
    std::vector<UnMove> found;
    for (int to = 0; to < 64; ++to) {
        const chess::Piece piece = placement[to];
        if (piece == 0 || chess::colour_of(piece) != side) continue;
        for (const int from : squares_come_from(placement, to)) {
            UnMove back{placement, {static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to), chess::none}};
            back.before[from] = piece;
            back.before[to] = 0;
            found.push_back(back);
        }
    }
    std::stable_sort(found.begin(), found.end(), [&](const UnMove& a, const UnMove& b) {
        return search_order(placement, a.move.to) < search_order(placement, b.move.to);
    });
    return found;
}

// Whether the board, set up at `base` and given the moves, holds the wanted position.
bool leads_to(const Position& base, const std::vector<Move>& moves, const Position& wanted) {
    Position position = base;
    for (const Move& move : moves) {
        if (!position.is_legal(move)) return false;
        position.make(move);
    }
    return same_position(position, wanted);
}

// A search back from the wanted position, one move taken back at a time, for a position that the
// setup gives and from which the moves taken back lead there again.
class SearchBack {
public:
    explicit SearchBack(const Position& wanted) : wanted_(wanted) {}

    std::optional<BoardSetup> within(int plies) {
        for (int depth = 1; depth <= plies; ++depth) {
            budget_ = positions_per_depth;
            if (found_at(wanted_.placement(), wanted_.side_to_move(), depth)) return found_;
        }
        return std::nullopt;
    }

private:
    // Enough for the positions that need it; a position with no such past costs no more.
    static constexpr int positions_per_depth = 3000;

    bool found_at(const Placement& placement, Colour to_move, int plies) {
        if (--budget_ < 0) return false;
        if (!undone_.empty()) {
            const std::vector<Move> forward(undone_.rbegin(), undone_.rend());
            if (const auto base = board_position(placement, to_move); base && leads_to(*base, forward, wanted_)) {
                found_ = BoardSetup{*base, forward};
                return true;
            }
        }
        if (plies == 0) return false;
        const Colour moved = chess::opponent(to_move);
        for (const UnMove& back : moves_back_of(placement, moved)) {
            if (loses_a_kept_right(back) || !makes_the_en_passant(back)) continue;
            undone_.push_back(back.move);
            if (found_at(back.before, moved, plies - 1)) return true;
            undone_.pop_back();
            if (budget_ < 0) return false;
        }
        return false;
    }

    // A king or rook that came home must not have left it since a right that the wanted position
    // keeps was there: before that move it stood elsewhere, and the right was lost.
    bool loses_a_kept_right(const UnMove& back) const {
        const chess::PieceType type = chess::type_of(back.before[back.move.from]);
        if (type != chess::king && type != chess::rook) return false;
        const int rights = wanted_.castling_rights();
        switch (back.move.to) {
        case 0: return rights & chess::white_long;
        case 4: return rights & (chess::white_short | chess::white_long);
        case 7: return rights & chess::white_short;
        case 56: return rights & chess::black_long;
        case 60: return rights & (chess::black_short | chess::black_long);
        case 63: return rights & chess::black_short;
        default: return false;
        }
    }

    // A pawn that may be taken en passant has made the last move, its double step.
    bool makes_the_en_passant(const UnMove& back) const {
        const int square = usable_en_passant(wanted_);
        return !undone_.empty() || square < 0 || (back.move.from + back.move.to) / 2 == square;
    }

    const Position& wanted_;
    std::vector<Move> undone_;  // latest first
    int budget_ = 0;
    std::optional<BoardSetup> found_;
};

}  // namespace

std::optional<GuiGame> read_gui_game(std::string_view position_line) {
    const PositionLine read = read_position_line(position_line);
    auto start = read.fen ? Position::from_fen(*read.fen) : std::optional<Position>(Position());
    if (!start) return std::nullopt;
    GuiGame gui{without_moves(*start), std::nullopt};
    for (const std::string_view word : listed_moves(position_line)) {
        const auto move = chess::parse_uci(gui.game, word);
        if (!move) {
            gui.bad_move = std::string(word);
            break;
        }
        gui.game.make(*move);
    }
    return gui;
}

bool same_position(const Position& a, const Position& b) {
    return a.placement() == b.placement() && a.side_to_move() == b.side_to_move() &&
           a.castling_rights() == b.castling_rights() && usable_en_passant(a) == usable_en_passant(b);
}

std::optional<Position> set_up_as_board_does(const Position& position) {
    return board_position(position.placement(), position.side_to_move());
}

BoardSetup board_setup_for(const Position& game) {
    Position walk = game;
    std::vector<Move> after;  // the moves undone, latest first
    while (!setup_gives(walk) && walk.plies_played() > 0) {
        after.push_back(walk.moves_played().back());
        walk.unmake();
    }
    BoardSetup setup{without_moves(walk), {}};
    if (!setup_gives(walk))
        if (auto earlier = SearchBack(walk).within(moves_back_limit)) setup = std::move(*earlier);
    setup.moves.insert(setup.moves.end(), after.rbegin(), after.rend());
    return setup;
}

SyncPlan plan_sync(const std::optional<Position>& board, const Position& gui) {
    if (board) {
        if (same_position(*board, gui)) return {};
        for (const Move& move : board->legal_moves()) {
            Position next = *board;
            next.make(move);
            if (same_position(next, gui)) return {std::nullopt, move};
        }
    }
    if (gui.plies_played() == 0) return {board_setup_for(gui), std::nullopt};
    Position before_last = gui;
    before_last.unmake();
    return {board_setup_for(before_last), gui.moves_played().back()};
}

}  // namespace osa
