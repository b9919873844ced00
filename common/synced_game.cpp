/*
 * Tracks the game the board is believed to hold, the GUI's last position and the GUI move held
 * back for "go", and sends the setup and move commands that bring the board to the GUI's game.
 * bring_to_gui asks plan_sync for a setup and the move to keep. gui_move_entered and board_moved
 * then advance the board's game. Any doubt resets that game to nothing.
 */
#include "synced_game.h"

#include "board_dialogue.h"
#include "board_notation.h"
#include "console.h"
#include "fen_setup.h"
#include "position_line.h"

namespace osa {

bool enter_move(SerialLine& line, std::string_view board_move) {
    send_command(line, "MOVE " + std::string(board_move));
    return !refuses_move(collect_reply(line));
}

std::optional<chess::Position> put_on_board(SerialLine& line, const BoardSetup& setup, std::string_view keyword) {
    setup_position(line, setup.base.fen(), keyword);
    auto board = set_up_as_board_does(setup.base);
    for (const chess::Move& move : setup.moves) {
        // An unknown base ends the loop before any move is sent. A refused move leaves the board's
        // game unknown.
        if (!board || !enter_move(line, board_notation(chess::uci_text(move)))) return std::nullopt;
        board->make(move);
    }
    return board;
}

SyncedGame::Followed SyncedGame::follow(SerialLine& line, std::string_view command, std::string_view keyword,
                                        CommandUnderWay& under_way) {
    auto gui = read_gui_game(command);
    // Without a readable GUI game all three are forgotten, and the board is set up only when the
    // line carries a FEN.
    if (!gui) {
        gui_.reset();
        board_.reset();
        at_go_.reset();
        const PositionLine position = read_position_line(command);
        if (position.fen) setup_position(line, *position.fen, keyword);
        return {position.last_move, position.fen.has_value()};
    }
    // answer() is empty only on the first try of this command, and answered("noted") fills it.
    if (gui->bad_move && !under_way.answer()) {
        write_console_line("info string the GUI's move " + *gui->bad_move +
                           " is no legal move there; the game goes on from the moves before it");
        under_way.answered("noted");
    }
    gui_ = std::move(gui->game);
    return bring_to_gui(line, keyword);
}

SyncedGame::Followed SyncedGame::follow_again(SerialLine& line, std::string_view keyword) {
    board_.reset();
    if (!gui_) return {};
    return bring_to_gui(line, keyword);
}

SyncedGame::Followed SyncedGame::bring_to_gui(SerialLine& line, std::string_view keyword) {
    const SyncPlan plan = plan_sync(board_, *gui_);
    at_go_ = plan.move_at_go;
    // A setup whose move the board refused leaves board_ empty.
    if (plan.setup) board_ = put_on_board(line, *plan.setup, keyword);
    return {at_go_ ? board_notation(chess::uci_text(*at_go_)) : std::string(), plan.setup.has_value()};
}

void SyncedGame::gui_move_entered() {
    // The held move advances the board's game only when that game is known and the move is legal
    // there.
    if (board_ && at_go_ && board_->is_legal(*at_go_)) board_->make(*at_go_);
    else board_.reset();
    at_go_.reset();
}

bool SyncedGame::board_moved(std::string_view uci_move) {
    // An unknown board's game stays unknown, and any move then returns false.
    const auto move = board_ ? chess::parse_uci(*board_, uci_move) : std::nullopt;
    if (!move) {
        board_.reset();
        return false;
    }
    board_->make(*move);
    return true;
}

void SyncedGame::put_back(SerialLine& line, std::string_view keyword) {
    if (board_) board_ = put_on_board(line, board_setup_for(*board_), keyword);
}

}  // namespace osa
