/*
 * Tests four dialog and desktop wrappers: CFileDialog, CWinHelp with the platform help-address
 * mapping behind it, CShellExecute and CHourglass. Modal dialogs are answered by callbacks given
 * to AnswerNextModal. Message boxes are answered OK and recorded by a HookRecorder. Addresses
 * handed to the desktop are captured by UrlRecorder. Files and folders live in a TempDir.
 * CShellExecute's program launches start real processes (sleep, sh), which are polled through
 * StillExecuting with a bounded wait.
 */
#include "util/ui/CFileDialog.h"
#include "util/ui/CHourglass.h"
#include "util/ui/CShellExecute.h"
#include "util/ui/CWinHelp.h"

#include "support/HookRecorder.h"
#include "support/QtTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Help.h"
#include "platform/ui/ScreenPointer.h"
#include "support/TempDir.h"
#include "support/HelpCalls.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vtest::UrlRecorder;

// Every message box of these tests has only an OK button: answer OK.
struct MessageBoxRecorder : vtest::HookRecorder {
    // Each box is answered vbOK, and its prompt, title and buttons are kept in messages.
    MessageBoxRecorder() : vtest::HookRecorder(vbOK) {}
};

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

void Touch(const std::string& path, const std::string& text = "x\n") {
    // The temporary stream writes and closes within the statement, so the file is complete before
    // the next line; an existing file is overwritten.
    std::ofstream(path) << text;
}

// Waits (ten seconds at most) for the program `shell` launched to end.
void WaitForTheProgram(CShellExecute& shell) {
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms and gives up after 10 s, so a program that never ends fails the next
    // assertion instead of hanging the test.
    while (shell.StillExecuting() && clock.elapsed() < 10000)
        QThread::msleep(20);
}

} // namespace

// ---- CFileDialog ------------------------------------------------------------

TEST(CFileDialog, PropertiesStartEmpty) {
    CFileDialog dlg;
    EXPECT_TRUE(dlg.FileName().isEmpty());
    EXPECT_TRUE(dlg.Filter().isEmpty());
    EXPECT_EQ(dlg.FilterIndex(), 0);
    EXPECT_EQ(dlg.Flags(), 0);
    EXPECT_EQ(dlg.hWndParent(), 0);
    dlg.SetMaxFileSize(512);
    EXPECT_EQ(dlg.MaxFileSize(), 512);
}

TEST(CFileDialog, CancelReturnsFalseAndKeepsTheFileName) {
    CFileDialog dlg;
    dlg.SetFileName(QStringLiteral("previous.sqlite"));
    dlg.SetFileTitle(QStringLiteral("previous"));
    // Rejecting the dialog makes Show return false and leaves FileName and FileTitle as they were
    // set.
    vtest::AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(dlg.Show(true));
    EXPECT_EQ(dlg.FileName(), QStringLiteral("previous.sqlite"));
    EXPECT_EQ(dlg.FileTitle(), QStringLiteral("previous"));
}

TEST(CFileDialog, OpenReturnsTheChosenPathAndTitle) {
    vtest::TempDir dir;
    const std::string file = dir.file("Stats.sqlite");
    Touch(file);

    CFileDialog dlg;
    dlg.SetDialogTitle(QStringLiteral("Open Database"));
    dlg.SetInitialDir(Q(dir.path().string()));
    // Pairs of description and patterns separated by '|'; SetFilterIndex(2) counts from 1 and
    // picks "All files", as checked below.
    dlg.SetFilter(QStringLiteral("Databases (*.sqlite;*.db)|*.sqlite;*.db|All files (*.*)|*.*"));
    dlg.SetFilterIndex(2);
    // The flags are combined and cast to the signed 32-bit type SetFlags takes.
    dlg.SetFlags(static_cast<std::int32_t>(platform::ui::OFN_FILEMUSTEXIST | platform::ui::OFN_HIDEREADONLY));

    QString title, shownDir, shownFilter;
    QStringList filters;
    // Runs while the dialog is modal, capturing what Show set up on it before accepting.
    vtest::AnswerNextModal([&](QWidget* modal) {
        auto* fd = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(fd, nullptr);
        title = fd->windowTitle();
        shownDir = fd->directory().absolutePath();
        filters = fd->nameFilters();
        shownFilter = fd->selectedNameFilter();
        // Type the name as the user would (selectFile leaves a focused name box alone).
        auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(Q(file));
        static_cast<QDialog*>(fd)->accept();
    });
    ASSERT_TRUE(dlg.Show(true));
    EXPECT_EQ(title, QStringLiteral("Open Database"));
    EXPECT_EQ(shownDir, QDir(Q(dir.path().string())).absolutePath());
    // The ';' between patterns became a blank in the Qt name filter.
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Databases (*.sqlite *.db)"), QStringLiteral("All files (*.*)")}));
    EXPECT_EQ(shownFilter, QStringLiteral("All files (*.*)"));
    // Both sides are cleaned because the dialog may give back the path with a different separator
    // form.
    EXPECT_EQ(QDir::cleanPath(dlg.FileName()), QDir::cleanPath(Q(file)));
    // FileTitle is the bare name with its extension, not the path.
    EXPECT_EQ(dlg.FileTitle(), QStringLiteral("Stats.sqlite"));
}

TEST(CFileDialog, SaveAddsTheDefaultExtension) {
    vtest::TempDir dir;
    CFileDialog dlg;
    dlg.SetInitialDir(Q(dir.path().string()));
    dlg.SetDefaultExt(QStringLiteral("sqlite"));
    dlg.SetFileName(QStringLiteral("Results"));
    // Accepting without typing keeps the preset name "Results" in the initial folder, and the
    // default extension is appended to it.
    vtest::AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
    ASSERT_TRUE(dlg.Show(false));
    EXPECT_EQ(QDir::cleanPath(dlg.FileName()), QDir::cleanPath(Q(dir.file("Results.sqlite"))));
    EXPECT_EQ(dlg.FileTitle(), QStringLiteral("Results.sqlite"));
}

TEST(CFileDialog, AFileNameLongerThanTheBufferIsReportedAndFails) {
    CFileDialog dlg;
    // 261 characters: Show reports error 5 in a box titled "Show" with OK only, returns false and
    // leaves the name as it was; no dialog appears, so no modal answer is queued.
    const QString tooLong(261, QLatin1Char('a'));
    dlg.SetFileName(tooLong);
    MessageBoxRecorder boxes;
    EXPECT_FALSE(dlg.Show(true));
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].prompt, "Error: 5. Invalid procedure call or argument");
    EXPECT_EQ(boxes.messages[0].title, "Show");
    EXPECT_EQ(boxes.messages[0].buttons, vbOKOnly);
    EXPECT_EQ(dlg.FileName(), tooLong);
}

TEST(CFileDialog, TrimNullsCutsAtTheFirstNull) {
    EXPECT_EQ(CFileDialog::TrimNulls(QStringLiteral("abc")), QStringLiteral("abc"));
    // The explicit length 4 keeps the embedded null; only the part before the first null survives,
    // so a leading null leaves an empty string.
    EXPECT_EQ(CFileDialog::TrimNulls(QString::fromUtf16(u"ab\0c", 4)), QStringLiteral("ab"));
    EXPECT_EQ(CFileDialog::TrimNulls(QString::fromUtf16(u"\0abc", 4)), QString());
    EXPECT_EQ(CFileDialog::TrimNulls(QString()), QString());
}

struct FilterCase { const char* filter; QStringList filters; };

// Gives gtest a short printable label for each case, the count of expected filters.
inline void PrintTo(const FilterCase& c, std::ostream* os) { *os << "filter " << c.filters.size(); }

class BarFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(BarFilters, BecomeNameFilters) {
    EXPECT_EQ(platform::ui::NameFiltersFromBarFilter(QString::fromLatin1(GetParam().filter)), GetParam().filters);
}

// An empty filter gives no filters; a description without patterns gets them in parentheses; one
// that has them is kept; ';' becomes a blank; a trailing '|' adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Filters, BarFilters,
    ::testing::Values(FilterCase{"", {}},
                      FilterCase{"Databases|*.sqlite", {"Databases (*.sqlite)"}},
                      FilterCase{"Databases (*.sqlite)|*.sqlite|All files|*.*", {"Databases (*.sqlite)", "All files (*.*)"}},
                      FilterCase{"Databases (*.mdb;*.mda)|*.mdb;*.mda", {"Databases (*.mdb *.mda)"}},
                      FilterCase{"Text|*.txt|", {"Text (*.txt)"}}));

// ---- CWinHelp ---------------------------------------------------------------

TEST(CWinHelp, EachMethodSendsItsCommand) {
    // Records the file, command and data of each help call made while it exists.
    vtest::HelpCalls help;
    CWinHelp h;
    h.SetHelpFile(QStringLiteral("/opt/varnello/help"));
    EXPECT_EQ(h.HelpFile(), QStringLiteral("/opt/varnello/help"));
    h.CloseFile();
    h.HelpOnHelp();
    h.OpenContents();
    h.OpenFinder();
    h.OpenContext(220);
    h.RunMacro(QStringLiteral("Search()"));
    h.SearchDialog();
    h.SearchFor(QStringLiteral("Crosstab"));
    const std::vector<vtest::HelpCall>& calls = help.calls;

    const QString file = QStringLiteral("/opt/varnello/help");
    // One entry per call above, in order; the HelpOnHelp entry has no file, and SearchDialog and
    // SearchFor share one command, differing only in empty data versus the search text.
    const std::vector<vtest::HelpCall> expected{
        {file, 0x002, QString()},  {QString(), 0x004, 0},        {file, 0x003, 0},
        {file, 0x00B, 0},          {file, 0x001, 220},           {file, 0x102, QStringLiteral("Search()")},
        {file, 0x105, QString()}, {file, 0x105, QStringLiteral("Crosstab")},
    };
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(calls[i].file, expected[i].file) << i;
        EXPECT_EQ(calls[i].command, expected[i].command) << i;
        // The data holds numbers or text, so it is compared as text.
        EXPECT_EQ(calls[i].data.toString(), expected[i].data.toString()) << i;
    }
}

TEST(HelpEngine, AFolderOfPagesOpensTheTopicPageOrTheIndex) {
    vtest::TempDir dir;
    Touch(dir.file("index.html"));
    Touch(dir.file("220.html"));
    const QString folder = Q(dir.path().string());
    using namespace platform::ui;
    const QUrl index = QUrl::fromLocalFile(Q(dir.file("index.html")));
    // For a folder, context 220 finds 220.html; 221 has no page and falls back to index.html, as
    // do contents and partial-key searches; HELP_QUIT and an empty help file give no address.
    EXPECT_EQ(HelpUrl(folder, HELP_CONTEXT, 220), QUrl::fromLocalFile(Q(dir.file("220.html"))));
    EXPECT_EQ(HelpUrl(folder, HELP_CONTEXT, 221), index);
    EXPECT_EQ(HelpUrl(folder, HELP_CONTENTS, 0), index);
    EXPECT_EQ(HelpUrl(folder, HELP_PARTIALKEY, QStringLiteral("t-test")), index);
    EXPECT_TRUE(HelpUrl(folder, HELP_QUIT, QString()).isEmpty());
    EXPECT_TRUE(HelpUrl(QString(), HELP_CONTENTS, 0).isEmpty());
}

TEST(HelpEngine, AHelpDocumentOpensAtTheTopicAnchor) {
    vtest::TempDir dir;
    const std::string file = dir.file("varnello-help.html");
    Touch(file);
    using namespace platform::ui;
    QUrl topic = QUrl::fromLocalFile(Q(file));
    topic.setFragment(QStringLiteral("topic220"));
    // For a single document, a context becomes the fragment "topic220" and the finder opens the
    // bare file.
    EXPECT_EQ(HelpUrl(Q(file), HELP_CONTEXT, 220), topic);
    EXPECT_EQ(HelpUrl(Q(file), HELP_FINDER, 0), QUrl::fromLocalFile(Q(file)));

    UrlRecorder opener;
    CWinHelp h;
    h.SetHelpFile(Q(file));
    h.OpenContext(220);
    h.CloseFile(); // nothing to open
    // Only OpenContext handed an address to the desktop.
    ASSERT_EQ(opener.urls.size(), 1u);
    EXPECT_EQ(opener.urls[0], topic);
}

// Without a browser xdg-open ends with its status 3, "no method available",
// but the desktop's handler had called its start a success: Help showed
// nothing and said nothing. A fake xdg-open first on the PATH stands for the
// desktop here; one that keeps running stands for a browser it waits for.
TEST(HelpEngine, APageNothingCanShowIsSaidWhenXdgOpenFindsNoProgramAndTheWindowNeverWaits) {
    // Each row is the body of a fake xdg-open script and whether a message box must follow.
    struct Row {
        const char* script;
        bool said;
        const char* why;
    } rows[] = {
        {"exit 3", true, "no method available: nothing on the computer shows web pages"},
        {"exit 0", false, "a browser showed the page"},
        {"sleep 2", false, "a browser in the foreground, closed two seconds later"},
    };
    vtest::TempDir dir;
    Touch(dir.file("index.html"));
    const QString page = Q(dir.file("index.html"));
    const QByteArray path = qgetenv("PATH");
    // The temporary folder goes first on PATH so the fake xdg-open is found before any real one;
    // the old PATH is restored at the end.
    qputenv("PATH", Q(dir.path().string()).toLocal8Bit() + ':' + path);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::string fake = dir.file("xdg-open");
        // The script writes its first argument to the file "asked", so the test can check the
        // address it was given, then runs the row's body.
        Touch(fake, std::string("#!/bin/sh\necho \"$1\" > '") + dir.file("asked") + "'\n" + r.script + "\n");
        // owner_all makes the script executable for its owner.
        std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
        // Removing the previous row's "asked" stops a stale file from passing this row.
        std::filesystem::remove(dir.file("asked"));
        MessageBoxRecorder boxes;
        QElapsedTimer clock;
        clock.start();
        // WinHelp returns true even when xdg-open fails; the failure is reported later, by a box.
        EXPECT_TRUE(platform::ui::WinHelp(Q(dir.path().string()), platform::ui::HELP_CONTENTS, 0));
        // Under one second even with "sleep 2", so WinHelp does not block on xdg-open.
        EXPECT_LT(clock.elapsed(), 1000) << "the window waited for xdg-open";
        // Until xdg-open has ended (and its watcher gone), ten seconds at most.
        while (!qApp->findChildren<QProcess*>().isEmpty() && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::ifstream asked(dir.file("asked"));
        std::string url;
        std::getline(asked, url);
        EXPECT_EQ(Q(url), QUrl::fromLocalFile(page).toString());
        EXPECT_EQ(boxes.messages.size(), r.said ? 1u : 0u);
        if (r.said && !boxes.messages.empty()) {
            // The box names the page in native separators.
            EXPECT_NE(boxes.messages[0].prompt.find(QDir::toNativeSeparators(page).toStdString()), std::string::npos);
        }
    }
    qputenv("PATH", path);
}

// ---- CShellExecute ----------------------------------------------------------

TEST(CShellExecute, LaunchURLHandsTheAddressToTheDesktop) {
    UrlRecorder opener;
    CShellExecute shell;
    // -1 means handed over: the desktop got the address once, and no process is tracked.
    EXPECT_EQ(shell.LaunchURL(0, QStringLiteral("https://varnello.example/"), CShellExecute::SW_SHOWNORMAL), -1);
    ASSERT_EQ(opener.urls.size(), 1u);
    EXPECT_EQ(opener.urls[0], QUrl(QStringLiteral("https://varnello.example/")));
    EXPECT_FALSE(shell.StillExecuting());
}

TEST(CShellExecute, LaunchURLOfAMissingFileGivesFileNotFound) {
    vtest::TempDir dir;
    UrlRecorder opener;
    CShellExecute shell;
    // A missing local path gives 2 and nothing is opened.
    EXPECT_EQ(shell.LaunchURL(0, Q(dir.file("missing.html")), 1), 2);
    EXPECT_TRUE(opener.urls.empty());
    EXPECT_FALSE(shell.StillExecuting());
}

// A "file:" address was read as a relative path below the working folder:
// an existing page gave 3 (path not found) and nothing was opened.
TEST(CShellExecute, AFileAddressOpensTheFileItNames) {
    vtest::TempDir dir;
    std::filesystem::create_directories(dir.file("Jahres Daten"));
    // A blank in the folder and a non-ASCII letter in the file name check that both survive
    // encoding.
    const QString page = Q(dir.file("Jahres Daten")) + QStringLiteral("/\u00dcbersicht.html");
    Touch(page.toStdString());
    const QString missing = Q(dir.file("missing.html"));
    struct Row {
        QString address;
        long result;
        QString opened; // empty: nothing handed to the desktop
        const char* why;
    } rows[] = {
        {QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded), -1, page, "encoded blank and letter beyond ASCII"},
        {QStringLiteral("FILE://") + page, -1, page, "scheme in capitals, written unencoded"},
        {QUrl::fromLocalFile(missing).toString(), 2, QString(), "a missing file is not found"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        UrlRecorder opener;
        CShellExecute shell;
        // Each address must come back as the same local path, or as nothing when the file is
        // missing.
        EXPECT_EQ(shell.LaunchURL(0, r.address, 1), r.result);
        if (r.opened.isEmpty()) {
            EXPECT_TRUE(opener.urls.empty());
        } else {
            ASSERT_EQ(opener.urls.size(), 1u);
            EXPECT_EQ(opener.urls[0].toLocalFile(), r.opened);
        }
    }
}

TEST(CShellExecute, AnAddressNobodyTakesGivesNoAssociation) {
    // With false the recorder refuses the address, and LaunchURL returns 31.
    UrlRecorder opener(false);
    CShellExecute shell;
    EXPECT_EQ(shell.LaunchURL(0, QStringLiteral("https://varnello.example/"), 1), 31);
}

TEST(CShellExecute, LaunchEmailOpensAMailtoAddress) {
    UrlRecorder opener;
    CShellExecute shell;
    EXPECT_EQ(shell.LaunchEmail(0, QStringLiteral("support@varnello.example"), 1), -1);
    ASSERT_EQ(opener.urls.size(), 1u);
    // LaunchEmail prefixes the address with "mailto:".
    EXPECT_EQ(opener.urls[0].toString(), QStringLiteral("mailto:support@varnello.example"));
}

TEST(CShellExecute, FoldersAreOpenedAndExplored) {
    vtest::TempDir dir;
    Touch(dir.file("a.txt"));
    UrlRecorder opener;
    CShellExecute shell;
    const QString folder = Q(dir.path().string());
    EXPECT_EQ(shell.LaunchFolder(0, folder, 1), -1);
    EXPECT_EQ(shell.Explore(0, folder, 1), -1);
    EXPECT_EQ(shell.Explore(0, Q(dir.file("missing")), 1), 2);
    EXPECT_EQ(shell.LaunchFolder(0, Q(dir.file("missing")), 1), 2);
    // Both calls on the existing folder open its file address; both missing-folder calls give 2
    // and open nothing, hence two recorded addresses.
    ASSERT_EQ(opener.urls.size(), 2u);
    EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(folder));
    EXPECT_EQ(opener.urls[1], QUrl::fromLocalFile(folder));
}

TEST(CShellExecute, LaunchDocumentOpensTheDocumentInItsFolder) {
    vtest::TempDir dir;
    Touch(dir.file("readme.txt"));
    UrlRecorder opener;
    CShellExecute shell;
    // The document name is taken relative to the given folder; a folder that does not exist gives
    // 3, not the 2 of a missing file.
    EXPECT_EQ(shell.LaunchDocument(0, QStringLiteral("readme.txt"), Q(dir.path().string()), 1), -1);
    ASSERT_EQ(opener.urls.size(), 1u);
    EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(Q(dir.file("readme.txt"))));
    EXPECT_FALSE(shell.StillExecuting()); // handed to the desktop, no process of ours
    EXPECT_EQ(shell.LaunchDocument(0, QStringLiteral("readme.txt"), Q(dir.file("no-folder")), 1), 3);
}

TEST(CShellExecute, LaunchProgramRunsUntilTheProgramEnds) {
    CShellExecute shell;
    // A real process: it counts as executing right after launch and stops once sleep ends.
    ASSERT_EQ(shell.LaunchProgram(0, QStringLiteral("sleep"), QStringLiteral("0.5"), QString(), 1), -1);
    EXPECT_TRUE(shell.StillExecuting());
    WaitForTheProgram(shell);
    EXPECT_FALSE(shell.StillExecuting());
}

TEST(CShellExecute, LaunchProgramPassesParametersAndFolder) {
    vtest::TempDir dir;
    CShellExecute shell;
    // sh -c 'echo done > out.txt' in the folder.
    ASSERT_EQ(shell.LaunchProgram(0, QStringLiteral("sh"), QStringLiteral("-c \"echo done > out.txt\""),
                                  Q(dir.path().string()), 1),
              -1);
    WaitForTheProgram(shell);
    QFile out(Q(dir.file("out.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("done\n"));
}

TEST(CShellExecute, AMissingProgramGivesFileNotFound) {
    CShellExecute shell;
    // A program not found gives 2 and leaves nothing executing.
    EXPECT_EQ(shell.LaunchProgram(0, QStringLiteral("no-such-program-varnello"), QString(), QString(), 1), 2);
    EXPECT_FALSE(shell.StillExecuting());
}

TEST(CShellExecute, AnotherLaunchForgetsTheProgram) {
    UrlRecorder opener;
    CShellExecute shell;
    ASSERT_EQ(shell.LaunchProgram(0, QStringLiteral("sleep"), QStringLiteral("2"), QString(), 1), -1);
    ASSERT_TRUE(shell.StillExecuting());
    // Another launch while sleep still runs makes StillExecuting false: only the latest launch is
    // tracked.
    EXPECT_EQ(shell.LaunchURL(0, QStringLiteral("https://varnello.example/"), 1), -1);
    EXPECT_FALSE(shell.StillExecuting());
}

TEST(CShellExecute, PrintingAMissingFileGivesFileNotFound) {
    vtest::TempDir dir;
    CShellExecute shell;
    // Printing a missing file gives 2, the same as opening one.
    EXPECT_EQ(shell.PrintDocument(0, Q(dir.file("missing.txt"))), 2);
}

// ---- CHourglass -------------------------------------------------------------

TEST(CHourglass, ShowsTheHourglassWhileTrue) {
    // Starting from the default makes the check after the block show the destructor's effect
    // alone.
    platform::ui::SetScreenMousePointer(platform::ui::vbDefault);
    {
        CHourglass hourglass;
        EXPECT_FALSE(hourglass.Value());
        // Setting true shows the hourglass both as the screen pointer and as a Qt wait override
        // cursor.
        hourglass.SetValue(true);
        EXPECT_TRUE(hourglass.Value());
        EXPECT_EQ(platform::ui::ScreenMousePointer(), platform::ui::vbHourglass);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Destruction restores the default pointer and removes the override cursor.
    EXPECT_EQ(platform::ui::ScreenMousePointer(), platform::ui::vbDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CHourglass, FalseRestoresTheDefaultNotTheOuterPointer) {
    CHourglass outer;
    outer.SetValue(true);
    {
        CHourglass inner;
        // Setting the inner one false shows the default even while the outer one is still true.
        inner.SetValue(false);
        EXPECT_EQ(platform::ui::ScreenMousePointer(), platform::ui::vbDefault);
    }
    // No override cursor remains after the inner one is destroyed, although the outer one still
    // holds true.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CHourglass, DestroyingRestoresTheDefaultEvenWhenNeverSet) {
    // The arrow is set first; an hourglass never set true still restores the default when
    // destroyed.
    platform::ui::SetScreenMousePointer(platform::ui::vbArrow);
    { CHourglass hourglass; }
    EXPECT_EQ(platform::ui::ScreenMousePointer(), platform::ui::vbDefault);
}
