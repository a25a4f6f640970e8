// System information and memory figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/HookRecorder.h"
#include "platform/RegistryStore.h"
#include "util/CMemoryStatus.h"
#include "util/COSInfo.h"

using namespace platform;

namespace {

// Reads only the first line of the file; a file that cannot be opened gives an empty string, so a
// later comparison fails instead of throwing.
std::string firstLine(const std::string& file) {
    std::ifstream in(file);
    std::string s;
    std::getline(in, s);
    return s;
}

// Runs a shell command and gathers everything it prints, then strips trailing newlines and
// carriage returns so the result compares equal to a bare name; a command that cannot start yields
// an empty string.
std::string commandOutput(const char* command) {
    std::string out;
    if (FILE* p = ::popen(command, "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

struct TrimCase { std::string in; std::string out; };

// TrimNulls keeps what stands before the first NUL and drops the rest, so a leading NUL gives an
// empty string and text without any NUL comes back whole.
TEST(COSInfo, TrimNullsCutsAtTheFirstNul) {
    const TrimCase cases[] = {
        {"no nul", "no nul"},
        {std::string("\0starts", 7), ""},
        {std::string("ab\0cd\0", 6), "ab"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(COSInfo::TrimNulls(c.in), c.out);
}

// FormatGUID prints the first three fields as upper-case hex with leading zeros dropped, and each
// of the last eight bytes separately without padding, so the last field spans 8 to 16 digits, as
// the pattern below allows.
TEST(COSInfo, GuidFieldsInUpperCaseHexWithoutLeadingZeros) {
    const unsigned char a[16] = {0x00, 0x00, 0x00, 0x01, 0x00, 0x0A, 0xBC, 0xDE,
                                 0x00, 0x0F, 0x10, 0xFF, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(COSInfo::FormatGUID(a), "{1-A-BCDE-0F10FF1234}");
    const unsigned char b[16] = {0xDE, 0xAD, 0xBE, 0xEF, 0xFF, 0xFF, 0x12, 0x34,
                                 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89};
    EXPECT_EQ(COSInfo::FormatGUID(b), "{DEADBEEF-FFFF-1234-ABCDEF123456789}");
    COSInfo os;
    const std::regex form("\\{[0-9A-F]{1,8}-[0-9A-F]{1,4}-[0-9A-F]{1,4}-[0-9A-F]{8,16}\\}");
    // Two GUIDs taken from the same object must differ, so each call makes a new one rather than
    // returning a stored value.
    const std::string g1 = os.GUID(), g2 = os.GUID();
    EXPECT_TRUE(std::regex_match(g1, form)) << g1;
    EXPECT_NE(g1, g2);
}

struct ColourCase { int bits; int planes; std::int64_t colours; };

// The colour count is two raised to bits per pixel times planes: 24 x 1 gives 16777216, 1 x 4
// gives 2^4 = 16, and 32 bits gives 4294967296, which only fits because the expected field is
// 64-bit.
TEST(COSInfo, DisplayColoursFromTheScreen) {
    const ColourCase cases[] = {{24, 1, 16777216}, {16, 1, 65536}, {8, 1, 256}, {1, 4, 16}, {32, 1, 4294967296LL}};
    COSInfo os;
    for (const auto& c : cases) {
        ScreenInfo s;
        s.bitsPerPixel = c.bits;
        s.planes = c.planes;
        vtest::ScreenOverride screen(s);
        EXPECT_EQ(os.DisplayColors(), c.colours) << c.bits;
    }
    // With no screen provider installed the count is 0; the old provider is put back so later
    // tests still see a screen.
    auto old = SetScreenInfoProvider({});
    EXPECT_EQ(os.DisplayColors(), 0);
    SetScreenInfoProvider(std::move(old));
}

// 120 logical pixels per inch counts as large fonts and 96 does not; the work area comes back
// unchanged through the four reference arguments, in the order left, top, width, height.
TEST(COSInfo, LargeFontsAndWorkAreaFromTheScreen) {
    ScreenInfo s;
    s.logPixelsX = 120;
    s.workLeft = 0;
    s.workTop = 30;
    s.workWidth = 1920;
    s.workHeight = 1050;
    COSInfo os;
    {
        vtest::ScreenOverride screen(s);
        EXPECT_TRUE(os.LargeFonts());
        std::array<short, 4> area{-1, -1, -1, -1}; // left, top, width, height
        os.GetWorkArea(area[0], area[1], area[2], area[3]);
        EXPECT_EQ(area, (std::array<short, 4>{0, 30, 1920, 1050}));
    }
    // The first override ended with its scope, so this second one is the only screen in force.
    s.logPixelsX = 96;
    vtest::ScreenOverride screen(s);
    EXPECT_FALSE(os.LargeFonts());
}

TEST(COSInfo, SaneValuesOfThisSystem) {
    COSInfo os;
    int major = 0, minor = 0, patch = 0;
    // At least major and minor must parse from the kernel release; patch stays 0 when the release
    // has only two parts.
    ASSERT_GE(std::sscanf(firstLine("/proc/sys/kernel/osrelease").c_str(), "%d.%d.%d", &major, &minor, &patch), 2);
    EXPECT_EQ(os.OSMajorVersion(), major);
    EXPECT_EQ(os.OSMinorVersion(), minor);
    // The build number is the patch number masked to its low 15 bits.
    EXPECT_EQ(os.OSBuild(), patch & 0x7FFF);
    EXPECT_EQ(os.WindowsType(), 2);
    EXPECT_EQ(os.SystemName(), "Linux");
    EXPECT_FALSE(os.OSAdditional().empty());
    EXPECT_EQ(os.ComputerName(), firstLine("/proc/sys/kernel/hostname"));
    EXPECT_EQ(os.UserName(), commandOutput("id -un"));
    EXPECT_EQ(os.WindowsDirectory(), "/usr");
    EXPECT_EQ(::access(os.SystemDirectory().c_str(), R_OK), 0);
    EXPECT_EQ(os.TempPath().back(), '/');
    // TempFile keeps only the first three characters of the prefix, appends 1.TMP and places it in
    // the temp folder; a prefix shorter than three characters is used whole.
    EXPECT_EQ(os.TempFile("varnello"), os.TempPath() + "var1.TMP");
    EXPECT_EQ(os.TempFile("v"), os.TempPath() + "v1.TMP");
    EXPECT_TRUE(os.Beep());
    EXPECT_FALSE(os.ScreenSaverActive());
    EXPECT_EQ(os.ScreenSaverTimeout(), 0);
}

// The stored name is followed by a NUL and junk; DefaultUserName cuts at the NUL, the same way
// TrimNulls does.
TEST(COSInfo, DefaultNamesFromTheUsersRegistry) {
    vtest::RegistryRedirect reg;
    RegistryKey key =
        RegistryKey::Create(HKEY_CURRENT_USER, "Software\\Microsoft\\MS Setup (ACME)\\User Info", KEY_ALL_ACCESS);
    key.SetString("DefCompany", "ZUR");
    key.SetValue("DefName", RegValue::Raw(REG_SZ, std::string("Ann\0junk", 8)));
    COSInfo os;
    EXPECT_EQ(os.DefaultCompanyName(), "ZUR");
    EXPECT_EQ(os.DefaultUserName(), "Ann");
}

// Renaming is refused: the name stays as it was, and exactly one OK-only box reports error 70,
// titled with the property name.
TEST(COSInfo, RenamingTheMachineIsRefusedWithAMessage) {
    vtest::HookRecorder rec;
    COSInfo os;
    const std::string before = os.ComputerName();
    os.SetComputerName("other-name");
    EXPECT_EQ(os.ComputerName(), before);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].prompt, "Error: 70. Permission denied");
    EXPECT_EQ(rec.messages[0].title, "ComputerName");
    EXPECT_EQ(rec.messages[0].buttons, vbOKOnly);
}

// Sixty-four bits would mean 2^64 colours, which does not fit in a signed 64-bit value, so the
// result is 0 and one Overflow box titled DisplayColors is shown.
TEST(COSInfo, AScreenTooDeepIsReportedInItsOwnBox) {
    vtest::HookRecorder rec;
    ScreenInfo s;
    s.bitsPerPixel = 64;
    vtest::ScreenOverride screen(s);
    EXPECT_EQ(COSInfo().DisplayColors(), 0);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].prompt, "Error: 6. Overflow");
    EXPECT_EQ(rec.messages[0].title, "DisplayColors");
}

// /proc/meminfo read by the test itself, in bytes.
std::int64_t meminfo(const std::string& key) {
    // Matches the key followed by a colon only at the start of a line; the figure is in kB and is
    // multiplied by 1024, and -1 means the key was not found.
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) {
            std::istringstream ss(line.substr(key.size() + 1));
            std::int64_t kb = 0;
            ss >> kb;
            return kb * 1024;
        }
    return -1;
}

TEST(CMemoryStatus, SaneFiguresOfThisMachine) {
    CMemoryStatus m;
    // Totals must equal what /proc/meminfo reports; the available figures are only bounded,
    // because they change while the test runs.
    EXPECT_EQ(m.TotalPhysical(), meminfo("MemTotal"));
    EXPECT_EQ(m.TotalPageFile(), meminfo("SwapTotal"));
    EXPECT_GT(m.AvailablePhysical(), 0);
    EXPECT_LE(m.AvailablePhysical(), m.TotalPhysical());
    EXPECT_LE(m.AvailablePageFile(), m.TotalPageFile());
    EXPECT_GE(m.MemoryLoad(), 0);
    EXPECT_LE(m.MemoryLoad(), 100);
    EXPECT_GE(m.AvailableVirtual(), 0);
    EXPECT_LE(m.AvailableVirtual(), m.TotalVirtual());
}

} // namespace
