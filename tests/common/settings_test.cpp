/*
 * Checks how the player and the converter fill a Settings value from settings lines, from a
 * settings file on disk and from command-line arguments. Each program reads its own key set, so
 * the same line can count for one program and be ignored by the other. Lines are applied one after
 * another onto the defaults, so a later line overwrites an earlier one. The tests then read the
 * derived values: the converter's view, the flip number, the trace file, the serial open string
 * and whether usage was asked.
 */
#include "converter_loop.h"
#include "player_loop.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace osa {
namespace {

// Both key sets are built once; each test chooses which program a line is checked against.
const OwnKeys player = player_profile().own_keys;
const OwnKeys converter = converter_profile().own_keys;

// Starts from a default Settings and applies every line in order, so a repeated key keeps the
// value of its last line. No file is involved here.
Settings from_lines(const OwnKeys& own_keys, const std::vector<const char*>& lines) {
    Settings settings;
    for (const char* line : lines) apply_settings_line(settings, own_keys, line);
    return settings;
}

TEST(SettingsFile, KeysAreCaseBlindValuesKeepTheirCaseAndSpacesVanish) {
    // Keys match in any letter case, and spaces are dropped from key and value alike. So "name= My
    // Board" gives "MyBoard", while the letters of each value keep their case.
    const Settings s = from_lines(converter, {"COM = com3:", "Baud= 9600", "name= My Board", "MODUL=Mod 2"});
    EXPECT_EQ(s.port_name, "com3:");
    EXPECT_EQ(s.baud_text, "9600");
    EXPECT_EQ(converter_settings(s).engine_name, "MyBoard");
    EXPECT_EQ(converter_settings(s).module_name, "Mod2");
}

TEST(SettingsFile, LinesThatMatchNoKeyChangeNothing) {
    // These lines leave the defaults COM1:, 1200 and a flip of 0: a longer key, a tab before the
    // equals sign, a line prefixed with a byte-order mark, an empty line, a comment line, and
    // flip, which the converter does not own.
    const Settings s = from_lines(converter,
                                  {"comport=COM2:", "com\t=COM4:", "\xEF\xBB\xBF" "com=COM5:", "", "; comment", "flip=1"});
    EXPECT_EQ(s.port_name, "COM1:");
    EXPECT_EQ(s.baud_text, "1200");
    EXPECT_EQ(flip_setting(s), 0);
}

TEST(SettingsFile, TheLastLineWinsAndEmptyValuesAreTaken) {
    // A second com line replaces the first, and "com=" sets an empty port name instead of keeping
    // the default.
    EXPECT_EQ(from_lines(player, {"com=COM2:", "com=COM3:"}).port_name, "COM3:");
    EXPECT_EQ(from_lines(player, {"com="}).port_name, "");
}

TEST(SettingsFile, EachProgramReadsOnlyItsOwnKeys) {
    // The player keeps flip and drops name, modul and level, so the converter's view of its
    // settings shows empty strings. The converter is the reverse: it keeps level and ignores flip.
    const Settings player_settings = from_lines(player, {"name=X", "modul=Y", "level=05", "flip=1"});
    EXPECT_EQ(converter_settings(player_settings).engine_name, "");
    EXPECT_EQ(converter_settings(player_settings).level_text, "");
    EXPECT_EQ(flip_setting(player_settings), 1);
    const Settings converter_only = from_lines(converter, {"level=05", "flip=1"});
    EXPECT_EQ(converter_settings(converter_only).level_text, "05");
    EXPECT_EQ(flip_setting(converter_only), 0);
}

TEST(SettingsFile, PvNotationIsTheConvertersOwnOptIn) {
    // Only the value uci turns the flag on, in any case and with spaces around it. A later pv line
    // with another value turns it off again, and the player's keys ignore pv altogether.
    EXPECT_FALSE(converter_settings(from_lines(converter, {})).uci_pv);
    EXPECT_TRUE(converter_settings(from_lines(converter, {"pv=uci"})).uci_pv);
    EXPECT_TRUE(converter_settings(from_lines(converter, {"PV = UCI"})).uci_pv);
    EXPECT_FALSE(converter_settings(from_lines(converter, {"pv=uci", "pv=board"})).uci_pv);
    EXPECT_FALSE(converter_settings(from_lines(converter, {"pv=ucix"})).uci_pv);
    EXPECT_FALSE(converter_settings(from_lines(player, {"pv=uci"})).uci_pv);
}

// The opt-in keys of both programs: each is on only with its one value, in any case.
TEST(SettingsFile, BusyAndReconnectAreOnOnlyWithTheirValue) {
    const struct {
        std::vector<const char*> lines;
        BusyMode busy;
        bool reconnect;
    } cases[] = {
        {{}, BusyMode::wait, false},
        {{"busy=answer", "reconnect=on"}, BusyMode::answer, true},
        {{" Busy = ANSWER ", " Reconnect = ON "}, BusyMode::answer, true},
        {{"busy=wait", "reconnect=off"}, BusyMode::wait, false},
        {{"busy=answers", "reconnect=onx"}, BusyMode::wait, false},
        {{"busy=yes", "reconnect=1"}, BusyMode::wait, false},
        {{"busy=", "busyanswer", "; reconnect=on"}, BusyMode::wait, false},
        {{"busy=answer", "busy=wait", "reconnect=on", "reconnect=off"}, BusyMode::wait, false},
    };
    // Each case runs against both key sets, since busy and reconnect belong to both programs. A
    // failing case is labelled with its last line.
    for (const OwnKeys& own_keys : {player, converter})
        for (const auto& c : cases) {
            const Settings settings = from_lines(own_keys, c.lines);
            const char* last = c.lines.empty() ? "no line" : c.lines.back();
            EXPECT_EQ(settings.busy, c.busy) << last;
            EXPECT_EQ(settings.reconnect, c.reconnect) << last;
        }
}

TEST(SettingsFile, TracePathKeepsItsInnerSpacesInBothPrograms) {
    // Spaces around the key and around the value are trimmed, but the path keeps its inner spaces.
    // The value starts after the first equals sign, so "a=b c" survives whole, and a blank value
    // gives an empty path rather than none.
    const std::pair<const char*, const char*> cases[] = {
        {"trace=/tmp/osa.trace", "/tmp/osa.trace"},
        {" TRACE = C:\\Users\\Ann Lee\\osa-trace.txt  ", "C:\\Users\\Ann Lee\\osa-trace.txt"},
        {"Tr ace=a=b c", "a=b c"},
        {"trace=", ""},
        {"trace =   ", ""},
    };
    for (const OwnKeys& own_keys : {player, converter})
        for (const auto& [line, path] : cases) EXPECT_EQ(from_lines(own_keys, {line}).trace_path, path) << line;
    // With no trace line, or only lines whose key does not match exactly, the path stays nullopt,
    // which is not the same as an empty path.
    EXPECT_EQ(from_lines(player, {}).trace_path, std::nullopt);
    EXPECT_EQ(from_lines(player, {"traces=x", "trace\t=x", "; trace=x"}).trace_path, std::nullopt);
    EXPECT_EQ(from_lines(player, {"trace=a", "trace=b"}).trace_path, "b");
    // Trace lines do not disturb the keys after them.
    EXPECT_EQ(from_lines(player, {"trace=a", "trace=x", "com=COM2:"}).port_name, "COM2:");
}

TEST(SettingsFile, TheSettingsFileTraceWinsOverTheEnvironment) {
    struct Case {
        std::vector<const char*> lines;
        const char* osa_trace;
        const char* file;
    };
    // The environment value counts only when the settings hold no trace line. A trace line wins
    // even when it is empty, which gives no file, and an empty environment value also gives no
    // file.
    const Case cases[] = {
        {{}, nullptr, ""},
        {{}, "", ""},
        {{}, "/tmp/env.trace", "/tmp/env.trace"},
        {{"trace=ini.trace"}, "/tmp/env.trace", "ini.trace"},
        {{"trace="}, "/tmp/env.trace", ""},  // the file says: no trace
        {{"trace=ini.trace"}, nullptr, "ini.trace"},
    };
    for (const Case& c : cases) {
        Settings settings;
        for (const char* line : c.lines) apply_settings_line(settings, converter, line);
        // A null environment value is printed as "(unset)", because streaming a null char pointer
        // is undefined.
        EXPECT_EQ(trace_file(settings, c.osa_trace), c.file) << (c.osa_trace ? c.osa_trace : "(unset)");
    }
}

TEST(SettingsFile, FlipNumbers) {
    // Results are taken modulo 256: 256 gives 0, 257 gives 1, -1 gives 255 and &H101 gives 1. &H,
    // &O and &B select hex, octal and binary in either case. A prefix with no digits, or an
    // unknown prefix, gives 0, and digits stop at the first other character, so "12abc" is 12 and
    // "yes" is 0.
    const std::pair<const char*, int> cases[] = {
        {"1", 1},     {"yes", 0},   {"2", 2},      {"", 0},      {"&H1F", 31}, {"&hff", 255}, {"&O17", 15},
        {"&b101", 5}, {"&B", 0},    {"&X1", 0},    {"12abc", 12}, {"256", 0},  {"257", 1},    {"-1", 255},
        {"&H101", 1},
        // A number too long for any integer still gives the low 8 bits of its value: 10^23 - 1
        // is 255 modulo 256, since 256 divides 10^23.
        {"99999999999999999999999", 255}, {"100000000000000000000001", 1},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(flip_number(text), expected) << text;
}

TEST(SettingsFile, ReadFromDiskWithCrLfAndAnUnfinishedLastLine) {
    const auto path = std::filesystem::path(testing::TempDir()) / "osa-settings-test.ini";
    // Binary mode keeps the CR LF endings, a blank line sits in the middle and the last line has
    // no newline. The reader must therefore strip each CR and still take the final line.
    std::ofstream(path, std::ios::binary) << "com=COM2:\r\n\r\nbaud = 4800\r\nflip=&H01";
    Settings s;
    read_settings_file(s, player, path.string());
    // The file is removed right after reading; the checks use only the settings in memory.
    std::filesystem::remove(path);
    EXPECT_EQ(s.port_name, "COM2:");
    EXPECT_EQ(s.baud_text, "4800");
    EXPECT_EQ(flip_setting(s), 1);
}

TEST(SettingsFile, AMissingFileLeavesTheDefaults) {
    Settings s;
    read_settings_file(s, converter, "/nonexistent/osa.ini");
    // With no file every field keeps its default, seen whole through the serial open string for
    // port COM1: at 1200 baud.
    EXPECT_EQ(serial_open_string(s), "COM1:1200,N,8,1,CS0,DS0,CD0,RS,BIN");
}

TEST(Arguments, AreCountedUpToTheFirstEmptyOne) {
    // An argc of 4 covers prog, com2:, the empty string and 9600. Counting stops at the empty
    // argument, so 9600 is never taken, and argv[0] is never part of the result.
    const char* argv[] = {"prog", "com2:", "", "9600", nullptr};
    EXPECT_EQ(argument_list(4, argv), (std::vector<std::string>{"com2:"}));
    // 400 entries give 399 arguments, every one but the program name, so no cap applies at this
    // size.
    std::vector<const char*> many(400, "x");
    many[0] = "prog";
    EXPECT_EQ(argument_list(static_cast<int>(many.size()), many.data()).size(), 399U);
}

TEST(Arguments, OverrideTheFileUpperCasingOnlyThePortName) {
    Settings s = from_lines(player, {"com=COM3:", "baud=9600"});
    // Arguments replace the file's port and baud by position, and a third argument is ignored.
    // Only the port is upper-cased; the baud text is kept as given, even when it is not a number.
    apply_arguments(s, {"com2:", "4800x", "ignored"});
    EXPECT_EQ(s.port_name, "COM2:");
    EXPECT_EQ(s.baud_text, "4800x");
    Settings joined;
    apply_arguments(joined, {"COM2"});
    // The port is used as given, with no colon added, so "COM2" runs straight into the baud in the
    // open string.
    EXPECT_EQ(serial_open_string(joined).substr(0, 9), "COM21200,");
}

TEST(Arguments, UsageIsAskedOnlyByTheFirstArgument) {
    // Only "/?", "/h" or "/H" as the first argument ask for usage. A dash form, a longer word, a
    // later position or no arguments at all do not.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"/?"}, true}, {{"/h"}, true},      {{"/H"}, true},         {{"-h"}, false},
        {{"/help"}, false}, {{"COM1:", "/?"}, false}, {{}, false},
    };
    for (const auto& [arguments, expected] : cases) EXPECT_EQ(asks_for_usage(arguments), expected);
}

}  // namespace
}  // namespace osa
