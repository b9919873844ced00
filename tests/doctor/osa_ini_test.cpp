// The doctor's writing of the board's port and speed into an owner's osa.ini: the two keys' lines
// change in place and every other byte stays; a missing or read-only file is refused and left as
// it was. Built for Linux and for Windows, where the read-only mark is the file's attribute.
#include "osa_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace osa::doctor {
namespace {

namespace fs = std::filesystem;

TEST(OsaIniLines, TheKeysChangeInPlaceAndEveryOtherByteStays) {
    const std::pair<std::string, std::string> cases[] = {
        // The owners' file: the two lines replaced, the rest and its CR LF kept.
        {"; the port\r\ncom=COM1:\r\nbaud=1200\r\nbusy=answer\r\n", "; the port\r\ncom=COM3:\r\nbaud=9600\r\nbusy=answer\r\n"},
        // A key as the programs read it, in any case and with spaces anywhere; LF kept.
        {"COM = com7 :\nBaud= 1200\n", "com=COM3:\nbaud=9600\n"},
        // No com= line before: appended with the file's line end.
        {"baud=1200\nlevel=05\n", "baud=9600\nlevel=05\ncom=COM3:\n"},
        // A last line without its end gets one first; a file without any gets CR LF.
        {"pv=uci", "pv=uci\r\ncom=COM3:\r\nbaud=9600\r\n"},
        {"", "com=COM3:\r\nbaud=9600\r\n"},
        // Every line of a key gets the value, the last one too, which the programs take.
        {"com=COM1:\r\n;com=COM5:\r\ncom=COM2:\r\nbaud=1200", "com=COM3:\r\n;com=COM5:\r\ncom=COM3:\r\nbaud=9600"},
        // No key: another key that begins alike, one behind a tab, one without "=".
        {"comport=2\n\tcom=COM2:\ncom\n", "comport=2\n\tcom=COM2:\ncom\ncom=COM3:\nbaud=9600\n"},
    };
    for (const auto& [before, after] : cases) EXPECT_EQ(with_port_lines(before, "COM3:", "9600"), after) << before;
}

struct FileCase {
    const char* name;
    std::optional<std::string> before;  // nothing: no file
    bool read_only;
    std::string refusal;                // a part of it; empty: written
    std::optional<std::string> after;
};

std::optional<std::string> contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(OsaIniFile, WrittenOrRefusedAndLeftAsItWas) {
    const FileCase cases[] = {
        {"written", "; mine\r\ncom=COM1:\r\n", false, "", "; mine\r\ncom=COM4:\r\nbaud=1200\r\n"},
        {"missing", std::nullopt, false, "does not exist; osa-doctor writes into an osa.ini that is there", std::nullopt},
        {"read-only", "com=COM1:\r\n", true, "is read-only", "com=COM1:\r\n"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = fs::path(testing::TempDir()) / (std::string("osa-ini-") + c.name + ".ini");
        if (c.before) std::ofstream(path, std::ios::binary) << *c.before;
        if (c.read_only) fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const std::string refusal = write_port_lines(path.string(), "COM4:", "1200");
        EXPECT_EQ(refusal.empty(), c.refusal.empty()) << refusal;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        EXPECT_EQ(contents(path), c.after);
        if (c.before) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(path);
    }
}

TEST(OsaIniChoice, TheOwnerNamesOneOfSeveralBoardsByItsNumber) {
    const std::vector<FoundBoard> boards{{{"COM3", 3, true, "", ""}, "9600", "OSA board v2.0"},
                                         {{"COM5", 5, true, "", ""}, "1200", "OSA board v1"}};
    const std::vector<std::string> lines = choice_lines(boards);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "  1  COM3 at 9600 baud: OSA board v2.0");
    EXPECT_EQ(lines[2], "  2  COM5 at 1200 baud: OSA board v1");
    const std::pair<std::string, std::optional<std::size_t>> replies[] = {
        {"1", 0}, {" 2 \r", 1}, {"", std::nullopt}, {"0", std::nullopt}, {"3", std::nullopt}, {"two", std::nullopt},
    };
    for (const auto& [reply, chosen] : replies) EXPECT_EQ(chosen_board(reply, boards.size()), chosen) << reply;
}

}  // namespace
}  // namespace osa::doctor
