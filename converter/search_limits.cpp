#include "search_limits.h"

#include "text.h"

#include <algorithm>
#include <map>
#include <string>

namespace osa {
namespace {

using std::chrono::milliseconds;

// What the GUI's clock loses between its "go" and our reading it, and between our "bestmove" and
// its reading that.
constexpr milliseconds overhead{50};
// Moves still to play when the GUI names no number: a game's usual rest.
constexpr unsigned long default_moves_to_go = 30;
constexpr unsigned long largest_number = 1'000'000'000;

// A time word's value: milliseconds, a negative one (a GUI's clock already run out) as 0.
std::optional<unsigned long> number_word(std::string_view word) {
    if (starts_with(word, "-")) return decimal_number(word.substr(1), largest_number) ? std::optional(0UL) : std::nullopt;
    return decimal_number(word, largest_number);
}

milliseconds less_overhead(milliseconds time) { return std::max(milliseconds(0), time - overhead); }

}  // namespace

SearchLimits read_search_limits(std::string_view go_line, bool engine_plays_white) {
    std::map<std::string, unsigned long, std::less<>> numbers;
    SearchLimits limits;
    std::string_view name;
    for (const std::string_view word : split(go_line, ' ')) {
        if (word.empty()) continue;
        if (word == "infinite") limits.infinite = true;
        if (const auto value = number_word(word); value && !name.empty()) numbers.insert_or_assign(std::string(name), *value);
        name = word;
    }
    const auto number = [&](std::string_view key) -> std::optional<unsigned long> {
        const auto found = numbers.find(key);
        return found == numbers.end() ? std::nullopt : std::optional(found->second);
    };
    limits.depth = number("depth");
    if (const auto movetime = number("movetime")) limits.budget = less_overhead(milliseconds(*movetime));
    const auto time = number(engine_plays_white ? "wtime" : "btime");
    if (!time || limits.budget) return limits;
    const unsigned long increment = number(engine_plays_white ? "winc" : "binc").value_or(0);
    const unsigned long moves = std::max(1UL, number("movestogo").value_or(default_moves_to_go));
    const unsigned long share = *time / moves + increment * 3 / 4;
    limits.budget = less_overhead(milliseconds(std::min(share, *time / 10)));
    return limits;
}

std::optional<chess::Move> quick_move(const chess::Position& position) {
    static constexpr int value[] = {0, 1, 3, 3, 5, 9, 10};  // by piece type; a king risks most
    const auto moves = position.legal_moves();
    if (moves.empty()) return std::nullopt;
    const auto gain = [&](const chess::Move& move) {
        if (!position.is_capture(move)) return -100;
        const int taken = position.at(move.to) == 0 ? value[chess::pawn] : value[chess::type_of(position.at(move.to))];
        return taken * 10 - value[chess::type_of(position.at(move.from))];
    };
    return *std::max_element(moves.begin(), moves.end(),
                             [&](const chess::Move& a, const chess::Move& b) { return gain(a) < gain(b); });
}

}  // namespace osa
