// The pure decisions of the Windows serial line, apart from the calls that apply them, so that
// they can be tested without a port: which device name a port number opens, the queue sizes, the
// time-outs, the line state (DCB) and what the result of one read means.
//
// Time-outs: a port keeps the write time-outs it had, but its reads never time out. The programs'
// waits have deadlines of their own, and a read time-out that another program left on the port
// would end the one-byte read that a wait keeps outstanding over and over: the wait would poll
// the port on that timer (or spin, with reads that return at once).
// Compiled only for Windows, for this folder's serial_port.cpp and port_requests.cpp.
#pragma once

#include "serial_settings.h"

#include <string>

#include <windows.h>

namespace osa::win32 {

// "COM1" to "COM9"; from port 10 on the name works only in the device namespace ("\\.\COM10").
// Port 0 means port 1.
std::string device_name_for_port(unsigned long port);

// The driver's current queue size, else its maximum, else 16,384 bytes.
DWORD queue_size(DWORD current, DWORD maximum);

// The time-outs to write back: the port's own write time-outs, and none for reads, so that a read
// waits for its bytes.
COMMTIMEOUTS timeouts_for_line(const COMMTIMEOUTS& port_timeouts);

// The port's line state with the board's settings applied: speed, binary mode, framing, no flow
// control of any kind, DTR control off, RTS off when the settings hold it off. Every other field
// (XON/XOFF limits and characters, error and event characters, continue-after-XOFF, error-character
// replacement) stays as the port had it.
DCB line_state_for(const DCB& port_state, const SerialSettings& settings);

enum class ReadOutcome { bytes, line_lost };

// A read that delivered bytes, or a lost line: the read failed, or it ended empty, which a read
// that cannot time out does only on a device that has gone away.
ReadOutcome read_outcome(bool succeeded, DWORD bytes_read);

}  // namespace osa::win32
