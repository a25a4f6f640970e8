// Registry settings, with the registry store redirected into a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "support/HookRecorder.h"
#include "util/CMRU.h"
#include "util/CProgramSettings.h"
#include "util/CWinPos.h"
#include "util/FormGeometry.h"

using namespace platform;

namespace {

// One row of KeyPath input together with the exact path expected from it.
struct PathCase {
    const char* mainBranch;
    const char* regBase;
    const char* program;
    const char* section;
    const char* expected;
};

TEST(CProgramSettingsPath, OnlyTheFinalBackslashIsRemoved) {
    const PathCase cases[] = {
        {"SOFTWARE", "ZUR", "", "Settings", "SOFTWARE\\ZUR\\\\Settings"},
        {"SOFTWARE", "ZUR", "Varnello Demo\\5.0", "", "SOFTWARE\\ZUR\\Varnello Demo\\5.0"},
        {"SOFTWARE", "ZUR", "", "", "SOFTWARE\\ZUR\\"}, // still ends in one backslash
        {"SOFTWARE", "ZUR", "Varnello Demo\\5.0", "Settings", "SOFTWARE\\ZUR\\Varnello Demo\\5.0\\Settings"},
        {"SOFTWARE", "Microsoft", "Windows", "CurrentVersion", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion"},
    };
    for (const auto& c : cases) {
        // A fresh object per row, so no setter from an earlier row leaks into the next path.
        CProgramSettings s;
        s.SetMainBranch(c.mainBranch);
        s.SetRegBase(c.regBase);
        s.SetProgram(c.program);
        s.SetSection(c.section);
        EXPECT_EQ(s.KeyPath(), c.expected);
    }
}

// Without any setter the key lives under SOFTWARE in the local-machine hive, section Settings,
// with empty base and program.
TEST(CProgramSettingsPath, Defaults) {
    CProgramSettings s;
    EXPECT_EQ(s.Section(), "Settings");
    EXPECT_EQ(s.Program(), "");
    EXPECT_EQ(s.RegBase(), "");
    EXPECT_EQ(s.MainBranch(), "SOFTWARE");
    EXPECT_EQ(s.RootKey(), HKEY_LOCAL_MACHINE);
}

class CProgramSettingsTest : public ::testing::Test {
protected:
    // These two setters plus the default section, main branch and root make KeyPath equal to the
    // path key() opens.
    void SetUp() override {
        settings.SetRegBase("ZUR");
        settings.SetProgram("Varnello Demo\\5.0");
    }
    // Opens or creates the settings key directly, bypassing CProgramSettings, so tests can plant
    // raw values or inspect what was written.
    RegistryKey key() {
        return RegistryKey::Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZUR\\Varnello Demo\\5.0\\Settings", KEY_ALL_ACCESS);
    }

    // reg redirects the store into a temporary folder and rec catches message boxes; both are
    // declared before settings, so they are built before it and destroyed after it.
    vtest::RegistryRedirect reg;
    vtest::HookRecorder rec;
    CProgramSettings settings;
};

TEST_F(CProgramSettingsTest, WriteThenReadReturnsTheTextWithoutItsNul) {
    // The text is stored as REG_SZ with a trailing NUL, five bytes for tbl_, and read back without
    // that NUL.
    settings.WriteEntry("OutputTablePrefix", "tbl_");
    EXPECT_EQ(settings.ReadEntry("OutputTablePrefix", "x"), "tbl_");
    auto raw = key().QueryValue("OutputTablePrefix");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, REG_SZ);
    EXPECT_EQ(raw->data, std::string("tbl_\0", 5));
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(CProgramSettingsTest, WriteCreatesTheKeyAndItsParents) {
    // WriteEntry creates each missing level of the path, not only the last key.
    settings.WriteEntry("SavePassword", "True");
    EXPECT_TRUE(RegistryStore::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZUR"));
    EXPECT_TRUE(RegistryStore::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZUR\\Varnello Demo"));
    EXPECT_TRUE(RegistryStore::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZUR\\Varnello Demo\\5.0\\Settings"));
}

struct ReadCase { const char* name; RegValue stored; std::string expected; };

TEST_F(CProgramSettingsTest, ReadEntryOfEachKindOfValue) {
    // ReadEntry turns DWORDs into signed decimal text, gives the default for an empty string and
    // for multi-string or binary values, and drops just one trailing NUL from a REG_SZ: two NULs
    // leave one, none leaves the text whole. A single blank is kept rather than treated as empty.
    const ReadCase cases[] = {
        {"Empty", RegValue::String(""), "default"},
        {"Number", RegValue::DWord(42), "42"},
        {"Negative", RegValue::DWord(-7), "-7"},
        {"Zero", RegValue::DWord(0), "0"},
        {"Multi", RegValue::Raw(REG_MULTI_SZ, std::string("a\0b\0\0", 5)), "default"},
        {"Binary", RegValue::Raw(REG_BINARY, "abc"), "default"},
        {"NoNul", RegValue::Raw(REG_SZ, "whole"), "whole"},
        {"TwoNuls", RegValue::Raw(REG_SZ, std::string("ab\0\0", 4)), std::string("ab\0", 3)}, // only the last NUL goes
        {"Blank", RegValue::String(" "), " "},
    };
    RegistryKey k = key();
    for (const auto& c : cases) k.SetValue(c.name, c.stored);
    for (const auto& c : cases) EXPECT_EQ(settings.ReadEntry(c.name, "default"), c.expected) << c.name;
    EXPECT_EQ(settings.ReadEntry("Missing", "default"), "default");
    // Without a second argument the default is the empty string.
    EXPECT_EQ(settings.ReadEntry("Missing"), "");
}

TEST_F(CProgramSettingsTest, ReadOfAMissingKeyGivesTheDefault) {
    // A section that was never written has no key at all; reading from it yields the default, not
    // an error or a message.
    settings.SetSection("Nothing Here");
    EXPECT_EQ(settings.ReadEntry("SavePassword", "True"), "True");
}

TEST_F(CProgramSettingsTest, SetKeyValueWritesNumbersAndIgnoresOtherTypes) {
    const std::string path = "SOFTWARE\\ZUR\\Varnello Demo\\5.0\\Settings";
    // Text is converted to a number: the blanks around 42 are ignored and 2.5 rounds to 2.
    CProgramSettings::SetKeyValue(HKEY_LOCAL_MACHINE, path, "FromText", std::string(" 42 "), REG_DWORD);
    CProgramSettings::SetKeyValue(HKEY_LOCAL_MACHINE, path, "Rounded", std::string("2.5"), REG_DWORD);
    CProgramSettings::SetKeyValue(HKEY_LOCAL_MACHINE, path, "FromNumber", std::int32_t{-3}, REG_DWORD);
    // A REG_BINARY type is ignored: nothing is stored and no message appears.
    CProgramSettings::SetKeyValue(HKEY_LOCAL_MACHINE, path, "Other", std::string("x"), REG_BINARY);
    RegistryKey k = key();
    EXPECT_EQ(k.QueryValue("FromText")->dword, 42);
    EXPECT_EQ(k.QueryValue("Rounded")->dword, 2); // half to even
    EXPECT_EQ(k.QueryValue("FromNumber")->dword, -3);
    EXPECT_FALSE(k.QueryValue("Other").has_value());
    EXPECT_TRUE(rec.messages.empty());
    // GetKeyValue returns a variant that holds a 32-bit integer for a DWORD value, sign included.
    auto v = CProgramSettings::GetKeyValue(HKEY_LOCAL_MACHINE, path, "FromNumber");
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(v));
    EXPECT_EQ(std::get<std::int32_t>(v), -3);
}

TEST_F(CProgramSettingsTest, SetKeyValueOfANonNumberReportsTypeMismatch) {
    // Text that is not a number reports Type mismatch (13), and a number too large for 32 bits
    // reports Overflow (6), each in a box titled SetKeyValue with button code 0.
    CProgramSettings::SetKeyValue(HKEY_LOCAL_MACHINE, "K", "V", std::string("abc"), REG_DWORD);
    CProgramSettings::SetKeyValue(HKEY_LOCAL_MACHINE, "K", "W", std::string("99999999999"), REG_DWORD);
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[0].prompt, "Error: 13. Type mismatch");
    EXPECT_EQ(rec.messages[0].title, "SetKeyValue");
    EXPECT_EQ(rec.messages[0].buttons, 0);
    EXPECT_EQ(rec.messages[1].prompt, "Error: 6. Overflow");
}

TEST_F(CProgramSettingsTest, RootKeyChoosesTheHive) {
    // The root key picks the hive for both writes and reads; the same path under the local-machine
    // hive stays absent.
    settings.SetRootKey(HKEY_CURRENT_USER);
    settings.WriteEntry("Where", "user");
    EXPECT_TRUE(RegistryStore::KeyExists(HKEY_CURRENT_USER, "SOFTWARE\\ZUR\\Varnello Demo\\5.0\\Settings"));
    EXPECT_FALSE(RegistryStore::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZUR\\Varnello Demo\\5.0\\Settings"));
    EXPECT_EQ(settings.ReadEntry("Where", ""), "user");
}

TEST_F(CProgramSettingsTest, AFailedWriteIsSilent) {
    ::chmod(reg.dir.path().c_str(), 0755);
    // The folder is opened to other users before this first write creates the store as the current
    // user, so the unprivileged child below can reach it.
    settings.WriteEntry("Kept", "yes");
    // Leaves the store readable but not writable to others, so the child's read works and its
    // write fails.
    vtest::MakeReadOnlyForOthers(reg.dir.path().string(), reg.path);
    const std::string path = reg.path;
    // The child returns 1 if the failed write showed any message and 2 if the new value appears
    // stored; 0 means the failure was silent and the store unchanged.
    const int result = vtest::RunUnprivileged([&] {
        vtest::HookRecorder childRec;
        CProgramSettings s;
        s.SetRegBase("ZUR");
        s.SetProgram("Varnello Demo\\5.0");
        s.WriteEntry("New", "value");
        if (!childRec.messages.empty()) return 1;
        return s.ReadEntry("New", "none") == "none" ? 0 : 2;
    });
    ::chmod(reg.dir.path().c_str(), 0700);
    ::chmod(reg.path.c_str(), 0600);
    EXPECT_EQ(result, 0);
}

// Reading a setting must not need the right to change it: a user who may
// read but not write the store gets the stored values, not the defaults.
TEST_F(CProgramSettingsTest, RegistryReadsOpenTheKeyWithWriteAccessSoAUserWithoutWriteRightsSilentlyGetsTheDefaults) {
    ::chmod(reg.dir.path().c_str(), 0755);
    // Both values are written while the store is still writable; the child reads them afterwards
    // as another user.
    settings.WriteEntry("SavePassword", "False");
    settings.WriteEntry("OutputTablePrefix", "res_");
    vtest::MakeReadOnlyForOthers(reg.dir.path().string(), reg.path);
    // Return codes 1 and 2 say which of the two stored values did not come back.
    const int result = vtest::RunUnprivileged([] {
        CProgramSettings s;
        s.SetRegBase("ZUR");
        s.SetProgram("Varnello Demo\\5.0");
        if (s.ReadEntry("SavePassword", "True") != "False") return 1;
        if (s.ReadEntry("OutputTablePrefix", "") != "res_") return 2;
        return 0;
    });
    ::chmod(reg.dir.path().c_str(), 0700);
    ::chmod(reg.path.c_str(), 0600);
    EXPECT_EQ(result, 0);
}

// The program's own writers of settings on a store the user may write but
// not read: an option, a window's position when it closes, the recent
// databases when one is opened or the list is cleared. Each one replaced the
// store with the values it wrote, and the user's other settings were gone.
TEST_F(CProgramSettingsTest, TheProgramsWritersReplacedAStoreThatCouldNotBeReadWithTheirOwnValues) {
    // These two entries must survive every writer below; before holds the whole store file, byte
    // for byte.
    settings.WriteEntry("OutputTablePrefix", "mine_");
    settings.WriteEntry("MRU1", "/data/a.db");
    const std::string before = vtest::ReadFileBytes(reg.path);
    ASSERT_NE(before.find("mine_"), std::string::npos);
    // Each writer reaches the store by a different route: a plain entry, a window position in the
    // Form Position section, and the recent-file list written or cleared.
    struct Writer {
        const char* name;
        std::function<void()> write; // run as a user who may write but not read the store
    };
    const Writer writers[] = {
        {"WriteEntry", [] {
             CProgramSettings s;
             s.SetRegBase("ZUR");
             s.SetProgram("Varnello Demo\\5.0");
             s.WriteEntry("SavePassword", "True");
         }},
        {"SaveForm", [] {
             CWinPos pos;
             pos.ProductSettings().SetRegBase("ZUR");
             pos.ProductSettings().SetProgram("Varnello Demo\\5.0");
             pos.ProductSettings().SetSection("Form Position");
             pos.SaveForm(vtest::PlainForm("MDIMain", 1200, 900, 6000, 4000));
         }},
        {"SetMRUList", [] {
             CMRU mru;
             mru.SetRegistryPath("SOFTWARE\\ZUR\\Varnello Demo\\5.0");
             mru.SetSubFolder("Settings");
             mru.SetMRUList("/data/b.db", CMRU::MakeTag("", "admin", ""));
         }},
        {"SetMRUList clearing the list", [] {
             CMRU mru;
             mru.SetRegistryPath("SOFTWARE\\ZUR\\Varnello Demo\\5.0");
             mru.SetSubFolder("Settings");
             mru.SetMRUList("", "");
         }},
    };
    ::chmod(reg.dir.path().c_str(), 0777);
    ::chmod((reg.path + ".lock").c_str(), 0666); // the lock is the user's to take
    // Before each writer the file is rewritten with the saved bytes and made write-only, so every
    // writer starts from the same store; afterwards owner access returns and the file must match
    // before exactly, so no writer replaced it with only its own values.
    for (const Writer& writer : writers) {
        { std::ofstream(reg.path, std::ios::binary | std::ios::trunc) << before; }
        ::chmod(reg.path.c_str(), 0222); // anyone may write, no one but root may read
        // The child always returns 0, so any other result means it did not finish normally.
        const int result = vtest::RunUnprivileged([&] {
            writer.write();
            return 0;
        });
        ::chmod(reg.path.c_str(), 0600);
        EXPECT_EQ(result, 0) << writer.name;
        EXPECT_EQ(vtest::ReadFileBytes(reg.path), before) << writer.name;
    }
    ::chmod(reg.dir.path().c_str(), 0700);
}

} // namespace
