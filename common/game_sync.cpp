#include "game_sync.h"

#include "position_line.h"
#include "text.h"

#include <algorithm>
#include <array>

namespace osa {
namespace {

using chess::Colour;
using chess::Move;
using chess::Placement;
using chess::Position;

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
        if (empty_at(file, rank + back)) {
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

// Every way in which one piece of `side` (of the given types; all for none) may have come to where
// it stands without taking anything.
std::vector<UnMove> moves_back_of(const Placement& placement, Colour side, std::vector<chess::PieceType> types = {}) {
    std::vector<UnMove> found;
    for (int to = 0; to < 64; ++to) {
        const chess::Piece piece = placement[to];
        if (piece == 0 || chess::colour_of(piece) != side) continue;
        if (!types.empty() && std::find(types.begin(), types.end(), chess::type_of(piece)) == types.end()) continue;
        for (const int from : squares_come_from(placement, to)) {
            UnMove back{placement, {static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to), chess::none}};
            back.before[from] = piece;
            back.before[to] = 0;
            found.push_back(back);
        }
    }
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

// A position one or two moves before `wanted` that the setup gives: the last move undone (the
// double step of a pawn that may be taken en passant, or a king or rook that came home after its
// side lost the right), and before it perhaps a king or rook of the side to move that came home.
std::optional<BoardSetup> set_up_moves_before(const Position& wanted) {
    const Colour moved = chess::opponent(wanted.side_to_move());
    const auto last_moves = moves_back_of(wanted.placement(), moved);
    for (const UnMove& last : last_moves) {
        const auto base = board_position(last.before, moved);
        if (base && leads_to(*base, {last.move}, wanted)) return BoardSetup{*base, {last.move}};
    }
    for (const UnMove& last : last_moves) {
        for (const UnMove& earlier : moves_back_of(last.before, wanted.side_to_move(), {chess::king, chess::rook})) {
            const auto base = board_position(earlier.before, wanted.side_to_move());
            if (base && leads_to(*base, {earlier.move, last.move}, wanted))
                return BoardSetup{*base, {earlier.move, last.move}};
        }
    }
    return std::nullopt;
}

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
        if (auto earlier = set_up_moves_before(walk)) setup = std::move(*earlier);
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
