// The open-database dialog on its own: the recent entries, their switches,
// the security fields, OK and Cancel.
#include "AppTestSupport.h"

#include "app/MDIMain.h"
#include "app/frmOpenDatabase.h"
#include "app/modApplication.h"
#include "util/CMRU.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace apptest;

namespace {

// The application started with its own open-database dialog cancelled.
class OpenDatabaseDialog : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The cancel has to be queued before Start, because starting the application shows its own
        // open dialog and the script answers it.
        script.CancelOpenDatabase();
        // A null frame means the start failed. The assertion stops the test before any step uses
        // frame.
        frame = Start();
        ASSERT_NE(frame, nullptr);
    }
    // Enters recent databases, most recent last.
    void AddRecent(const std::string& path, const std::string& tag) { frame->MRU().SetMRUList(path, tag); }
    // The next step of the script: `act` on this dialog.
    void AtDialog(frmOpenDatabase& dialog, ModalScript::Act act) {
        // The step matches only this very dialog, by address. The lambda holds the dialog by
        // reference, so the dialog must stay alive until the script has run this step, which
        // happens inside GetInfo.
        script.Then(QStringLiteral("open"), [&dialog](QWidget* w) { return w == &dialog; }, std::move(act));
    }
    // A file of that name in the test's folder, with something in it.
    std::string Touched(const std::string& name) const {
        // Writing one character makes a real, non-empty file. The unnamed stream closes at the end
        // of its statement, so the file exists before the path is returned.
        const std::string path = File(name);
        std::ofstream(path) << "x";
        return path;
    }
    // The script answers modal dialogs, message boxes and file dialogs in the order its steps were
    // queued. Done reports whether every step was used, and Messages keeps the text of each box
    // shown.
    ModalScript script;
    MDIMain* frame = nullptr;
};

// With an empty recent list, the security switch is off. This disables the workgroup and user
// fields and their labels, but the password field stays enabled.
TEST_F(OpenDatabaseDialog, WithoutRecentDatabasesNothingIsSelectedAndSecurityIsOff) {
    frmOpenDatabase dialog(frame);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open Scenario Database"));
    EXPECT_EQ(dialog.cboDatabase()->count(), 0);
    EXPECT_EQ(dialog.cboDatabase()->currentIndex(), -1);
    EXPECT_FALSE(dialog.chkSecurity()->isChecked());
    EXPECT_FALSE(dialog.txtWorkgroup()->isEnabled());
    EXPECT_FALSE(dialog.txtUserID()->isEnabled());
    EXPECT_FALSE(dialog.cmdBrowseWorkgroup()->isEnabled());
    EXPECT_FALSE(dialog.lblWorkgroup()->isEnabled());
    EXPECT_FALSE(dialog.lblUserid()->isEnabled());
    EXPECT_TRUE(dialog.txtPassword()->isEnabled());
    EXPECT_EQ(dialog.txtPassword()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.cmdOK()->isDefault());
    EXPECT_EQ(dialog.chkSavePassword()->text(), QStringLiteral("Save Pass&word"));
}

TEST_F(OpenDatabaseDialog, RecentEntriesFillTheListAndTheirSwitchesTheFields) {
    // The entry added last is listed first, so secure.db becomes item 0 and plain.db item 1.
    AddRecent("/data/plain.db", CMRU::MakeTag("", "", "pw1"));
    AddRecent("/data/secure.db", CMRU::MakeTag("/data/system.mdw", "bob", "pw2"));
    frmOpenDatabase dialog(frame);
    ASSERT_EQ(dialog.cboDatabase()->count(), 2);
    EXPECT_EQ(dialog.cboDatabase()->itemText(0), QStringLiteral("/data/secure.db"));
    // Each item's data tells whether the entry has a workgroup. Here -1 marks the secured entry
    // and 0 the plain one.
    EXPECT_EQ(dialog.cboDatabase()->itemData(0).toInt(), -1);
    EXPECT_EQ(dialog.cboDatabase()->itemData(1).toInt(), 0);
    // The first entry is selected and fills the security fields.
    EXPECT_EQ(dialog.Database(), QStringLiteral("/data/secure.db"));
    EXPECT_TRUE(dialog.chkSecurity()->isChecked());
    EXPECT_TRUE(dialog.txtWorkgroup()->isEnabled());
    EXPECT_EQ(dialog.Workgroup(), QStringLiteral("/data/system.mdw"));
    EXPECT_EQ(dialog.UserID(), QStringLiteral("bob"));
    EXPECT_EQ(dialog.Password(), QStringLiteral("pw2"));

    // An entry without workgroup: security off, workgroup and user emptied,
    // its password filled in.
    dialog.cboDatabase()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. The test
    // emits it by hand so that the dialog refills the fields from the entry's switches.
    emit dialog.cboDatabase()->activated(1);
    EXPECT_FALSE(dialog.chkSecurity()->isChecked());
    EXPECT_EQ(dialog.Workgroup(), QString());
    EXPECT_EQ(dialog.UserID(), QString());
    EXPECT_EQ(dialog.Password(), QStringLiteral("pw1"));
    EXPECT_FALSE(dialog.txtWorkgroup()->isEnabled());
}

// First.db was added first, so it is item 1. The case-blind match selects it and reports the
// listed spelling. A name with no match leaves item 0 selected.
TEST_F(OpenDatabaseDialog, PresetDatabaseSelectsAMatchInAnyLetterCaseAndIgnoresOthers) {
    AddRecent("/data/First.db", CMRU::MakeTag("", "", ""));
    AddRecent("/data/Second.db", CMRU::MakeTag("", "", ""));
    {
        frmOpenDatabase dialog(frame);
        dialog.SetDatabase(QStringLiteral("/DATA/FIRST.DB"));
        EXPECT_EQ(dialog.cboDatabase()->currentIndex(), 1);
        EXPECT_EQ(dialog.Database(), QStringLiteral("/data/First.db"));
    }
    {
        frmOpenDatabase dialog(frame);
        dialog.SetDatabase(QStringLiteral("/data/other.db"));
        EXPECT_EQ(dialog.cboDatabase()->currentIndex(), 0);
        EXPECT_EQ(dialog.Database(), QStringLiteral("/data/Second.db"));
    }
}

TEST_F(OpenDatabaseDialog, OkWithAnEmptyNameReportsItBetweenTheQuotes) {
    frmOpenDatabase dialog(frame);
    // The steps run in order: OK with no name, then the message box answered with its first
    // button, then Cancel to end the dialog.
    AtDialog(dialog, [](QWidget* w) { static_cast<frmOpenDatabase*>(w)->cmdOK()->click(); });
    script.Message(1);
    AtDialog(dialog, [](QWidget* w) { static_cast<frmOpenDatabase*>(w)->cmdCancel()->click(); });
    // GetInfo shows the dialog modally and returns only after the queued steps have closed it.
    dialog.GetInfo();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(script.Messages().back(),
              QStringLiteral("Cannot locate a database named ''\n\nBe sure that you have typed the path to the "
                             "database correctly, or use the Browse button to locate the database"));
    EXPECT_TRUE(dialog.UserCanceled());
}

TEST_F(OpenDatabaseDialog, MissingWorkgroupFileIsReportedWhenSecurityIsOn) {
    // The database file exists but the workgroup file does not. With security on, only the
    // workgroup check can fail.
    const std::string db = Touched("here.db");
    const QString workgroup = QString::fromStdString(File("none.mdw"));
    frmOpenDatabase dialog(frame);
    AtDialog(dialog, [&](QWidget*) {
        // setEditText puts the path in the box as if typed, without choosing a listed entry.
        dialog.cboDatabase()->setEditText(QString::fromStdString(db));
        dialog.chkSecurity()->setChecked(true);
        dialog.txtWorkgroup()->setText(workgroup);
        dialog.cmdOK()->click();
    });
    script.Message(1);
    AtDialog(dialog, [&](QWidget*) {
        // Unchecking security lets the same workgroup text pass, because the workgroup is checked
        // only while security is on.
        dialog.chkSecurity()->setChecked(false);
        dialog.cmdOK()->click();
    });
    dialog.GetInfo();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(script.Messages().back(), QStringLiteral("Cannot locate a workgroup database named '") + workgroup +
                                            QStringLiteral("'\n\nBe sure that you have typed the path to the database "
                                                           "correctly, or use the Browse button to locate the database"));
    // Accepted the second time, security off.
    EXPECT_FALSE(dialog.UserCanceled());
    EXPECT_EQ(dialog.Database(), QString::fromStdString(db));
    EXPECT_FALSE(dialog.SecuredDatabase());
}

TEST_F(OpenDatabaseDialog, CancelEmptiesTheTextsAndStillWritesTheSavePasswordSetting) {
    // The secured entry fills every field first. This shows that Cancel empties texts that had
    // values.
    AddRecent("/data/secure.db", CMRU::MakeTag("/data/system.mdw", "bob", "pw2"));
    frmOpenDatabase dialog(frame);
    AtDialog(dialog, [&](QWidget*) {
        dialog.chkSavePassword()->setChecked(true);
        dialog.cmdCancel()->click();
    });
    dialog.GetInfo();
    EXPECT_TRUE(dialog.UserCanceled());
    EXPECT_EQ(dialog.Database(), QString());
    EXPECT_EQ(dialog.Workgroup(), QString());
    EXPECT_EQ(dialog.UserID(), QString());
    EXPECT_EQ(dialog.Password(), QString());
    // The Save Password setting is written from the box as it stood, even though the dialog was
    // cancelled.
    EXPECT_EQ(RegistryValue("Settings", "SavePassword"), "True");
}

TEST_F(OpenDatabaseDialog, ClosingTheWindowCountsAsCancel) {
    AddRecent("/data/plain.db", CMRU::MakeTag("", "", "pw"));
    frmOpenDatabase dialog(frame);
    // close() ends the dialog without a button, which gives the same result as Cancel.
    AtDialog(dialog, [&](QWidget*) { dialog.close(); });
    dialog.GetInfo();
    EXPECT_TRUE(dialog.UserCanceled());
    EXPECT_EQ(dialog.Database(), QString());
    EXPECT_EQ(dialog.Password(), QString());
    // The box was never checked, so "False" is written.
    EXPECT_EQ(RegistryValue("Settings", "SavePassword"), "False");
}

TEST_F(OpenDatabaseDialog, BrowsingToAListedFileInOtherLetterCaseSelectsTheEntry) {
    const std::string listed = Touched("Listed.db");
    const std::string other = Touched("other.db");
    // The entry is listed in upper case; the file chosen is the real one.
    QString upper = QString::fromStdString(listed);
    // Only the file name changes case. The folder part stays as on disk, so the listed path
    // differs from the real one in letter case alone.
    upper.replace(QStringLiteral("Listed.db"), QStringLiteral("LISTED.DB"));
    AddRecent(other, CMRU::MakeTag("", "", ""));
    // The upper-case entry is added last, so it is item 0, and its workgroup switch turns security
    // on when it is selected.
    AddRecent(upper.toStdString(), CMRU::MakeTag("/w.mdw", "u", ""));
    frmOpenDatabase dialog(frame);
    ASSERT_EQ(dialog.cboDatabase()->count(), 2);
    // Item 1 is selected first, so the browse has to move the selection back to item 0.
    dialog.cboDatabase()->setCurrentIndex(1);
    emit dialog.cboDatabase()->activated(1);

    script.FileDialog(QString::fromStdString(listed));
    dialog.cmdBrowseDatabase_Click();
    // The chosen file matches item 0 regardless of case. No entry is added, and item 0's switches
    // turn security back on.
    EXPECT_EQ(dialog.cboDatabase()->count(), 2);
    EXPECT_EQ(dialog.cboDatabase()->currentIndex(), 0);
    EXPECT_TRUE(dialog.chkSecurity()->isChecked());

    // A file not listed is added and selected, security off.
    const std::string fresh = Touched("fresh.sqlite");
    script.FileDialog(QString::fromStdString(fresh));
    dialog.cmdBrowseDatabase_Click();
    // An unlisted file becomes a third item and is selected. It carries no switches, so security
    // goes off.
    EXPECT_EQ(dialog.cboDatabase()->count(), 3);
    EXPECT_EQ(dialog.Database(), QString::fromStdString(fresh));
    EXPECT_FALSE(dialog.chkSecurity()->isChecked());
    EXPECT_TRUE(script.Done());
}

TEST_F(OpenDatabaseDialog, BrowsingForTheWorkgroupFillsItsField) {
    const std::string wg = Touched("system.mdw");
    frmOpenDatabase dialog(frame);
    dialog.chkSecurity()->setChecked(true);
    script.FileDialog(QString::fromStdString(wg));
    dialog.cmdBrowseWorkgroup_Click();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(dialog.Workgroup(), QString::fromStdString(wg));
    // A cancelled browse changes nothing.
    script.FileDialog(QString());
    dialog.cmdBrowseWorkgroup_Click();
    EXPECT_EQ(dialog.Workgroup(), QString::fromStdString(wg));
}

// Enter on a button that has the focus pressed OK, whatever the button: a
// user who moved to Cancel and pressed Enter had the database opened, and
// Enter on a browse button opened the named database instead of the file
// dialog. Enter presses the focused button, as a click does; OK still
// answers Enter from the boxes.
TEST_F(OpenDatabaseDialog, EnterPressesTheButtonThatHasTheFocusNotOk) {
    const std::string named = Touched("named.db");
    const std::string browsed = Touched("browsed.db");
    // Each row names the widget given the focus and the result expected after Enter.
    struct Row {
        const char* focused;
        bool canceled;     // how the dialog ends
        bool fileDialog;   // Enter opened the file dialog (the dialog stays)
    };
    const Row rows[] = {
        {"txtPassword", false, false},     // the default button, OK
        {"cmdOK", false, false},
        {"cmdCancel", true, false},
        {"cmdBrowseDatabase", true, true}, // then cancelled by the test (last: a
                                           // file dialog not met stays scripted)
    };
    for (const Row& row : rows) {
        // A fresh dialog for each row keeps focus and script steps from leaking between rows.
        frmOpenDatabase dialog(frame);
        // The typed name is a real file, so OK would close the dialog as accepted and afterEnter
        // would read "(closed)".
        dialog.cboDatabase()->setEditText(QString::fromStdString(named));
        QString afterEnter;
        AtDialog(dialog, [&](QWidget*) {
            auto* target = dialog.findChild<QWidget*>(QString::fromLatin1(row.focused));
            ASSERT_NE(target, nullptr) << row.focused;
            // The window must be active for setFocus to take effect, and keyClick sends Enter to
            // the focused widget.
            dialog.activateWindow();
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, Qt::Key_Return);
            // A dialog still visible after Enter means a file dialog answered instead. In that
            // case Database holds the browsed path.
            afterEnter = dialog.isVisible() ? dialog.Database() : QStringLiteral("(closed)");
            // Cancel ends the dialog that is still open. This is why the browse row expects a
            // cancelled result.
            if (dialog.isVisible()) dialog.cmdCancel()->click();
        });
        // The file-dialog answer is queued after the dialog step, because the file dialog opens
        // during that step's Enter.
        if (row.fileDialog) script.FileDialog(QString::fromStdString(browsed));
        dialog.GetInfo();
        EXPECT_TRUE(script.Done()) << row.focused;
        EXPECT_EQ(dialog.UserCanceled(), row.canceled) << row.focused;
        if (row.fileDialog)
            EXPECT_EQ(afterEnter, QString::fromStdString(browsed)) << row.focused;
        else
            EXPECT_EQ(afterEnter, QStringLiteral("(closed)")) << row.focused;
    }
}

} // namespace
