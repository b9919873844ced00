/*
 * Writes timestamped, direction-tagged, escaped lines to a trace file, flushing each so it is in
 * the file as soon as it is recorded.
 */
#include "link/trace.h"

#include <cstdio>
#include <stdexcept>

#include "text.h"

namespace osa::link {

Trace::Trace(const std::string& path) : file_(path) {
    if (!file_) throw std::runtime_error("cannot write the trace file " + path);
}

void Trace::record(std::int64_t ms, std::string_view direction, std::string_view bytes) {
    if (!file_.is_open()) return;
    char stamp[24];
    // Right-aligned in nine columns: 1500 gives five spaces, 1500, then a space.
    std::snprintf(stamp, sizeof stamp, "%9lld ", static_cast<long long>(ms));
    file_ << stamp << direction << escape_bytes(bytes) << '\n' << std::flush;
}

}  // namespace osa::link
