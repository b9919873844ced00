// The one write loop of the Win32 platform, for standard output and the serial port alike.
#include "win32_internal.h"

namespace osa::win32 {
namespace {

// What a write of the port put, once it has ended. A write that the ending meets (or a wait that
// cannot be made) gets ending_grace; one that the grace runs out on is cancelled and counts as failed.
DWORD end_of_write(HANDLE port, OVERLAPPED& request) {
    const HANDLE events[] = {request.hEvent, ending_event()};
    const auto grace = static_cast<DWORD>(ending_grace.count());
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 &&
        WaitForSingleObject(request.hEvent, grace) != WAIT_OBJECT_0) {
        (void)cancel(port, request);
        return 0;
    }
    const Transfer end = end_of(port, request);
    return end.succeeded ? end.count : 0;
}

// The count that one write put; 0 when it failed.
DWORD write_once(HANDLE handle, std::string_view bytes, OVERLAPPED* request) {
    const auto size = static_cast<DWORD>(bytes.size());
    DWORD put = 0;
    if (request == nullptr) return WriteFile(handle, bytes.data(), size, &put, nullptr) ? put : 0;
    if (!WriteFile(handle, bytes.data(), size, nullptr, request) && GetLastError() != ERROR_IO_PENDING) return 0;
    return end_of_write(handle, *request);
}

}  // namespace

void write_all(HANDLE handle, std::string_view bytes, OVERLAPPED* request) {
    while (!bytes.empty()) {
        const DWORD put = write_once(handle, bytes, request);
        if (put == 0) return;
        bytes.remove_prefix(put);
    }
}

}  // namespace osa::win32
