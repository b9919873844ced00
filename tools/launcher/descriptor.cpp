/*
 * Moves ownership out through release, so each descriptor is closed at most once, and writes a
 * whole buffer through short writes and interrupted calls.
 */
#include "launcher/descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace osa::launcher {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    // Without this check, self-assignment would close the descriptor it keeps.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int Descriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes also counts as failure, so the loop cannot spin.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace osa::launcher
