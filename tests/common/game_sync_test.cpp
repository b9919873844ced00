#include "game_sync.h"

#include <gtest/gtest.h>

namespace osa {
namespace {

// The game of a "position " line, which must be readable.
chess::Position game_of(const std::string& line) {
    const auto gui = read_gui_game(line);
    EXPECT_TRUE(gui) << line;
    return gui ? gui->game : chess::Position();
}

std::string uci_list(const std::vector<chess::Move>& moves) {
    std::string text;
    for (const chess::Move& move : moves) text += (text.empty() ? "" : " ") + chess::uci_text(move);
    return text;
}

struct SyncCase {
    const char* name;
    const char* board;  // the board's game as a "position " line; nullptr for a board that may hold anything
    const char* gui;
    const char* base;   // the FEN set up; nullptr for none
    const char* entered;  // the moves entered after the setup
    const char* at_go;    // the move entered at "go"
};

// Each plan, carried out as the board does it, must leave the board at the GUI's position.
TEST(GameSync, ThePlanBringsTheBoardToTheGuisGame) {
    const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const SyncCase cases[] = {
        {"same game", "position startpos moves e2e4", "position startpos moves e2e4", nullptr, "", ""},
        {"one move on", "position startpos moves e2e4", "position startpos moves e2e4 e7e5", nullptr, "", "e7e5"},
        {"take-back", "position startpos moves e2e4 e7e5", "position startpos moves d2d4", start, "", "d2d4"},
        {"take-back to the start", "position startpos moves e2e4 e7e5", "position startpos", start, "", ""},
        {"FEN only, one move on", "position startpos moves e2e4",
         "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", nullptr, "", "e7e5"},
        {"FEN only, the same", "position startpos moves g1f3",
         "position fen rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1", nullptr, "", ""},
        {"a board that may hold anything", nullptr, "position startpos moves e2e4 e7e5",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "", "e7e5"},
        {"a transposition holds", "position startpos moves g1f3 g8f6 b1c3",
         "position startpos moves b1c3 g8f6 g1f3", nullptr, "", ""},
        // The capture en passant must be allowed: the double step is entered after the setup.
        {"en passant from history", nullptr, "position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6",
         "rnbqkbnr/1ppppppp/p7/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", "d7d5", "e5d6"},
        // Kings that went out and came back have no rights: the setup starts before they did.
        {"castling lost, from history", nullptr, "position startpos moves e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 g1f3",
         "rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR w - - 2 3", "e2e1 e7e8", "g1f3"},
        // A bare FEN gives no history: the pawn that may be taken is moved back.
        {"en passant, FEN only", nullptr,
         "position fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "f7f5", ""},
        // All four rights lost with kings and rooks at home: both kings moved back a square.
        {"castling lost, FEN only", nullptr, "position fen r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1",
         nullptr, "two moves", ""},
        {"a bad move ends the GUI's game", "position startpos moves e2e4",
         "position startpos moves e2e4 e2e4 e7e5", nullptr, "", ""},
    };
    for (const SyncCase& c : cases) {
        const std::optional<chess::Position> board =
            c.board ? std::optional(game_of(c.board)) : std::nullopt;
        const chess::Position gui = game_of(c.gui);
        const SyncPlan plan = plan_sync(board, gui);
        auto after = board;
        if (plan.setup) {
            if (c.base) {
                EXPECT_EQ(plan.setup->base.fen(), c.base) << c.name;
            }
            if (std::string(c.entered) == "two moves") {
                EXPECT_EQ(plan.setup->moves.size(), 2u) << c.name;
            } else {
                EXPECT_EQ(uci_list(plan.setup->moves), c.entered) << c.name;
            }
            after = set_up_as_board_does(plan.setup->base);
            for (const chess::Move& move : plan.setup->moves) {
                ASSERT_TRUE(after->is_legal(move)) << c.name;
                after->make(move);
            }
        } else {
            EXPECT_EQ(c.base, nullptr) << c.name << ": set up " << plan.setup->base.fen();
        }
        EXPECT_EQ(plan.move_at_go ? chess::uci_text(*plan.move_at_go) : "", c.at_go) << c.name;
        ASSERT_TRUE(after) << c.name;
        if (plan.move_at_go) after->make(*plan.move_at_go);
        EXPECT_TRUE(same_position(*after, gui)) << c.name << ": the board holds " << after->fen();
    }
}

TEST(GameSync, GuiGames) {
    const struct {
        const char* line;
        std::optional<std::string> fen;
        std::optional<std::string> bad_move;
    } cases[] = {
        {"position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", {}},
        {"position startpos moves e2e4 e7e5 e2e5 g1f3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
         "e2e5"},
        {"position startpos moves e2e4 xx", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "xx"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1 moves e8d7", "8/3k4/8/8/8/8/8/4K3 w - - 1 2", {}},
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", {}, {}},
        {"position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1", {}, {}},
    };
    for (const auto& c : cases) {
        const auto gui = read_gui_game(c.line);
        EXPECT_EQ(gui ? std::optional(gui->game.fen()) : std::nullopt, c.fen) << c.line;
        if (gui) {
            EXPECT_EQ(gui->bad_move, c.bad_move) << c.line;
        }
    }
}

// The board's setup knows no en-passant square and takes its castling rights from the placement:
// what it gives is the same position only where neither matters.
TEST(GameSync, WhatTheSetupGives) {
    const std::pair<const char*, bool> cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", true},  // nothing takes on e3
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", false},
        {"r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1", true},
    };
    for (const auto& [fen, same] : cases) {
        const auto position = chess::Position::from_fen(fen);
        ASSERT_TRUE(position) << fen;
        const auto board = set_up_as_board_does(*position);
        ASSERT_TRUE(board) << fen;
        EXPECT_EQ(same_position(*board, *position), same) << fen;
    }
}

}  // namespace
}  // namespace osa
