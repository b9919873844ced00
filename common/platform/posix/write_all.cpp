// The one write loop of the POSIX platform, for standard output and the serial port alike.
//
// A blocking write to a full pipe would sit in the kernel, and an ending signal that came just
// before it would be lost. So every write first waits for room in a poll that the ending also
// wakes, and then hands over at most PIPE_BUF bytes, which a pipe that has room takes whole
// without blocking.
#include "end_requested.h"
#include "posix_internal.h"

#include <algorithm>
#include <climits>

#include <unistd.h>

namespace osa::posix {

void write_all(int fd, std::string_view bytes, WhenEnded when_ended) {
    std::optional<WaitClock::time_point> grace_end;
    while (!bytes.empty()) {
        switch (wait_for_room(fd, grace_end)) {
        case Room::ready: break;
        case Room::ended:
            if (when_ended == WhenEnded::stop) throw EndRequested("ended from outside");
            grace_end = WaitClock::now() + ending_grace;
            continue;
        case Room::deadline: return;
        }
        const ssize_t put = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
        if (put < 0 && (errno == EINTR || would_block(errno))) continue;
        if (put <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

}  // namespace osa::posix
