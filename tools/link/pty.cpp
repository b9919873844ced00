/*
 * Opens a pseudo-terminal pair and keeps both ends for the object's life. It records the slave's
 * path for programs to open and puts the slave in raw 8-bit mode.
 */
#include "link/pty.h"

#include "serial_termios.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace osa::link {

namespace {

// Reads errno when it throws, so it must be called straight after the failed call.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

termios raw_settings(termios settings) {
    make_raw(settings);
    // The size and parity bits are cleared before CS8 is set, so the line carries 8 data bits with
    // no parity whatever the settings held before.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    settings.c_cflag |= CS8;
    return settings;
}

Pty::Pty() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_.get() < 0) fail("posix_openpt");
    // The program started later must not inherit the master.
    if (fcntl(master_.get(), F_SETFD, FD_CLOEXEC) != 0) fail("fcntl");
    if (grantpt(master_.get()) != 0) fail("grantpt");
    if (unlockpt(master_.get()) != 0) fail("unlockpt");
    const char* name = ptsname(master_.get());
    if (name == nullptr) fail("ptsname");
    slave_path_ = name;
    // Kept open so that master reads do not fail with EIO while no program holds the slave.
    slave_ = launcher::Descriptor(::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (slave_.get() < 0) fail("open " + slave_path_);
    termios settings{};
    if (tcgetattr(slave_.get(), &settings) != 0) fail("tcgetattr");
    settings = raw_settings(settings);
    if (tcsetattr(slave_.get(), TCSANOW, &settings) != 0) fail("tcsetattr");
}

}  // namespace osa::link
