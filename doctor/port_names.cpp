/*
 * Turns port numbers and device paths into the names the programs use and the text the doctor
 * prints about them. port_digits, port_name and default_port_of convert between digits, "COMn:"
 * and /dev/ttyS devices. target_line and lines_to_use build on them to describe a PortTarget and
 * to give the osa.ini lines, plus on Linux the OSA_COMn setting, that reach its device.
 */
#include "port_names.h"

#include "text.h"

namespace osa::doctor {
namespace {

bool is_usb_adapter(std::string_view device) {
    return starts_with(device, "/dev/ttyUSB") || starts_with(device, "/dev/ttyACM");
}

std::string variable_for(unsigned long com) { return "OSA_COM" + std::to_string(com); }

}  // namespace

std::string port_name(unsigned long com) { return "COM" + std::to_string(com) + ":"; }

std::optional<unsigned long> port_digits(std::string_view digits) {
    // The length check comes first, so a long run of digits is refused before it is read as a
    // number.
    if (digits.size() > 6) return std::nullopt;
    return decimal_number(digits, 999999);
}

std::optional<unsigned long> default_port_of(std::string_view device) {
    constexpr std::string_view prefix = "/dev/ttyS";
    if (!starts_with(device, prefix)) return std::nullopt;
    const auto number = port_digits(device.substr(prefix.size()));
    if (!number) return std::nullopt;
    // /dev/ttyS0 gives 1 and /dev/ttyS3 gives 4.
    return *number + 1;
}

std::string target_line(const PortTarget& target, bool posix) {
    std::string line = "Port " + target.device;
    // Off Linux, or for a port given as a device path, the line names the device alone.
    if (!posix || !target.named_as_com) return line;
    if (!target.variable.empty()) return line + " (" + port_name(target.com) + " maps to it through " + target.variable + ")";
    return line + " (" + port_name(target.com) + " maps to it while " + variable_for(target.com) + " is not set)";
}

std::vector<std::string> lines_to_use(const PortTarget& target, const std::string& baud, bool posix) {
    std::vector<std::string> lines{posix ? "osa.ini (in the folder the GUI starts the program in):"
                                         : "osa.ini (next to Quillrand.exe and Dorvane.exe, in the folder the GUI starts them in):",
                                   "  com=" + port_name(target.com), "  baud=" + baud};
    if (!posix) return lines;
    // A device that is not /dev/ttySn gives nothing, which compares unequal, so such a device
    // always gets the variable line.
    const bool default_device = default_port_of(target.device) == target.com;
    // With /dev/ttyS2 and COM3 the default mapping already reaches the device; a stable name still
    // gets the variable, which then names the device by that name.
    if (default_device && target.stable_name.empty()) {
        lines.push_back(port_name(target.com) + " opens " + target.device + " by itself: no " + variable_for(target.com) +
                        " setting is needed.");
        return lines;
    }
    const std::string path = target.stable_name.empty() ? target.device : target.stable_name;
    lines.push_back("and in the environment of the GUI (or a wrapper script):");
    lines.push_back("  " + variable_for(target.com) + "=" + path);
    if (target.stable_name.empty() && is_usb_adapter(target.device))
        lines.push_back("(" + target.device + " has no stable name in /dev/serial/by-id; the name may change when "
                        "adapters are plugged in another order: a udev rule gives it a fixed one)");
    return lines;
}

}  // namespace osa::doctor
