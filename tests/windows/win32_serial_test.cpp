// The pure decisions of the Windows serial line: device names, queue sizes, time-outs, the line
// state and what one read's result means.
#include "serial_settings.h"
#include "win32_serial.h"

#include <gtest/gtest.h>

namespace osa::win32 {
namespace {

TEST(Win32DeviceName, PortsAboveNineNeedTheDeviceNamespace) {
    // Port 0 and port 1 both name COM1, and only ports 10 and above take the "\\.\"
    // device-namespace prefix, so COM9 stays a plain name while COM10 becomes "\\.\COM10".
    const struct {
        unsigned long port;
        const char* name;
    } cases[] = {{0, "COM1"}, {1, "COM1"}, {9, "COM9"}, {10, "\\\\.\\COM10"}, {12, "\\\\.\\COM12"}, {255, "\\\\.\\COM255"}};
    for (const auto& c : cases) EXPECT_EQ(device_name_for_port(c.port), c.name) << c.port;
}

TEST(Win32DeviceName, FromTheProgramsOpenString) {
    // The port comes from parse_serial_open_string, so a lower-case name and a bare "COM:" with no
    // digits must still give the same device names as the table above, "COM:" landing on COM1.
    EXPECT_EQ(device_name_for_port(parse_serial_open_string("com3:9600")->port), "COM3");
    EXPECT_EQ(device_name_for_port(parse_serial_open_string("COM:1200")->port), "COM1");
    EXPECT_EQ(device_name_for_port(parse_serial_open_string("COM12:1200")->port), "\\\\.\\COM12");
}

// queue_size takes the current size if it is nonzero, else the maximum if that is nonzero, else
// 16384: {0, 4096} gives 4096, {2048, 4096} keeps 2048, {0, 0} falls to 16384.
TEST(Win32QueueSize, CurrentThenMaximumThenDefault) {
    const struct {
        DWORD current, maximum, expected;
    } cases[] = {{0, 0, 16384}, {0, 4096, 4096}, {2048, 4096, 2048}, {1024, 0, 1024}};
    for (const auto& c : cases) EXPECT_EQ(queue_size(c.current, c.maximum), c.expected) << c.current << " " << c.maximum;
}

// The write fields default to 7 and 500, so a case that omits them still checks that nonzero write
// time-outs come through unchanged.
COMMTIMEOUTS timeouts(DWORD interval, DWORD multiplier, DWORD constant, DWORD write_multiplier = 7,
                      DWORD write_constant = 500) {
    return COMMTIMEOUTS{interval, multiplier, constant, write_multiplier, write_constant};
}

// COMMTIMEOUTS has no operator==, so all five fields are compared one by one.
bool same(const COMMTIMEOUTS& a, const COMMTIMEOUTS& b) {
    return a.ReadIntervalTimeout == b.ReadIntervalTimeout && a.ReadTotalTimeoutMultiplier == b.ReadTotalTimeoutMultiplier &&
           a.ReadTotalTimeoutConstant == b.ReadTotalTimeoutConstant &&
           a.WriteTotalTimeoutMultiplier == b.WriteTotalTimeoutMultiplier &&
           a.WriteTotalTimeoutConstant == b.WriteTotalTimeoutConstant;
}

// Whatever read time-outs the port had, interval, multiplier or constant, the line's are all zero,
// which Windows reads as no read time-out at all; only the write pair is carried over.
TEST(Win32Timeouts, APortKeepsItsWriteTimeOutsAndItsReadsNeverTimeOut) {
    const struct {
        COMMTIMEOUTS port;
        COMMTIMEOUTS line;
    } cases[] = {
        {timeouts(0, 0, 0), timeouts(0, 0, 0)},                    // blocking, as Windows opens most ports
        {timeouts(50, 0, 0), timeouts(0, 0, 0)},                   // an interval timer
        {timeouts(0, 0, 500), timeouts(0, 0, 0)},                  // reads would end empty after 500 ms
        {timeouts(0, 10, 0), timeouts(0, 0, 0)},                   // after 10 ms a byte
        {timeouts(MAXDWORD, MAXDWORD, 100), timeouts(0, 0, 0)},    // after 100 ms without a first byte
        {timeouts(MAXDWORD, 0, 0), timeouts(0, 0, 0)},             // at once
        {timeouts(MAXDWORD, 0, 0, 0, 0), timeouts(0, 0, 0, 0, 0)}, // write time-outs kept as they were
    };
    for (const auto& c : cases) {
        // The failure message prints just the port's three read fields, since the write fields are
        // the same in every case except the last.
        EXPECT_TRUE(same(timeouts_for_line(c.port), c.line))
            << c.port.ReadIntervalTimeout << " " << c.port.ReadTotalTimeoutMultiplier << " "
            << c.port.ReadTotalTimeoutConstant;
    }
}

// A port whose line state is the opposite of the board's in every field that the open sets.
DCB tangled_port_state() {
    DCB state{};
    // DCBlength starts at 0 so the next test can see line_state_for set it to sizeof(DCB) itself
    // rather than copy it from the port.
    state.DCBlength = 0;
    state.BaudRate = 9600;
    state.fBinary = FALSE;
    state.fParity = TRUE;
    state.fOutxCtsFlow = TRUE;
    state.fOutxDsrFlow = TRUE;
    state.fDtrControl = DTR_CONTROL_HANDSHAKE;
    state.fDsrSensitivity = TRUE;
    state.fTXContinueOnXoff = TRUE;
    state.fOutX = TRUE;
    state.fInX = TRUE;
    state.fErrorChar = TRUE;
    state.fNull = TRUE;
    state.fRtsControl = RTS_CONTROL_HANDSHAKE;
    state.fAbortOnError = TRUE;
    state.XonLim = 2048;
    state.XoffLim = 512;
    state.ByteSize = 7;
    state.Parity = EVENPARITY;
    state.StopBits = TWOSTOPBITS;
    state.XonChar = 0x11;
    state.XoffChar = 0x13;
    state.ErrorChar = '?';
    state.EofChar = 0x1a;
    state.EvtChar = '#';
    return state;
}

TEST(Win32LineState, TheBoardsLineFromTheProgramsOpenString) {
    // With CS0, DS0 and CD0 the CTS and DSR flow checks come out off, RS turns RTS off, BIN sets
    // binary mode, and N,8,1 gives no parity, 8 data bits and one stop bit.
    const DCB line = line_state_for(tangled_port_state(), *parse_serial_open_string("COM1:1200,N,8,1,CS0,DS0,CD0,RS,BIN"));
    EXPECT_EQ(line.DCBlength, sizeof(DCB));
    EXPECT_EQ(line.BaudRate, 1200U);
    EXPECT_EQ(line.fBinary, 1U);
    EXPECT_EQ(line.fParity, 0U);
    EXPECT_EQ(line.fOutxCtsFlow, 0U);
    EXPECT_EQ(line.fOutxDsrFlow, 0U);
    EXPECT_EQ(line.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
    EXPECT_EQ(line.fDsrSensitivity, 0U);
    EXPECT_EQ(line.fOutX, 0U);
    EXPECT_EQ(line.fInX, 0U);
    EXPECT_EQ(line.fNull, 0U);
    EXPECT_EQ(line.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
    EXPECT_EQ(line.fAbortOnError, 0U);
    EXPECT_EQ(line.ByteSize, 8);
    EXPECT_EQ(line.Parity, NOPARITY);
    EXPECT_EQ(line.StopBits, ONESTOPBIT);
}

TEST(Win32LineState, EveryOtherFieldStaysAsThePortHadIt) {
    // Fields the open string says nothing about, the XON/XOFF limits and the special characters,
    // must pass from the port untouched even though they differ from what a fresh DCB would hold.
    const DCB port = tangled_port_state();
    const DCB line = line_state_for(port, *parse_serial_open_string("COM1:1200,N,8,1,CS0,DS0,CD0,RS,BIN"));
    EXPECT_EQ(line.fTXContinueOnXoff, port.fTXContinueOnXoff);
    EXPECT_EQ(line.fErrorChar, port.fErrorChar);
    EXPECT_EQ(line.XonLim, port.XonLim);
    EXPECT_EQ(line.XoffLim, port.XoffLim);
    EXPECT_EQ(line.XonChar, port.XonChar);
    EXPECT_EQ(line.XoffChar, port.XoffChar);
    EXPECT_EQ(line.ErrorChar, port.ErrorChar);
    EXPECT_EQ(line.EofChar, port.EofChar);
    EXPECT_EQ(line.EvtChar, port.EvtChar);
}

TEST(Win32LineState, FramingAndRtsFollowTheOpenString) {
    const struct {
        const char* open_string;
        BYTE byte_size, parity, stop_bits;
        DWORD rts;
    } cases[] = {
        {"COM1:9600,E,7,2,RS", 7, EVENPARITY, TWOSTOPBITS, RTS_CONTROL_DISABLE},
        {"COM1:9600,O,8,1.5", 8, ODDPARITY, ONE5STOPBITS, RTS_CONTROL_ENABLE},
        {"COM1:9600,M,5,1", 5, MARKPARITY, ONESTOPBIT, RTS_CONTROL_ENABLE},
        {"COM1:9600,S,6", 6, SPACEPARITY, ONESTOPBIT, RTS_CONTROL_ENABLE},
    };
    // Each letter maps to its parity constant, "1.5" maps to ONE5STOPBITS, and a missing stop-bit
    // field gives one stop bit. Without RS the RTS line is enabled rather than disabled.
    for (const auto& c : cases) {
        const DCB line = line_state_for(tangled_port_state(), *parse_serial_open_string(c.open_string));
        EXPECT_EQ(line.BaudRate, 9600U) << c.open_string;
        EXPECT_EQ(line.ByteSize, c.byte_size) << c.open_string;
        EXPECT_EQ(line.Parity, c.parity) << c.open_string;
        EXPECT_EQ(line.StopBits, c.stop_bits) << c.open_string;
        EXPECT_EQ(line.fRtsControl, c.rts) << c.open_string;
        // Even when a parity letter sets the framing, fParity stays 0, so parity is sent and
        // expected but never checked on arrival.
        EXPECT_EQ(line.fParity, 0U) << "parity errors never stop the line: " << c.open_string;
    }
}

TEST(Win32ReadOutcome, AFailedReadOrAnEmptyOneLosesTheLine) {
    const struct {
        bool succeeded;
        DWORD bytes_read;
        ReadOutcome expected;
    } cases[] = {
        {true, 1, ReadOutcome::bytes},
        {true, 5, ReadOutcome::bytes},
        {true, 0, ReadOutcome::line_lost},   // a read that cannot time out ends empty: the device is gone
        {false, 0, ReadOutcome::line_lost},  // a USB adapter pulled out
        {false, 3, ReadOutcome::line_lost},
    };
    // Only a read that succeeded with at least one byte counts as bytes; a success with 0 bytes
    // and any failure, even one reporting bytes, both mean the line is lost.
    for (const auto& c : cases)
        EXPECT_EQ(read_outcome(c.succeeded, c.bytes_read), c.expected) << c.succeeded << " " << c.bytes_read;
}

}  // namespace
}  // namespace osa::win32
