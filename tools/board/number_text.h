// Whole decimal numbers in command lines and options, read as the programs read them (text.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text.h"

namespace osa::board {

// The number the whole text spells in decimal digits, when it lies within low..high (0 <= low <= high).
inline std::optional<long long> parse_number(std::string_view text, long long low, long long high) {
    const auto value = decimal_number(text, static_cast<std::uint64_t>(high));
    if (!value || *value < static_cast<std::uint64_t>(low)) return std::nullopt;
    return static_cast<long long>(*value);
}

}  // namespace osa::board
