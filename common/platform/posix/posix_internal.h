// What the files of the POSIX platform share; nothing outside this folder includes it.
#pragma once

#include "platform.h"

#include <cerrno>
#include <optional>
#include <string_view>

namespace osa::posix {

// Throws EndRequested once an ending signal has come (wait_and_signals.cpp).
void throw_if_ended();

// A non-blocking descriptor that has nothing to give, or no room to take.
inline bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// What ended a wait for room to write (wait_and_signals.cpp): room, or a failure that the write
// then reports; an ending signal, watched only while no deadline is given; the deadline.
enum class Room { ready, ended, deadline };
Room wait_for_room(int fd, std::optional<WaitClock::time_point> deadline);

// What a write that waits for room does once an ending signal has come: stop at once (throw
// EndRequested), or go on for ending_grace and then drop the rest.
enum class WhenEnded { stop, go_on_briefly };

// Hands all bytes to the descriptor, blocking or not, waiting for room whenever it is full; drops
// the rest after a failed write (write_all.cpp).
void write_all(int fd, std::string_view bytes, WhenEnded when_ended);

}  // namespace osa::posix
