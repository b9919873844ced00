#include "field_invariants.h"

#include "field_world.h"
#include "startup.h"
#include "text.h"

#include <algorithm>

namespace field {
namespace {

// ---- The world the data describes ----

Timed piece_after(World& w, std::string bytes) {
    static constexpr std::int64_t delays[] = {0, 0, 5, 50, 400, 900, 1700, 4000};
    return {delays[w.choose() % 8], std::move(bytes)};
}

struct Run {
    Program program = Program::player;
    bool answering_while_busy = false;
    bool sync = false;   // the board must hold the GUI's game
    bool clock = false;  // the GUI's limits end the converter's searches
};

osa::Settings settings_from(World& w, Run& run) {
    const std::uint8_t bits = w.choose();
    osa::Settings settings;
    const osa::OwnKeys keys = {"flip", "level", "pv", "clock"};
    const auto apply = [&](bool on, std::string_view line) {
        if (on) osa::apply_settings_line(settings, keys, line);
    };
    apply(bits & 1, "busy=answer");
    apply(bits & 2, "reconnect=on");
    apply(bits & 4, "pv=uci");
    apply(bits & 8, run.program == Program::converter ? "level=12" : "flip=1");
    apply(bits & 16, "sync=on");
    run.clock = (bits & 32) && run.program == Program::converter;
    apply(run.clock, "clock=gui");
    run.answering_while_busy = settings.busy == osa::BusyMode::answer;
    w.reconnects = settings.reconnect;
    run.sync = settings.sync;
    return settings;
}

// The board holds the wanted position when both allow the same moves: the same placement, side,
// castling rights and en passant. A game that began from a FEN may have castling rights that no
// short past without captures explains: the board may then keep rights that the GUI's game has
// lost, and castling does not count (the programs pass on no castling that the GUI forbids).
bool holds(const chess::Position& board, const chess::Position& wanted, bool from_fen) {
    auto moves = [&](const chess::Position& p) {
        std::vector<std::string> texts;
        for (const chess::Move& move : p.legal_moves())
            if (!from_fen || !p.is_castling(move)) texts.push_back(chess::uci_text(move));
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    const int board_rights = board.castling_rights();
    const bool rights = from_fen ? (wanted.castling_rights() & ~board_rights) == 0 : board_rights == wanted.castling_rights();
    return board.placement() == wanted.placement() && board.side_to_move() == wanted.side_to_move() && rights &&
           moves(board) == moves(wanted);
}

// What the GUI asked of one "go".
struct Go {
    chess::Position gui;                     // its position then
    bool from_fen = false;                   // its game began from a FEN
    // The GUI's clock, for a go on the game that the board holds: the move must come within this.
    std::optional<std::int64_t> limit_ms;
    std::optional<std::int64_t> stop_at;     // a "stop" written once the board worked on it, in program_now()
    std::size_t losses_before = 0;           // a line lost or brought back meanwhile takes its own time
    int backs_before = 0;
};

// The GUI: a game that goes on from turn to turn, the programs' moves included. In runs with
// sync=on it also takes moves back, jumps to other games, sends FEN-only lines, moves that are no
// moves, and "stop".
struct Gui {
    Run run;
    chess::Position game;
    std::string start = "startpos";  // or "fen " and the FEN the game began from
    std::vector<Go> goes;
    bool idle_turn = true;       // the turn began with the program idle, not at a bestmove
    bool stop_at_once = false;   // the go line is followed by "stop"
    bool board_known = false;    // the program knows the board's game: a new game, or a move given
    int backs = 0;               // "is back" lines heard
    bool from_fen = false;       // the game of the last "position " line began from a FEN
    std::size_t answered = 0;   // bestmove lines heard
    bool last_was_null = false;  // the last bestmove was "0000"

    // A game from the start, or from a FEN a few moves into one, or into one where both sides may
    // castle either way at once.
    void new_game(World& w, bool from_fen) {
        static const auto castling = chess::Position::from_fen("r3k2r/ppp2ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPP2PPP/R3K2R w KQkq - 0 1");
        game = from_fen && (w.choose() & 1) ? *castling : chess::Position();
        for (int plies = from_fen ? w.choose() % 12 : 0; plies > 0 && play(w); --plies) {
        }
        start = from_fen ? "fen " + game.fen() : "startpos";
        game = *chess::Position::from_fen(from_fen ? start.substr(4) : chess::Position().fen());
    }

    bool play(World& w) {
        const auto move = choose_move(w, game);
        if (move) game.make(*move);
        return move.has_value();
    }

    std::string position_line(World& w) {
        from_fen = start != "startpos";
        if (run.sync && (w.choose() % 4) == 0) {
            from_fen = true;
            return "position fen " + game.fen();
        }
        std::string line = "position " + start;
        const auto moves = game.moves_played();
        if (!moves.empty()) line += " moves";
        for (const chess::Move& move : moves) line += " " + chess::uci_text(move);
        // A move that is no move ends the game there.
        if (run.sync && (w.choose() % 8) == 0) line += moves.empty() ? " moves e2e5" : " xx";
        return line;
    }

    std::string go_line(World& w, bool on_the_boards_game) {
        Go go{game, from_fen, std::nullopt, std::nullopt, w.losses_begun, backs};
        std::string line = "go wtime 60000 btime 60000";
        if (run.clock) {
            static constexpr std::int64_t times[] = {100, 700, 2000, 30000};
            const std::int64_t time = times[w.choose() % 4];
            switch (w.choose() % 5) {
            case 0: line = "go movetime " + std::to_string(time), go.limit_ms = time; break;
            case 1:
                line = "go wtime " + std::to_string(time) + " btime " + std::to_string(time) + " winc 100 binc 100";
                go.limit_ms = time / 10;
                break;
            case 2: line = "go depth " + std::to_string(w.choose() % 4 + 1); break;
            case 3:  // a turn that began at a bestmove sends its "stop" at once
                line = "go infinite";
                if (idle_turn) w.stop_armed = 700;
                stop_at_once = !idle_turn;
                break;
            default: line = "go"; break;
            }
        }
        // A "stop" once the board works on this go: the turn must have waited for the last go's end.
        if (run.sync && run.answering_while_busy && idle_turn && (w.choose() & 1))
            w.stop_armed = std::int64_t{200} * (w.choose() % 8);
        // A go that the GUI sent before the last one had ended waited for it, on the GUI's clock.
        if (!on_the_boards_game || !board_known || !idle_turn) go.limit_ms.reset();
        goes.push_back(go);
        return line;
    }

    // A turn that asks for a move: the GUI's own move first, or in runs with sync=on a take-back,
    // a jump to another game, or the same game again.
    std::vector<std::string> move_turn(World& w) {
        std::vector<std::string> lines;
        const int kind = run.sync ? w.choose() % 6 : 0;
        if (kind == 1 || kind == 2)
            for (int plies = kind; plies > 0 && game.plies_played() > 0; --plies) game.unmake();
        if (kind == 3) new_game(w, w.choose() & 1);
        if (kind == 4) {
            lines.push_back("ucinewgame");
            game = *chess::Position::from_fen(start == "startpos" ? chess::Position().fen() : start.substr(4));
        }
        // A game that is over begins anew: a GUI asks for no move in it.
        if (kind != 5 && (!play(w) || game.legal_moves().empty())) {
            lines.push_back("ucinewgame");
            new_game(w, false);
            play(w);
        }
        const bool straight = kind == 0 && lines.empty();
        const std::string position = position_line(w);
        lines.push_back(position);
        stop_at_once = false;
        lines.push_back(go_line(w, straight && osa::starts_with(position, "position " + start)));
        if (stop_at_once) lines.push_back("stop");
        return lines;
    }

    std::vector<std::string> turn_lines(World& w) {
        switch (w.choose() % 8) {
        case 0: new_game(w, false); from_fen = false; board_known = true; return {"uci"};
        case 1: return {"isready"};
        case 2: new_game(w, false); from_fen = false; board_known = true; return {"ucinewgame", "isready"};
        case 3: return move_turn(w);
        case 4: {
            auto lines = move_turn(w);
            lines.push_back("isready");
            return lines;
        }
        case 5: return {"setlevel " + std::to_string(w.choose() % 20 + 1)};
        case 6: return {"board"};
        default: return {run.program == Program::player ? "flip" : "stop", "isready"};
        }
    }
};

Gui gui;

// The turn's lines cut into pieces anywhere, then lines the GUI adds while the program works.
std::vector<Timed> turn_pieces(World& w, const std::vector<std::string>& lines) {
    const std::string end = (w.choose() & 1) ? "\r\n" : "\n";
    std::string text;
    for (const std::string& line : lines) text += line + end;
    std::vector<Timed> pieces;
    std::int64_t at = 0;
    for (int cuts = w.choose() % 3; cuts > 0 && !text.empty(); --cuts) {
        const std::size_t cut = w.choose() % text.size() + 1;
        Timed piece = piece_after(w, text.substr(0, cut));
        pieces.push_back({at += piece.at, piece.bytes});
        text.erase(0, cut);
    }
    if (!text.empty()) pieces.push_back({at += piece_after(w, {}).at, text});
    for (const std::string_view extra : {"isready", "stop", "board"})
        if (w.choose() & 1) pieces.push_back({at += piece_after(w, {}).at, std::string(extra) + end});
    // A long line of no command, with a tab, a NUL and a CR inside, which the program passes over.
    if (w.harsh.ends_while_busy && (w.choose() & 1))
        pieces.push_back({at += piece_after(w, {}).at, "\t" + std::string(w.choose() * 64u, 'x') + std::string("\0\r x", 4) + end});
    return pieces;
}

bool restoring = false;
void board_holds_the_guis_game(World& w);

std::vector<Timed> next_turn(World& w, bool idle) {
    if (idle) board_holds_the_guis_game(w);
    gui.idle_turn = idle;
    w.stop_armed.reset();
    if (w.turns_left == 0 && w.quits) return {{0, "quit\n"}};
    return turn_pieces(w, gui.turn_lines(w));
}

void describe_world(World& w, Program program) {
    if (const std::uint8_t signal = w.choose(); signal & 1) w.signal_at = (signal >> 1) * 250;
    std::int64_t free_from = 0;
    for (int count = w.choose() % 3; count > 0; --count) {
        static constexpr std::int64_t downs[] = {300, 1200, 3000, 6000};
        Loss loss;
        loss.at = free_from + w.choose() * 100;
        loss.down_ms = downs[w.choose() % 4];
        const std::uint8_t kind = w.choose();
        loss.keeps_game = kind & 1;
        // Without reconnect=on a board that falls silent is waited for for ever, as it should be.
        loss.silent = w.reconnects && (kind & 2);
        w.losses.push_back(loss);
        free_from = loss.back_at();
    }
    w.turns_left = w.choose() % 8 + 1;
    w.make_turn = next_turn;
    w.quits = w.choose() & 1;
    w.turns_left += w.quits;
    w.converter = program == Program::converter;
    const std::uint8_t kinds = w.choose();
    w.castling_letters = kinds & 1;
    w.harsh = {(kinds & 2) != 0, (kinds & 4) != 0, (kinds & 8) != 0, (kinds & 16) != 0, (kinds & 32) != 0, (kinds & 64) != 0, (kinds & 128) != 0};
}

// ---- What the GUI said and heard ----

// The GUI's complete lines so far, trimmed, up to the "quit" that ends them.
std::vector<std::string> gui_lines(std::string_view sent) {
    std::vector<std::string> lines;
    for (auto end = sent.find('\n'); end != std::string_view::npos; end = sent.find('\n')) {
        std::string_view line = sent.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(osa::trim_spaces(line));
        sent.remove_prefix(end + 1);
        if (lines.back() == "quit") break;
    }
    return lines;
}

// Every byte the GUI has written by now, read or not.
std::string gui_written(const World& w) {
    std::string written = w.gui_sent;
    for (const Timed& piece : w.scheduled)
        if (piece.at <= w.now) written += piece.bytes;
    return written;
}

long count_of(const std::vector<std::string>& lines, std::string_view wanted) {
    return std::count(lines.begin(), lines.end(), wanted);
}

// One letter per answer: identification (I), "uciok" (U), "bestmove" (B), a reply of the board
// passed on (L); "readyok" and "info" lines are counted apart.
std::string expected_answers(const std::vector<std::string>& lines, Program program) {
    std::string answers;
    for (const std::string& line : lines) {
        if (line == "uci") answers += "IIIU";
        if (line == "board") answers += "L";
        if (osa::starts_with(line, "setlevel") && program == Program::converter) answers += "L";
        if (osa::starts_with(line, "go")) answers += "B";
    }
    return answers;
}

std::string heard_answers(std::string_view output) {
    std::string answers;
    for (auto end = output.find("\r\n"); end != std::string_view::npos; end = output.find("\r\n")) {
        const std::string_view line = output.substr(0, end);
        output.remove_prefix(end + 2);
        if (osa::starts_with(line, "id ") || osa::starts_with(line, "option ")) answers += 'I';
        else if (line == "uciok") answers += 'U';
        else if (osa::starts_with(line, "bestmove ")) answers += 'B';
        else if (line.find_first_not_of('.') == std::string_view::npos) continue;  // a long listing's next line
        else if (line != "readyok" && !osa::starts_with(line, "info ")) answers += 'L';
    }
    return answers;
}

long readyok_count(std::string_view output) {
    long count = 0;
    for (auto at = output.find("readyok\r\n"); at != std::string_view::npos; at = output.find("readyok\r\n", at + 1)) ++count;
    return count;
}

// ---- The invariants ----

void isready_never_waits_for_the_board(World& w) {
    if (!gui.run.answering_while_busy) return;
    if (count_of(gui_lines(gui_written(w)), "isready") > readyok_count(w.gui_output))
        broken("an isready that the GUI sent waits for the board");
}

std::string last_gui_level(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (osa::starts_with(*line, "setlevel ")) return line->substr(9);
    return {};
}

std::string level_at_loss;

// The program has found the line lost, or the board silent: until the board is back it may hold
// anything. A board that is switched off or away takes no command meanwhile, and one that lost its
// game loses it only when it takes the next.
void note_loss_found(World& w) {
    if (!w.board_failed) broken("a board that answered every command in time was given up");
    if (!restoring) level_at_loss = w.board.level;
    restoring = true;
}

void board_put_back_where_it_was(World& w, std::string_view line) {
    if (line.find(" is back") == std::string_view::npos) return;
    restoring = false;
    ++gui.backs;
    const auto lines = gui_lines(w.gui_sent);
    if (w.board.level != level_at_loss && w.board.level != last_gui_level(lines)) broken("the board came back at another level");
    // With sync=on the board gets the game it held, which the GUI's next move checks. Without it,
    // the GUI's game, or, for a go that starts again, that game before the GUI's last move (and
    // before the answer given, when the board was lost after it); a GUI that has gone on before the
    // program was done may be a game further.
    if (gui.run.sync || !gui.idle_turn) return;
    chess::Position expected = gui.game;
    for (int back = 0; expected.placement() != w.board.game.placement(); ++back) {
        if (back == 2 || expected.plies_played() == 0) broken("the board came back at another position");
        expected.unmake();
    }
}

// With sync=on, whenever the program waits for the GUI, the board holds the GUI's game; a human's
// move that came after a "stop" may stand on it too, and the player that gave up waiting for it
// knows its board no more until the next "position " line.
void board_holds_the_guis_game(World& w) {
    if (!gui.run.sync || restoring || !w.line_holds()) return;
    if (gui.last_was_null && gui.run.program == Program::player && w.losses_begun > 0) return;
    if (w.board.setup) broken("the board is left in its setup");
    if (holds(w.board.game, gui.game, gui.from_fen)) return;
    if (gui.last_was_null && w.board.game.plies_played() > 0) {
        chess::Position before = w.board.game;
        before.unmake();
        if (holds(before, gui.game, gui.from_fen)) return;
    }
    broken("the board does not hold the GUI's game when the program waits for the GUI");
}

// The time the program read the GUI's n-th "go" line, on the program's clock.
std::int64_t go_read_at(const World& w, std::size_t n) {
    const auto lines = gui_lines(w.gui_sent);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (osa::starts_with(lines[i], "go") && n-- == 0) return w.line_read_at[i];
    return w.program_now();
}

// A "stop" between the n-th "go" line and the next.
bool stopped(const World& w, std::size_t n) {
    std::size_t goes = 0;
    bool after = false;
    for (const std::string& line : gui_lines(gui_written(w))) {
        if (osa::starts_with(line, "go")) after = goes++ == n;
        else if (after && line == "stop") return true;
    }
    return false;
}

// Each "bestmove": a legal move of the GUI's position, or "0000" after a "stop", within the GUI's
// limits; the board holds that position (or has made the move); a human's move is the one made
// after the program last asked for it.
void bestmove_fits_the_gui(World& w, std::string_view line) {
    if (!osa::starts_with(line, "bestmove ")) return;
    const std::size_t n = gui.answered++;
    if (n >= gui.goes.size()) return;
    const Go& go = gui.goes[n];
    const std::string move(line.substr(9));
    const auto legal = chess::parse_uci(go.gui, move);
    gui.last_was_null = move == "0000";
    gui.board_known = !(gui.last_was_null && gui.run.program == Program::player);
    if (legal) gui.game.make(*legal);
    if (!gui.run.sync) return;
    if (!legal && !(gui.last_was_null && (stopped(w, n) || go.gui.legal_moves().empty())))
        broken("a bestmove that is no legal move of the GUI's position");
    if (go.stop_at && gui.run.answering_while_busy && w.program_now() > *go.stop_at + 1000)
        broken("a stop answered more than 1 s late");
    const bool line_held = !restoring && w.line_holds() && w.losses_begun == go.losses_before &&
                           gui.backs == go.backs_before;
    if (go.limit_ms && line_held && w.program_now() - go_read_at(w, n) > *go.limit_ms)
        broken("a bestmove later than the GUI's limit");
    if (gui.run.program == Program::player && legal) {
        const auto& human = w.board.human;
        if (!human || !human->made || human->analysis != w.board.analyses || chess::uci_text(human->move) != move)
            broken("a bestmove that is not the human's move since the program last asked for one");
    }
    if (!restoring && w.line_holds()) {
        chess::Position after = go.gui;
        if (legal) after.make(*legal);
        bool held = !w.board.setup && (holds(w.board.game, go.gui, go.from_fen) ||
                                       (legal && holds(w.board.game, after, go.from_fen)));
        if (!held && gui.last_was_null && !w.board.setup && w.board.game.plies_played() > 0) {
            chess::Position before = w.board.game;
            before.unmake();
            held = holds(before, go.gui, go.from_fen);
        }
        if (!held) broken("the board does not hold the GUI's position when the bestmove is written");
    }
}

void human_asked_with_sensors_on(World& w) {
    if (gui.run.sync && !w.board.sensors_on) broken("the human is asked for a move with the board's sensors off");
}

void note_stop_written(World& w, std::int64_t at) {
    if (gui.goes.empty()) return;
    gui.goes.back().stop_at = at - w.gui_blocked_ms;
}

void on_output_line(World& w, std::string_view line) {
    if (line.find("; reopening ") != std::string_view::npos) note_loss_found(w);
    board_put_back_where_it_was(w, line);
    bestmove_fits_the_gui(w, line);
    if (osa::starts_with(line, "bestmove ") && (w.choose() & 3) == 0) w.begin_turn_now();
}

// A "quit" or end of input that the program read while it worked ends it at once when it serves
// the GUI meanwhile (busy=answer, or a board being brought back): the command under way may then
// go unanswered. One read while it was idle finds every earlier line answered.
bool ended_while_busy(const World& w, Program program) {
    if (!w.output_at_end_of_gui) return false;
    auto lines = gui_lines(w.gui_sent);
    if (!lines.empty() && lines.back() == "quit") lines.pop_back();
    const std::string heard_then = heard_answers(std::string_view(w.gui_output).substr(0, *w.output_at_end_of_gui));
    return heard_then != expected_answers(lines, program);
}

void answers_once_and_in_order(const World& w, Program program, bool ended_by_the_gui) {
    const auto lines = gui_lines(w.gui_sent);
    const std::string expected = expected_answers(lines, program);
    const std::string heard = heard_answers(w.gui_output);
    if (expected.compare(0, heard.size(), heard) != 0) broken("the GUI heard answers it did not ask for, or out of order");
    const long readyoks = readyok_count(w.gui_output);
    const long isreadys = count_of(lines, "isready");
    if (readyoks > isreadys) broken("more readyok than isready");
    if (ended_by_the_gui && ended_while_busy(w, program)) return;
    if (ended_by_the_gui && (heard != expected || readyoks != isreadys)) broken("a GUI line went unanswered");
}

// With reconnect=on only the GUI or an ending signal ends the program; a signal ends it within a
// second, and CLOSE goes out at most once, as the last command.
void ended_only_when_asked(const World& w, int status) {
    if (w.reconnects && status != 0) broken("with reconnect=on the program ended though nobody asked it to");
    if (w.signalled && w.now > *w.signal_at + 1000) broken("an ending signal took more than a second to end the program");
    const long closes = count_of(w.written, "CLOSE");
    if (closes > 1 || (closes == 1 && w.written.back() != "CLOSE")) broken("CLOSE twice, or a command after it");
    if (closes != (status == 0 ? 1 : 0)) broken("a program that ended did not close the board, or one that lost it did");
}

}  // namespace

void run_and_check(Program program, Session session, std::string_view data) {
    World& w = world();
    w = World{};
    w.choices = data;
    gui = Gui{};
    gui.run.program = program;
    const osa::Settings settings = settings_from(w, gui.run);
    describe_world(w, program);
    restoring = false;
    w.on_blocking_board_wait = isready_never_waits_for_the_board;
    w.on_output_line = on_output_line;
    w.on_analysis = human_asked_with_sensors_on;
    w.on_stop_written = note_stop_written;
    w.begin_turn_if_idle();
    int status = 0;
    {
        osa::SerialLine line;
        if (!line.open("COM1:").ok()) return;
        status = osa::run_session(session, line, settings);
        if (status == 0 && w.handles_open != 0) broken("the line is still open after the closing step");
    }
    if (w.handles_open != 0) broken("a handle of the line was left open");
    const bool ended_by_the_gui = status == 0 && !w.signalled;
    w.check_silent_board_greeted();
    answers_once_and_in_order(w, program, ended_by_the_gui);
    ended_only_when_asked(w, status);
}

}  // namespace field
