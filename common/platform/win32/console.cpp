// Standard input and output of the Windows programs.
//
// They are read and written with ReadFile and WriteFile on their handles, never through a
// text-mode stream, so CR LF arrives as the GUI sent it and every line leaves with exactly one
// CR LF. A write to a closed pipe fails harmlessly (Windows sends no signal); the failure is
// ignored. Once the program catches console control events, standard input is read by a thread of
// its own, so that waiting for the GUI is waiting on an event, and standard output is written by
// another, so that a write to a GUI that does not read can end at the ending.
#include "end_requested.h"
#include "win32_internal.h"
#include "run_trace.h"

#include <string>
#include <utility>

namespace osa {

using namespace win32;

namespace {

// Standard input as one read gives it: the bytes, and false once the input has ended. A closed
// pipe fails the read (ERROR_BROKEN_PIPE) and the end of a file reads 0 bytes; but a pipe that is
// still open, as PeekNamedPipe tells, reads 0 bytes for an empty message of the GUI's, and a
// message longer than the buffer comes in pieces (ERROR_MORE_DATA). Under Wine a Linux pipe reads
// 0 bytes at its end, and cannot be peeked into.
bool read_once(std::string& into) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr) && GetLastError() != ERROR_MORE_DATA) return false;
    into.append(buffer, got);
    return got > 0 || PeekNamedPipe(input, nullptr, 0, nullptr, nullptr, nullptr);
}

// Once a wait has to watch standard input beside the board, a deadline or the ending event, a
// thread of its own reads it (Windows has no wait on an anonymous pipe, and Wine's pipes cannot be
// peeked into); from then on the main thread takes standard input's bytes from here. The thread
// only reads.
struct InputReader {
    SRWLOCK lock = SRWLOCK_INIT;
    std::string bytes;
    bool ended = false;
    HANDLE ready = nullptr;  // set while bytes or the end wait to be taken; none without a thread
    bool tried = false;      // a thread that could not be made is not tried again
};
// Never destroyed: the thread may still wake (the GUI closes the pipe after "quit") while the
// process's static objects are torn down.
auto& input_reader = *new InputReader;

DWORD WINAPI read_input_for_ever(void*) {
    for (bool more = true; more;) {
        std::string got;
        more = read_once(got);
        AcquireSRWLockExclusive(&input_reader.lock);
        input_reader.bytes += got;
        input_reader.ended = !more;
        SetEvent(input_reader.ready);
        ReleaseSRWLockExclusive(&input_reader.lock);
    }
    return 0;
}

// The bytes the reader holds; false once the input has ended and all was taken.
bool take_from_reader(std::string& into) {
    AcquireSRWLockExclusive(&input_reader.lock);
    const bool had = !input_reader.bytes.empty();
    into += input_reader.bytes;
    input_reader.bytes.clear();
    const bool ended = input_reader.ended;
    if (!ended) ResetEvent(input_reader.ready);
    ReleaseSRWLockExclusive(&input_reader.lock);
    return had || !ended;
}

// A synchronous write to a pipe that the GUI does not read cannot be cut short (CancelSynchronousIo
// does not reach it under Wine), so the main thread hands each write to this thread and waits for
// it beside the ending event; a write that the ending meets is left to the thread.
struct OutputWriter {
    std::string bytes;         // the write handed over
    HANDLE handed = nullptr;   // auto-reset: bytes wait to be written; none without a thread
    HANDLE written = nullptr;  // auto-reset: they have been
    bool left = false;         // a write was left to the thread: the program is ending
};
// Never destroyed, as the reader's state: a write left to the thread may outlive main.
auto& output_writer = *new OutputWriter;

DWORD WINAPI write_output_for_ever(void*) {
    while (WaitForSingleObject(output_writer.handed, INFINITE) == WAIT_OBJECT_0) {
        write_all(GetStdHandle(STD_OUTPUT_HANDLE), output_writer.bytes);
        SetEvent(output_writer.written);
    }
    return 0;
}

}  // namespace

// A writer that cannot be made leaves standard output to blocking writes, as before the ending was
// caught.
void win32::start_output_writer() {
    if (output_writer.handed != nullptr) return;
    output_writer.handed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    output_writer.written = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const bool events = output_writer.handed != nullptr && output_writer.written != nullptr;
    const HANDLE thread = events ? CreateThread(nullptr, 0, write_output_for_ever, nullptr, 0, nullptr) : nullptr;
    if (thread != nullptr) {
        CloseHandle(thread);
        return;
    }
    trace_bytes(TraceTag::serial_line, "no writer thread for standard output (Windows error " +
                                           std::to_string(GetLastError()) + "): a GUI that does not read holds it up");
    for (HANDLE* event : {&output_writer.handed, &output_writer.written})
        if (*event != nullptr) CloseHandle(std::exchange(*event, nullptr));
}

// Without a thread standard input is read by blocking reads, and a wait that the board or a
// deadline also ends leaves it alone: the GUI is then served between the board's replies.
void win32::start_input_reader() {
    if (input_reader.tried) return;
    input_reader.tried = true;
    input_reader.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HANDLE thread =
        input_reader.ready != nullptr ? CreateThread(nullptr, 0, read_input_for_ever, nullptr, 0, nullptr) : nullptr;
    if (thread != nullptr) {
        CloseHandle(thread);
        return;
    }
    const std::string error = std::to_string(GetLastError());
    trace_bytes(TraceTag::serial_line, "no reader thread for standard input (Windows error " + error +
                                           "): the GUI is read between the board's replies");
    if (input_reader.ready != nullptr) CloseHandle(input_reader.ready);
    input_reader.ready = nullptr;
}

HANDLE win32::input_reader_event() { return input_reader.ready; }

void prepare_standard_streams() {}

bool read_standard_input(std::string& into) {
    (void)wait_for(no_port, true, std::nullopt);
    if (input_reader_event() != nullptr) return take_from_reader(into);
    return read_once(into);
}

// Anything but the write's end (the ending, or a wait that cannot be made) leaves the write to the
// thread and ends the program through its closing step.
void write_standard_output(std::string_view bytes) {
    if (output_writer.handed == nullptr) return write_all(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
    if (!output_writer.left) {
        output_writer.bytes.assign(bytes);
        SetEvent(output_writer.handed);
        const HANDLE events[] = {output_writer.written, ending_event()};
        output_writer.left = WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0;
        if (!output_writer.left) return;
    }
    throw EndRequested("ended from outside");
}

}  // namespace osa
