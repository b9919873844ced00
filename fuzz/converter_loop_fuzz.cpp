// A UCI command stream and any board replies through the converter program's whole session.
#include "fake_platform.h"
#include "converter_loop.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fake_platform::run_session(std::string_view(reinterpret_cast<const char*>(data), size), osa::run_converter);
    return 0;
}
