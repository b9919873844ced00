// A world for the command loops on a fake clock: a GUI that writes its lines in pieces, a board
// that plays by the rules of chess and answers after delays, a serial line that is lost and comes
// back, an ending signal. The platform layer (field_platform.cpp) lets the programs live in it, the
// board (field_board.cpp) answers their commands; the invariant fuzzers (field_invariants.cpp)
// build one from the fuzzer's data and judge what happened in it.
#pragma once

#include "chess.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace field {
namespace chess = osa::chess;

inline constexpr char etb = '\x17';

// Bytes that become readable at a time on the fake clock (milliseconds).
struct Timed {
    std::int64_t at = 0;
    std::string bytes;
};

// The board keeps its game from the commands it takes, as a real board does: it refuses a move
// that is not legal there, its setup gives castling rights by where kings and rooks stand and no
// en-passant square, its computer searches after "PLAY" or a move entered in normal play, and in
// analysis mode its human moves after a delay (a command before that cancels the move).
struct BoardModel {
    chess::Position game;
    std::optional<chess::Placement> setup;  // while the position is being set up
    chess::Colour setup_side = chess::white;
    bool sensors_on = true;
    bool analysis_mode = false;  // its human moves; a move entered then starts no search
    std::string level;  // the argument of the last level command it took
    bool searching = false;
    int polls_left = 0;  // reports before the search's final one
    int depth = 0;
    std::optional<chess::Move> chosen;  // the move the search's final report names
    int analyses = 0;                   // "ANALYSIS" commands taken
    struct HumanMove {
        std::int64_t at = 0;
        chess::Move move;
        int analysis = 0;  // the "ANALYSIS" it answers
        bool made = false;
        bool after_takeback = false;  // the human made another move first and took it back
    };
    std::optional<HumanMove> human;  // the last human's move, due or made
};

// A line lost for a while: the device gone, or the board switched off with its adapter left
// plugged in, so that the device stays open and the board's silence is all the program sees.
struct Loss {
    std::int64_t at = 0;
    std::int64_t down_ms = 0;
    bool keeps_game = false;  // the board comes back with its game, or afresh
    bool silent = false;      // the adapter stays: commands meanwhile are lost, nothing is read
    bool noticed = false;     // the program wrote to the silent board
    std::optional<std::int64_t> greeted_at;  // the board's first greeting after its return, in program_now()
    std::int64_t gui_blocked_before = 0;    // the world's gui_blocked_ms when the loss began: back_at() on program_now()
    std::int64_t back_at() const { return at + down_ms; }
};

// What the world makes harder than a kind board and GUI would; each drawn from the fuzzer's data.
struct Harshness {
    bool late_replies = false;    // a reply may come after the silence limit, or, with reconnect=on, never
    bool split_replies = false;   // a reply may come in two parts, which a loss may cut apart
    bool ends_while_busy = false;  // "quit" or the end of input may come while the program works
    bool noisy_replies = false;   // replies carry bytes of no text, and the listing runs to kilobytes
    bool human_wavers = false;    // the human may take a move back before moving, or never move
    bool slow_gui = false;        // each write to the GUI blocks for a while
    bool unasked_output = false;  // the board may speak unasked while the program waits for the GUI
};

struct World;
// What the GUI writes next, once the program waits for it with all of the last turn read (idle), or
// as soon as the GUI has its "bestmove", while the program may still be at work.
using TurnMaker = std::vector<Timed> (*)(World&, bool idle);

struct World {
    // The fuzzer's bytes that the world draws its choices from; zeros once used up.
    std::string_view choices;
    std::int64_t now = 0;

    // The GUI: each turn's pieces, relative to the turn's start, made when the turn begins.
    TurnMaker make_turn = nullptr;
    int turns_left = 0;
    bool quits = false;  // the last turn is "quit"
    bool reconnects = false;  // the program runs with reconnect=on
    Harshness harsh;
    // The size of the program's output when it read the GUI's "quit" or the end of its input.
    std::optional<std::size_t> output_at_end_of_gui;
    std::deque<Timed> scheduled;
    std::optional<std::int64_t> input_ends_at;  // after the last turn
    bool input_ended = false;
    std::string gui_sent;    // every byte read by the program, in order
    std::string gui_output;  // every byte the program wrote
    std::string output_partial;  // of a line not yet ended
    std::int64_t gui_blocked_ms = 0;  // the time the program's writes to a slow GUI took
    std::optional<std::int64_t> stop_armed;  // a "stop" this long after the board starts working on a go
    std::vector<std::int64_t> line_read_at;  // when the program read each complete line, in program_now()

    // The line and the board.
    bool converter = false;  // the board answers the converter's search, or the player's moves
    bool castling_letters = false;  // the search reports write castling "O-O" rather than with squares
    BoardModel board;
    std::deque<Timed> board_output;
    std::vector<Loss> losses;
    std::size_t losses_begun = 0;
    int generation = 0;       // of the last device opened
    std::int64_t opened_at = 0;
    int alive_generation = 0;  // of the device that still reaches the board; 0 while it is away
    int handles_open = 0;
    std::vector<std::string> written;  // every command the program wrote, reaching the board or not
    std::optional<std::int64_t> signal_at;
    bool signalled = false;
    bool board_failed = false;  // a loss has begun, or a reply came late or never
    bool board_reset_due = false;  // a board switched off that lost its game, until it takes a command
    long waits = 0;

    // Called when the program waits on the board or pauses (a blocking wait), when a line of the
    // program's output is complete, and when the human is asked to move.
    void (*on_blocking_board_wait)(World&) = nullptr;
    void (*on_output_line)(World&, std::string_view line) = nullptr;
    void (*on_analysis)(World&) = nullptr;
    void (*on_stop_written)(World&, std::int64_t at) = nullptr;

    // The program's clock: the fake clock without the time that writes to a slow GUI took, which is
    // the GUI's own. The GUI's limits, the answer to a stop and a silent board's greeting count on it.
    std::int64_t program_now() const { return now - gui_blocked_ms; }
    std::uint8_t choose();
    std::int64_t board_delay();
    // When the board's reply to a command leaves, after its delay; nothing when it never does.
    std::optional<std::int64_t> reply_delay();
    void speak_unasked();
    void begin_turn_if_idle();
    void begin_turn_now();  // a GUI that goes on as soon as it has the bestmove
    bool gui_due() const;
    std::string take_gui_bytes();
    void begin_due_losses();
    std::optional<std::int64_t> next_loss_at() const;
    bool away() const;    // the device is gone
    bool silent() const;  // the board is switched off, its adapter still plugged in
    // The device opened last reaches the board, and no command has gone unheard to a board
    // switched off that has not been greeted since.
    bool line_holds() const;
    // A board that fell silent under the program's eyes is greeted again within the silence limit
    // and a second of its return.
    void check_silent_board_greeted() const;
    void board_takes(std::string_view command);  // field_board.cpp
    void board_acts();                           // the human's move once it is due
    std::string take_board_bytes(std::size_t count);
    bool board_due() const;
    std::optional<std::int64_t> next_board_event() const;
};

World& world();

// A fault in the world's own terms: the fuzzer reports it and stops.
[[noreturn]] void broken(std::string_view invariant);

// A legal move of the position chosen by the world, castling, promotion and en-passant captures
// first when there are any; nothing without a legal move.
std::optional<chess::Move> choose_move(World& w, const chess::Position& position);

}  // namespace field
