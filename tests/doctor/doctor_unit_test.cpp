// The doctor's pure pieces: its command line, the port listing, the port names and the lines to
// use, the reading of the reply and the words for each finding.
#include "findings.h"
#include "listing.h"
#include "doctor_options.h"
#include "port_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace osa::doctor {
namespace {

// Ends every line with a newline, so the tests can look for parts that span lines or end in \n; an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// One accepted command line: the mode it must give, the port and speed as typed, and the wait that
// reply_wait_ms derives from the options.
struct ArgumentCase {
    std::vector<std::string> arguments;
    Mode mode;
    std::string port;
    std::string baud;
    unsigned wait;
};

TEST(DoctorArguments, AcceptedCommandLines) {
    // The speed defaults to the text 1200, and the wait to check_wait_ms for a check or
    // scan_wait_ms for a scan, unless --wait comes before or after the port. Help is chosen after
    // a port, or before a --wait that lacks its value. A lone "-" is a port, and "--" after
    // --write-ini is taken as its path. --write-ini with --no-check gives Mode::write, and both
    // may repeat.
    const ArgumentCase cases[] = {
        {{}, Mode::list, "", "1200", check_wait_ms},
        {{"/dev/ttyUSB0"}, Mode::check, "/dev/ttyUSB0", "1200", check_wait_ms},
        {{"COM3:", "9600"}, Mode::check, "COM3:", "9600", check_wait_ms},
        {{"--wait", "500", "COM1"}, Mode::check, "COM1", "1200", 500},
        {{"COM1", "--wait", "500"}, Mode::check, "COM1", "1200", 500},
        {{"--scan"}, Mode::scan, "", "1200", scan_wait_ms},
        {{"--scan", "--wait", "200"}, Mode::scan, "", "1200", 200},
        {{"--scan", "/dev/pts/4"}, Mode::scan, "/dev/pts/4", "1200", scan_wait_ms},
        {{"COM1:", "--help"}, Mode::help, "", "1200", check_wait_ms},
        {{"-h"}, Mode::help, "", "1200", check_wait_ms},
        {{"--help", "--wait=500"}, Mode::help, "", "1200", check_wait_ms},
        {{"-h", "--wait"}, Mode::help, "", "1200", check_wait_ms},
        {{"-"}, Mode::check, "-", "1200", check_wait_ms},
        {{"--write-ini", "--", "COM1"}, Mode::check, "COM1", "1200", check_wait_ms},
        {{"--scan", "--write-ini", "C:\\OSA\\osa.ini"}, Mode::scan, "", "1200", scan_wait_ms},
        {{"COM2:", "9600", "--write-ini", "osa.ini"}, Mode::check, "COM2:", "9600", check_wait_ms},
        {{"--write-ini", "osa.ini", "--no-check", "com4"}, Mode::write, "com4", "1200", check_wait_ms},
        {{"--write-ini", "a.ini", "--write-ini", "b.ini", "--no-check", "--no-check", "COM3", "9600"}, Mode::write, "COM3",
         "9600", check_wait_ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ParsedArguments parsed = parse_arguments(c.arguments);
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->mode, c.mode);
        // The help mode carries no port, speed or wait to check.
        if (c.mode == Mode::help) continue;
        EXPECT_EQ(parsed.options->port, c.port);
        EXPECT_EQ(parsed.options->baud, c.baud);
        EXPECT_EQ(reply_wait_ms(*parsed.options), c.wait);
    }
}

// The whole message, as osa-doctor prints it after "osa-doctor: ".
TEST(DoctorArguments, RefusedCommandLinesSayWhy) {
    // The range is checked on the text as typed: "0000000001" is refused though its value is 1,
    // and an empty value is quoted as "".
    const std::string wait_range = "--wait takes milliseconds from 1 to 600000, not ";
    // The refusals fit a left-to-right reading that stops at the first fault: "-x -h" fails on -x,
    // while --wait takes the next word as its value even when that word is --help. Options have no
    // NAME=VALUE form, a lone "--" is refused, and a repeated --wait has each of its values
    // checked.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--wait"}, "--wait needs a time in milliseconds"},
        {{"--wait", "0", "COM1"}, wait_range + "\"0\""},
        {{"--wait", "600001"}, wait_range + "\"600001\""},
        {{"--wait", ""}, wait_range + "\"\""},
        {{"--wait", "0000000001", "COM1"}, wait_range + "\"0000000001\""},
        {{"--wait", "500", "--wait", "0"}, wait_range + "\"0\""},
        {{"--wait", "--help"}, wait_range + "\"--help\""},
        {{"--wait=500"}, "unknown option --wait=500"},
        {{"--write-ini=osa.ini", "COM1"}, "unknown option --write-ini=osa.ini"},
        {{"-hx"}, "unknown option -hx"},
        {{"-hx", "--wait", "0"}, "unknown option -hx"},
        {{"-x", "-h"}, "unknown option -x"},
        {{"--wait", "1", "-y"}, "unknown option -y"},
        {{"COM1", "--unknown"}, "unknown option --unknown"},
        {{"--", "COM1"}, "unknown option --"},
        {{"COM1", "fast"}, "the speed is a number of baud such as 1200 or 9600, not \"fast\""},
        {{"COM1", "0"}, "the speed is a number of baud such as 1200 or 9600, not \"0\""},
        {{"COM1", "1200", "x"}, "too many arguments: one port and one speed at most"},
        {{"--scan", "--scan", "COM1", "9600"}, "--scan tries both speeds itself: leave out the speed"},
        {{"", "1200"}, "the port name is empty"},
        {{"--write-ini"}, "--write-ini needs the path of an osa.ini"},
        {{"--write-ini", "", "COM1"}, "--write-ini needs the path of an osa.ini"},
        {{"--write-ini", "osa.ini"}, "--write-ini needs --scan or a port: it writes the port of the board that answers"},
        {{"--no-check", "--no-check"}, "--no-check goes with --write-ini FILE"},
        {{"--write-ini", "osa.ini", "--no-check", "--scan"}, "--no-check writes the port named, it tries none: leave out --scan"},
        {{"--write-ini", "osa.ini", "--no-check", "/dev/ttyUSB0"},
         "--no-check needs the port as COMn: (and the speed, 1200 by default)"},
    };
    for (const auto& [arguments, why] : cases) {
        SCOPED_TRACE(joined(arguments));
        const ParsedArguments parsed = parse_arguments(arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.error, why);
    }
}

// A port argument means the port that the programs open for it as a port name.
TEST(DoctorPortNames, ComNumbers) {
    // The prefix ignores case. COM, SER and LPT names with no number, or with 0, all give port 1,
    // and leading zeros are dropped. Text after the colon, or a letter in place of the number,
    // makes the name no COM port.
    const std::pair<std::string, std::optional<unsigned long>> cases[] = {
        {"COM1:", 1},  {"com3", 3},           {"Com12:", 12},       {"COM0:", 1},  {"COM01:", 1},
        {"COM:", 1},   {"COM", 1},            {"SER:", 1},          {"ser:", 1},   {"LPT1:", 1},
        {"COM1234567:", 1234567},             {"COMX:", std::nullopt},             {"COM1:x", std::nullopt},
        {"/dev/ttyS0", std::nullopt},         {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(osa::port_of_argument(name), number) << name;
    // default_port_of maps /dev/ttySn to n+1, so ttyS0 gives 1 and ttyS3 gives 4. A ttyS without a
    // digit, or a device of another family, gives none.
    EXPECT_EQ(default_port_of("/dev/ttyS0"), 1u);
    EXPECT_EQ(default_port_of("/dev/ttyS3"), 4u);
    EXPECT_EQ(default_port_of("/dev/ttyS"), std::nullopt);
    EXPECT_EQ(default_port_of("/dev/ttyUSB0"), std::nullopt);
}

TEST(DoctorPortNames, TargetLines) {
    // These cases fill five fields. The first two are the device and the COM number. Next is a
    // flag that makes the line tell how the COM name reaches the device. Then comes the setting
    // that maps it; when empty, the line speaks of the fallback used while OSA_COMn is unset. Last
    // is a stable name.
    PortTarget named{"/dev/ttyUSB0", 1, true, "OSA_COM1", ""};
    EXPECT_EQ(target_line(named, true), "Port /dev/ttyUSB0 (COM1: maps to it through OSA_COM1)");
    PortTarget fallback{"/dev/ttyS2", 3, true, "", ""};
    EXPECT_EQ(target_line(fallback, true), "Port /dev/ttyS2 (COM3: maps to it while OSA_COM3 is not set)");
    // With the flag false, the line names the device alone, and a false second argument does the
    // same whatever the flag says.
    PortTarget path{"/dev/ttyACM0", 1, false, "", ""};
    EXPECT_EQ(target_line(path, true), "Port /dev/ttyACM0");
    EXPECT_EQ(target_line(PortTarget{"COM4", 4, true, "", ""}, false), "Port COM4");
}

// One target with its speed and platform, and the lines expected after the first three; of those
// three, the loop checks the com= and baud= lines.
struct LinesCase {
    PortTarget target;
    std::string baud;
    bool posix;
    std::vector<std::string> expected_tail;  // the lines after com= and baud=
};

TEST(DoctorPortNames, LinesToUse) {
    // A stable name under /dev/serial/by-id. The first case expects it in the OSA_COM1 line in
    // place of /dev/ttyUSB0, though that target's flag is false and its setting name is empty.
    const std::string by_id = "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0";
    const LinesCase cases[] = {
        // A stable name wins over the device it points to.
        {{"/dev/ttyUSB0", 1, false, "", by_id}, "1200", true,
         {"and in the environment of the GUI (or a wrapper script):", "  OSA_COM1=" + by_id}},
        // COM3: reaches /dev/ttyS2 by itself.
        {{"/dev/ttyS2", 3, true, "", ""}, "9600", true, {"COM3: opens /dev/ttyS2 by itself: no OSA_COM3 setting is needed."}},
        // A USB adapter without a stable name gets the warning about changing names.
        {{"/dev/ttyUSB1", 2, true, "OSA_COM2", ""}, "1200", true,
         {"and in the environment of the GUI (or a wrapper script):", "  OSA_COM2=/dev/ttyUSB1",
          "(/dev/ttyUSB1 has no stable name in /dev/serial/by-id; the name may change when adapters are plugged in "
          "another order: a udev rule gives it a fixed one)"}},
        {{"/dev/pts/3", 1, true, "OSA_COM1", ""}, "1200", true,
         {"and in the environment of the GUI (or a wrapper script):", "  OSA_COM1=/dev/pts/3"}},
        // Windows has no environment line.
        {{"COM4", 4, true, "", ""}, "9600", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.device);
        const auto lines = lines_to_use(c.target, c.baud, c.posix);
        // Asserted first, so the indexing below never reads past a shorter result. lines[0] goes
        // unchecked, and the com= line is built from the target's number whatever the device is.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[1], "  com=COM" + std::to_string(c.target.com) + ":");
        EXPECT_EQ(lines[2], "  baud=" + c.baud);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), c.expected_tail);
    }
}

TEST(DoctorListing, OrderAndFilterOfLinuxPorts) {
    // The facts linux_ports works from: the names under /dev, the ttyS names listed as real UARTs,
    // stable links with their targets, and the details for each device.
    DeviceFacts facts;
    // Of these twelve names the listing keeps ttyUSB0, ttyUSB2, ttyUSB10, ttyACM0, ttyS0 and
    // ttyS10. It drops tty0, ttyprintk, a bare ttyUSB and ttyUSB1x, and also ttyS1 and ttyS3,
    // which are not in real_uarts.
    facts.dev_names = {"ttyS1", "ttyUSB10", "tty0", "ttyACM0", "ttyS0", "ttyUSB2", "ttyUSB", "ttyUSB1x",
                       "ttyS10", "ttyprintk", "ttyS3", "ttyUSB0"};
    facts.real_uarts = {"ttyS0", "ttyS10"};
    facts.stable_names = {{"/dev/serial/by-id/usb-b", "/dev/ttyUSB2"}, {"/dev/serial/by-id/usb-a", "/dev/ttyUSB0"}};
    facts.details = {{"ttyUSB0", "ftdi_sio, FTDI FT232R [0403:6001]"}, {"ttyS0", "serial8250"}};
    // Stable names come first, in path order even though they are given in the other order. USB
    // devices follow by number, so 10 comes after 2, then ACM, then ttyS.
    const auto ports = linux_ports(facts);
    std::vector<std::string> paths;
    for (const auto& port : ports) paths.push_back(port.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/dev/serial/by-id/usb-a", "/dev/serial/by-id/usb-b", "/dev/ttyUSB0",
                                               "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyS0",
                                               "/dev/ttyS10"}));
    // A stable-name entry points at its device and takes that device's details, while a plain
    // entry leaves its device empty.
    EXPECT_EQ(ports[0].device, "/dev/ttyUSB0");
    EXPECT_EQ(ports[0].details, "ftdi_sio, FTDI FT232R [0403:6001]");
    EXPECT_EQ(ports[2].device, "");
    EXPECT_EQ(stable_name_for("/dev/ttyUSB2", ports), "/dev/serial/by-id/usb-b");
    EXPECT_EQ(stable_name_for("/dev/ttyUSB10", ports), std::nullopt);

    // The scan skips ttyUSB0 and ttyUSB2, which the stable names already reach, so no device is
    // tried twice in one scan.
    EXPECT_EQ(ports_to_scan(ports),
              (std::vector<std::string>{"/dev/serial/by-id/usb-a", "/dev/serial/by-id/usb-b", "/dev/ttyUSB10",
                                        "/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS10"}));

    // In the Linux form, a stable name is printed with an arrow to its device, and details follow
    // in parentheses after two spaces.
    const std::string text = joined(listing_lines(ports, true));
    EXPECT_NE(text.find("  /dev/serial/by-id/usb-a -> /dev/ttyUSB0  (ftdi_sio, FTDI FT232R [0403:6001])\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  /dev/ttyS0  (serial8250)\n"), std::string::npos) << text;
}

TEST(DoctorListing, WindowsPortsByNumber) {
    // Each pair is a device name and its COM name. Ports come out in numeric COM order, COM10
    // last, with the device name as their details.
    const auto ports = windows_ports({{"\\Device\\Serial0", "COM1"}, {"\\Device\\VCP0", "COM10"}, {"\\Device\\Serial1", "COM2"}});
    std::vector<std::string> paths;
    for (const auto& port : ports) paths.push_back(port.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"COM1", "COM2", "COM10"}));
    EXPECT_EQ(ports[2].details, "\\Device\\VCP0");
}

TEST(DoctorListing, NothingFoundSaysWhatToCheck) {
    // With no port found, each platform's text gives its own hint; the Linux one mentions dmesg.
    EXPECT_NE(joined(listing_lines({}, true)).find("dmesg"), std::string::npos);
    EXPECT_NE(joined(listing_lines({}, false)).find("CH340"), std::string::npos);
}

TEST(DoctorReply, ReadUpToTheEndOfReply) {
    // reply_end gives the index just past the first \x17 byte, or npos without one: 18 for the
    // 18-byte reply, and 8 where more bytes follow. identification_of trims spaces and stops at
    // \r\n or at a control byte such as \x01. It works without an end and keeps bytes above 0x7F.
    const std::tuple<std::string, std::size_t, std::string> cases[] = {
        {"OSA board v2.0\r\n>\x17", 18, "OSA board v2.0"},
        {">\x17", 2, ""},
        {"  Id \x01\x02\x17more\x17", 8, "Id"},
        {"no end\r\n>", std::string::npos, "no end"},
        {"", std::string::npos, ""},
        {"\xC4t\x17", 3, "\xC4t"},
    };
    for (const auto& [bytes, end, identification] : cases) {
        EXPECT_EQ(reply_end(bytes), end) << bytes;
        EXPECT_EQ(identification_of(bytes), identification) << bytes;
    }
}

// Only the speed and RTS off are set. The defaults read as 8 data bits, no parity, 1 stop bit and
// no flow control.
SerialSettings line(std::uint32_t speed) {
    SerialSettings settings;
    settings.speed = speed;
    settings.rts_off = true;
    return settings;
}

TEST(DoctorFindings, LineDescription) {
    EXPECT_EQ(line_description(line(1200)), "1200 baud, 8 data bits, no parity, 1 stop bit, RTS off, no flow control");
    // Without rts_off, the RTS part is left out, and a stop_bits of "2" takes the plural.
    SerialSettings odd;
    odd.speed = 9600;
    odd.parity = Parity::odd;
    odd.data_bits = 7;
    odd.stop_bits = "2";
    EXPECT_EQ(line_description(odd), "9600 baud, 7 data bits, odd parity, 2 stop bits, no flow control");
}

// One finding to render: the check result, the port, the platform, and the parts its text must and
// must not hold.
struct FindingCase {
    const char* name;
    PortCheck check;
    PortTarget target;
    bool posix;
    std::vector<std::string> wanted;    // parts of the text
    std::vector<std::string> unwanted;  // parts it must not hold
};

TEST(DoctorFindings, EachFindingSaysWhatToDo) {
    const PortTarget usb{"/dev/ttyUSB0", 1, false, "", ""};
    const PortTarget com2{"/dev/ttyS1", 2, true, "", ""};
    // The fields in order: the outcome, the system's error text, the device's group, and whether
    // the user is in that group. Then the processes holding the lock, the other processes with the
    // device open, and the bytes received. A last flag is set here only for the three outcomes
    // that read from the line.
    PortCheck answered{Outcome::answered, "", "", false, {}, {}, "OSA board v2.0\r\n>\x17", true};
    PortCheck silent{Outcome::silent, "", "", false, {}, {}, "", true};
    // Built with an explicit length, because the literal holds a zero byte that would otherwise
    // end the string after one byte.
    PortCheck garbled{Outcome::incomplete, "", "", false, {}, {}, std::string("\xF0\x00\xFE", 3), true};
    PortCheck denied{Outcome::permission_denied, "Permission denied", "dialout", false, {}, {}, "", false};
    PortCheck denied_member{Outcome::permission_denied, "Permission denied", "dialout", true, {}, {}, "", false};
    PortCheck denied_root{Outcome::permission_denied, "Permission denied", "root", false, {}, {}, "", false};
    // busy lists two processes that have the device open and none that holds the lock. locked also
    // names a lock holder, which turns "in use by" into "is locked by", followed by the other
    // processes.
    PortCheck busy{Outcome::busy, "", "", false, {}, {{812, "ModemManager"}, {4711, "Dorvane"}}, "", false};
    PortCheck locked{Outcome::busy, "", "", false, {{4711, "Dorvane"}}, {{812, "ModemManager"}}, "", false};
    PortCheck busy_unknown{Outcome::busy, "", "", false, {}, {}, "", false};
    PortCheck missing{Outcome::missing, "No such file or directory", "", false, {}, {}, "", false};
    PortCheck refused{Outcome::settings_refused, "Invalid argument", "", false, {}, {}, "", false};
    PortCheck not_serial{Outcome::not_serial, "Inappropriate ioctl for device", "", false, {}, {}, "", false};
    // On a 1200 baud line the advice names 9600 as the other speed. The permission texts differ by
    // group membership and by a root group. A busy port with no known process points to fuser, and
    // the Windows cases leave out the Linux tools and settings.
    const FindingCase cases[] = {
        {"answered", answered, usb, true,
         {"Opened.\n", "Line set to 1200 baud", "Received 18 bytes: OSA board v2.0\\r\\n>\\x17\n", "Sent CLOSE.\n",
          "The board answered: OSA board v2.0\n"},
         {"other speed"}},
        {"silent", silent, usb, true,
         {"Received nothing.\n", "No answer within 3000 ms.", "osa-doctor /dev/ttyUSB0 9600", "--scan /dev/ttyUSB0"},
         {"answered"}},
        {"garbled", garbled, com2, true,
         {"Received 3 bytes: \\xF0\\x00\\xFE\n", "another speed", "osa-doctor COM2: 9600"}, {"answered"}},
        {"denied", denied, usb, true,
         {"Permission denied", "group dialout, and you are not in that group", "sudo usermod -aG dialout $USER",
          "log out and in again"},
         {"Opened."}},
        {"denied member", denied_member, usb, true, {"you are in that group", "MODE=\"0660\""}, {"usermod"}},
        {"denied root", denied_root, usb, true,
         {"group root: only root", "GROUP=\"dialout\", MODE=\"0660\"", "sudo usermod -aG dialout $USER"},
         {"usermod -aG root"}},
        {"busy", busy, usb, true,
         {"in use by process 812 (ModemManager), process 4711 (Dorvane).", "ModemManager", "brltty"}, {"Opened."}},
        {"locked", locked, usb, true,
         {"is locked by process 4711 (Dorvane).\nIt is also open in process 812 (ModemManager).\n"}, {"in use by"}},
        {"busy unknown", busy_unknown, usb, true, {"sudo fuser -v /dev/ttyUSB0"}, {}},
        {"busy on Windows", busy_unknown, PortTarget{"COM3", 3, true, "", ""}, false, {"in use by another program."},
         {"fuser", "brltty"}},
        {"missing", missing, com2, true, {"/dev/ttyS1 does not exist", "OSA_COM2=/dev/ttyUSB0", "dmesg"}, {"Opened."}},
        {"missing on Windows", missing, PortTarget{"COM3", 3, true, "", ""}, false, {"Device Manager"}, {"OSA_COM3"}},
        {"refused", refused, usb, true, {"The line settings (1200 baud, 8 data bits", "were refused (Invalid argument)"}, {}},
        {"not serial", not_serial, usb, true, {"no serial line (Inappropriate ioctl for device)"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is rendered at 1200 baud with a 3000 ms wait, which is the number the silent
        // case expects in its text.
        const std::string text = joined(check_lines(c.target, line(1200), 3000, c.check, c.posix));
        for (const auto& part : c.wanted) EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
        for (const auto& part : c.unwanted) EXPECT_EQ(text.find(part), std::string::npos) << part << "\nin:\n" << text;
    }
}

// The other speed follows from the line's speed, so a silent 9600 line points back to 1200.
TEST(DoctorFindings, TheOtherSpeedFrom9600Is1200) {
    const PortCheck silent{Outcome::silent, "", "", false, {}, {}, "", true};
    const std::string text = joined(check_lines({"/dev/ttyUSB0", 1, false, "", ""}, line(9600), 1500, silent, true));
    EXPECT_NE(text.find("osa-doctor /dev/ttyUSB0 1200"), std::string::npos) << text;
}

TEST(DoctorFindings, ScanSummaries) {
    // One summary per port and speed in a scan. A lock holder is named in place of the plain
    // openers, and garbled bytes are shown escaped.
    const std::pair<PortCheck, std::string> cases[] = {
        {{Outcome::answered, "", "", false, {}, {}, "Board\x17", true}, "answered: Board"},
        {{Outcome::silent, "", "", false, {}, {}, "", true}, "no answer"},
        {{Outcome::incomplete, "", "", false, {}, {}, "\x01", true}, "garbled bytes, no end of reply: \\x01"},
        {{Outcome::busy, "", "", false, {}, {{9, "brltty"}}, "", false}, "in use by process 9 (brltty)"},
        {{Outcome::busy, "", "", false, {{5, "Quillrand"}}, {{9, "brltty"}}, "", false}, "locked by process 5 (Quillrand)"},
        {{Outcome::permission_denied, "", "uucp", false, {}, {}, "", false}, "permission denied (group uucp)"},
        {{Outcome::open_failed, "I/O error", "", false, {}, {}, "", false}, "cannot open: I/O error"},
    };
    for (const auto& [check, summary] : cases) EXPECT_EQ(scan_summary(check), summary);
}

}  // namespace
}  // namespace osa::doctor
