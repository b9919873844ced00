// The world's board: the commands it takes and what it answers, on the rules of chess.
#include "field_world.h"

#include "text.h"

#include <algorithm>
#include <utility>

namespace field {
namespace {

using osa::starts_with;

// The board's reply: the text, its line end, the prompt and ETB; a bare prompt without a text.
std::string reply(std::string_view text) {
    return (text.empty() ? std::string() : std::string(text) + "\r\n") + ">" + std::string(1, etb);
}

// A bell and a NUL, which no reply's text holds, in the text; the listing also gets 4 KB of lines.
std::string noisy(std::string_view text, bool listing) {
    std::string bytes(text);
    if (!bytes.empty()) bytes.insert(1, std::string("\a\0", 2));
    if (listing)
        for (int line = 0; line < 64; ++line) bytes += "\r\n" + std::string(62, '.');
    return bytes;
}

// A move in the board's words: "e2-e4", "e4xd5", "e7-e8/Q", castling as "O-O" when asked to.
std::string board_word(const chess::Position& game, const chess::Move& move, bool castling_letters) {
    if (castling_letters && game.is_castling(move)) return move.to > move.from ? "O-O" : "O-O-O";
    std::string word = chess::square_name(move.from) + (game.is_capture(move) ? "x" : "-") + chess::square_name(move.to);
    if (move.promotion != chess::none) word += std::string("/") + chess::piece_letter(move.promotion);
    return word;
}

// A move as the programs enter it: "e2-e4", "e7-e8/Q", castling as the king's move or as the
// board's reports write it; nothing when it is no legal move of the game.
std::optional<chess::Move> entered_move(const chess::Position& game, std::string_view text) {
    const std::string rank = game.side_to_move() == chess::white ? "1" : "8";
    if (text == "O-O" || text == "O-O-O") return chess::parse_uci(game, "e" + rank + (text == "O-O" ? "g" : "c") + rank);
    if (text.size() != 5 && !(text.size() == 7 && text[5] == '/')) return std::nullopt;
    std::string uci = std::string(text.substr(0, 2)) + std::string(text.substr(3, 2));
    if (text.size() == 7) uci += osa::lower_ascii(text.substr(6));
    return chess::parse_uci(game, uci);
}

// Depth in columns 18 and 19, the score in 21 to 26, the variation from 29; "." ends the search.
std::string search_report(int depth, std::string_view variation, bool final) {
    std::string report = "Sendinfo";
    report.resize(17, ' ');
    report += (depth < 10 ? " " : "") + std::to_string(depth % 100) + "   0.12  " + std::string(variation);
    return final ? report + "." : report;
}

// "POSI WHITE WRa1,BKe8": the entries of one rank placed on the position being set up.
void place_rank(BoardModel& board, std::string_view entries) {
    for (const auto& [word, side] : {std::pair{"WHITE ", chess::white}, std::pair{"BLACK ", chess::black}})
        if (starts_with(entries, word)) {
            entries.remove_prefix(6);
            board.setup_side = side;
        }
    for (const std::string_view entry : osa::split(entries, ',')) {
        const auto square = entry.size() == 4 ? chess::parse_square(entry.substr(2)) : std::nullopt;
        const auto type = std::string_view("PNBRQK").find(entry.empty() ? '?' : entry[1]);
        if (!square || type == std::string_view::npos) continue;
        (*board.setup)[*square] =
            chess::make_piece(entry[0] == 'B' ? chess::black : chess::white, static_cast<chess::PieceType>(type + 1));
    }
}

// Leaving the setup makes the placed position the game, as far as the board can tell it.
std::string leave_setup(BoardModel& board) {
    const std::string fen = chess::placement_field(*board.setup) + (board.setup_side == chess::white ? " w " : " b ") +
                            chess::castling_field(chess::inferred_castling_rights(*board.setup)) + " - 0 1";
    board.setup.reset();
    const auto placed = chess::Position::from_fen(fen);
    if (!placed) return "Illegal position";
    board.game = *placed;
    return {};
}

void start_search(World& w) {
    w.board.searching = true;
    w.board.depth = 0;
    w.board.polls_left = w.choose() % 8;
    w.board.chosen = choose_move(w, w.board.game);
}

std::string on_sendinfo(World& w) {
    BoardModel& b = w.board;
    if (!b.searching) return "No search";
    const bool final = b.polls_left-- <= 0;
    std::optional<chess::Move> first = b.chosen;
    if (!final && (w.choose() & 1)) first = choose_move(w, b.game);
    return search_report(++b.depth, first ? board_word(b.game, *first, w.castling_letters) : "00-00", final);
}

// The board's chosen move, once its search has chosen it, confirms the search (whoever names it);
// any other legal move ends it and, in normal play, starts the next one.
std::string on_move(World& w, std::string_view text, bool analysis_mode) {
    BoardModel& b = w.board;
    const auto move = entered_move(b.game, text);
    if (!move) return "Illegal move";
    const bool confirms = b.searching && b.polls_left <= 0 && b.chosen == move;
    b.searching = false;
    b.game.make(*move);
    if (!confirms && !analysis_mode) start_search(w);
    return "OK";
}

std::string on_takeback(BoardModel& b) {
    if (b.searching) {
        b.searching = false;
        return "OK";
    }
    if (b.game.plies_played() == 0) return "Nothing to take back";
    b.game.unmake();
    return "Takeback";
}

}  // namespace

std::optional<chess::Move> choose_move(World& w, const chess::Position& position) {
    const auto legal = position.legal_moves();
    if (legal.empty()) return std::nullopt;
    std::vector<chess::Move> special;
    for (const chess::Move& move : legal)
        if (position.is_castling(move) || move.promotion != chess::none ||
            (move.to == position.en_passant_square() && chess::type_of(position.at(move.from)) == chess::pawn))
            special.push_back(move);
    const auto& from = !special.empty() && (w.choose() & 1) ? special : legal;
    return from[w.choose() % from.size()];
}

void World::board_acts() {
    if (!board.human || board.human->made || board.human->at > now) return;
    const chess::Move move = board.human->move;
    // The human's move comes unasked, framed so that the player finds it on either side; a report
    // sent while the line was away is lost with it.
    std::string report = "\n" + board_word(board.game, move, true) + "\n" + std::string(1, etb);
    // A move made and taken back first is reported with the word "Takeback" before the move made.
    if (board.human->after_takeback)
        report = "Takeback " + board_word(board.game, board.game.legal_moves().front(), true) + "\n" + etb + report;
    board.game.make(move);
    board.human->made = true;
    if (board.human->at < opened_at) return;
    board_output.push_back({std::max(board.human->at, board_output.empty() ? 0 : board_output.back().at), report});
}

std::optional<std::int64_t> World::next_board_event() const {
    if (!board.human || board.human->made) return std::nullopt;
    return board.human->at;
}

// Replies leave in the order of their commands, each after its own delay.
void World::board_takes(std::string_view command) {
    board_acts();
    // The GUI that means to stop this go does so once the board works on it.
    if (stop_armed && (command == "SENDINFO" || command == "ANALYSIS")) {
        Timed stop{now + *std::exchange(stop_armed, std::nullopt), "stop\n"};
        // Between the GUI's lines, never inside one.
        auto at = scheduled.begin();
        const auto ends_a_line = [&](auto piece) {
            return piece == scheduled.begin() ? gui_sent.empty() || gui_sent.back() == '\n' : (piece - 1)->bytes.back() == '\n';
        };
        while (at != scheduled.end() && (at->at <= stop.at || !ends_a_line(at))) ++at;
        if (at != scheduled.begin()) stop.at = std::max(stop.at, (at - 1)->at);
        scheduled.insert(at, stop);
        if (on_stop_written) on_stop_written(*this, stop.at);
    }
    BoardModel& b = board;
    // A command that comes before the human has moved cancels that move.
    if (b.human && !b.human->made) b.human.reset();
    std::string text;
    if (command == "ENGLISH" || command == "CLOSE") return;
    if (command == "OPEN") {
        text = "Fake board";
        b.analysis_mode = false;
    }
    if (command == "NEWGAME") {
        text = "New Game";
        b.game = chess::Position();
        b.searching = false;
        b.analysis_mode = false;
    }
    if (command == "POSITION") text = "Board listing";
    if (command == "SETUP") {
        b.searching = false;
        b.setup = b.game.placement();
        b.setup_side = b.game.side_to_move();
    }
    if (command == "FUNCTION NEW" && b.setup) b.setup = chess::Placement{};
    if (starts_with(command, "POSI") && command != "POSITION" && b.setup)
        place_rank(b, command.substr(command.find(' ') + 1));
    if (command == "BOARD ON" || command == "BOARD OFF") b.sensors_on = command == "BOARD ON";
    if (command == "NORMAL") {
        if (b.setup) text = leave_setup(b);
        b.analysis_mode = false;
    }
    if (starts_with(command, "SETLEVEL") || starts_with(command, "setlevel")) {
        const auto space = command.find(' ');
        b.level = space == std::string_view::npos ? std::string() : std::string(command.substr(space + 1));
        text = "Level " + b.level;
    }
    const bool in_play = !b.setup;
    if (command == "PLAY") {
        text = in_play ? "OK" : "Not in play";
        if (in_play) b.analysis_mode = false;
        if (in_play && !b.searching) start_search(*this);
    }
    if (starts_with(command, "MOVE ")) text = in_play ? on_move(*this, command.substr(5), b.analysis_mode) : "Not in play";
    if (command == "TAKEBACK") text = on_takeback(b);
    if (command == "SENDINFO") text = on_sendinfo(*this);
    if (command == "ANALYSIS" && in_play) {
        b.searching = false;
        b.analysis_mode = true;
        ++b.analyses;
        if (on_analysis) on_analysis(*this);
        static constexpr std::int64_t thinking[] = {0, 50, 400, 1500, 3000, 6000, 6000, 12000};
        if (const auto move = choose_move(*this, b.game)) {
            const std::uint8_t pace = choose() % 8;
            // A human who never moves keeps the program waiting until the owner closes the GUI.
            if (harsh.human_wavers && pace == 7 && !signal_at) signal_at = now + 20000;
            else b.human = BoardModel::HumanMove{now + thinking[pace], *move, b.analyses, false, harsh.human_wavers && pace == 6};
        }
    }
    // The finding names what the board answered, after its command.
    if (!text.empty() && !written.empty()) written.back() += " (" + text + ")";
    // A reply that never ends stands for a board that did not hear the command: its human is not
    // asked to move either.
    const auto never_ends = [&] {
        if (command == "ANALYSIS") b.human.reset();
        board_failed = true;
    };
    const auto delay = reply_delay();
    if (!delay) return never_ends();
    const std::int64_t after = std::max(now + *delay, board_output.empty() ? 0 : board_output.back().at);
    // The listing has no line end after its last line: the program passes it on as it comes.
    if (harsh.noisy_replies) text = noisy(text, command == "POSITION");
    std::string bytes = command == "POSITION" ? text + ">" + etb : reply(text);
    if (harsh.split_replies && (choose() & 1)) {
        // The rest of the reply comes later, as from a slow line; a loss meanwhile cuts it off.
        // Where the program may give the board up, the rest may never come: a reply without ETB.
        static constexpr std::int64_t rest_after[] = {0, 50, 900, 1900};
        const std::size_t cut = 1 + choose() % (bytes.size() - 1);
        board_output.push_back({after, bytes.substr(0, cut)});
        const std::uint8_t rest = choose();
        if (reconnects && (rest & 4)) return never_ends();
        board_output.push_back({after + rest_after[rest % 4], bytes.substr(cut)});
        return;
    }
    board_output.push_back({after, std::move(bytes)});
}

}  // namespace field
