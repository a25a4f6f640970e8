/*
 * Tests the unexpected-error window: its Continue and Close choice, its fixed texts, its setters,
 * its label layout, the mouse pointer while it is up, and its support actions (mail, website,
 * report and readme files, help). Because exec() and ShowFor block, each test registers a callback
 * with AnswerNextModal beforehand. That callback inspects the shown window, then clicks a button
 * or closes it so that the modal loop returns. URL openings, message boxes and help calls go to
 * recorder objects that live for the scope of a test, so the assertions read what would have been
 * opened and nothing is launched. Action button 0 continues and leaves UserChoice false; button 1
 * closes and sets it true.
 */
#include "errors/ui/frmErrorHandler.h"

#include "support/HookRecorder.h"
#include "support/QtTestSupport.h"
#include "errors/CErr_ZUR.h"
#include "platform/App.h"
#include "platform/MessageBox.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/Help.h"
#include "platform/ui/ScreenPointer.h"
#include "support/TempDir.h"
#include "support/HelpCalls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>

#include <fstream>
#include <string>
#include <vector>

namespace {

using vtest::UrlRecorder;

// Every message box of these tests has only an OK button: answer OK.
struct MessageBoxRecorder : vtest::HookRecorder {
    // Constructing the base with vbOK makes every intercepted box report an OK answer.
    MessageBoxRecorder() : vtest::HookRecorder(vbOK) {}
};

// findChild returns null when no child has that object name, so a renamed button shows up as a
// null pointer in the calling test.
QPushButton* Button(const frmErrorHandler& dlg, const char* name) {
    return dlg.findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

TEST(frmErrorHandler, ContinueLeavesTheChoiceFalse) {
    frmErrorHandler dlg;
    // The callback has to be registered before exec(), which blocks until the window closes; the
    // click inside it ends that loop.
    vtest::AnswerNextModal([&](QWidget*) { dlg.ActionButton(0)->click(); });
    dlg.exec();
    EXPECT_FALSE(dlg.UserChoice());
    // The window is expected to hide itself once a choice is made.
    EXPECT_FALSE(dlg.isVisible());
}

TEST(frmErrorHandler, CloseMakesTheChoiceTrue) {
    frmErrorHandler dlg;
    vtest::AnswerNextModal([&](QWidget*) { dlg.ActionButton(1)->click(); });
    dlg.exec();
    EXPECT_TRUE(dlg.UserChoice());
    EXPECT_FALSE(dlg.isVisible());
}

TEST(frmErrorHandler, ClosingTheWindowOtherwiseCountsAsContinue) {
    frmErrorHandler dlg;
    // Closing without pressing either button is expected to leave the choice at its default, the
    // same as Continue.
    vtest::AnswerNextModal([&](QWidget*) { dlg.close(); });
    dlg.exec();
    EXPECT_FALSE(dlg.UserChoice());
}

TEST(frmErrorHandler, CaptionAndButtonTexts) {
    frmErrorHandler dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Unexpected Error"));
    // Captions keep their & markers, so the expected texts include the keyboard mnemonics.
    EXPECT_EQ(dlg.ActionButton(0)->text(), QStringLiteral("&Continue"));
    EXPECT_EQ(dlg.ActionButton(1)->text(), QStringLiteral("C&lose"));
    EXPECT_EQ(Button(dlg, "cmdHelp")->text(), QStringLiteral("&Help"));
    const auto label = [&](const char* name) { return dlg.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    EXPECT_EQ(label("Label1"),
              QStringLiteral("To resolve this problem, consult the Troubleshooting section of the online help file. "));
    EXPECT_EQ(label("Label3"), QStringLiteral("Open the help file now."));
    EXPECT_EQ(label("Label2"), QStringLiteral("Be sure to check the README.TXT file for additional information not "
                                              "included in the help file or printed documentation."));
    EXPECT_EQ(label("Label4"), QStringLiteral("View the Readme file now."));
    EXPECT_EQ(label("Label5"), QStringLiteral("Send email now."));
    EXPECT_EQ(label("Label6"), QStringLiteral("Visit the site now."));
    EXPECT_EQ(label("lblErrorFile"), QStringLiteral("View the error file using NotePad."));
    // The contact labels are only checked to contain the class constants, so the wording around
    // them may change without breaking the test.
    EXPECT_TRUE(label("Label9").contains(QString::fromLatin1(frmErrorHandler::SupportEmail)));
    EXPECT_TRUE(label("Label7").contains(QString::fromLatin1(frmErrorHandler::SupportWebSite)));
    EXPECT_TRUE(label("Label8").contains(QString::fromLatin1(frmErrorHandler::SupportFax)));
    EXPECT_TRUE(label("Text5").startsWith(QStringLiteral("For further help, please contact ZUR Technical Support:")));
}

TEST(frmErrorHandler, SettersUpdateTheWindow) {
    frmErrorHandler dlg;
    dlg.SetAppName(QStringLiteral("Varnello"));
    // SetAppName rebuilds the whole header sentence around the name.
    EXPECT_EQ(dlg.HeaderLabel()->text(), QStringLiteral("Varnello has encountered the following unanticipated error:"));
    dlg.SetErrorFile(QStringLiteral("C:\\APP\\error.log"));
    EXPECT_EQ(dlg.ErrorFileLabel()->text(),
              QStringLiteral("View the error file using NotePad. (located in C:\\APP\\error.log)"));
    dlg.SetErrorString(QStringLiteral("Division by zero"));
    EXPECT_EQ(dlg.ErrorText()->toPlainText(), QStringLiteral("Division by zero"));
    // The error text is expected to be read-only, so the user can select it but not change it.
    EXPECT_TRUE(dlg.ErrorText()->isReadOnly());

    dlg.SetReadmefile(QStringLiteral("/opt/varnello/readme.txt"));
    dlg.SetErrHelpContextID(1);
    dlg.SetErrHelpFileName(QStringLiteral("/opt/varnello/help"));
    dlg.SetErrorMsgString(QStringLiteral("report"));
    EXPECT_EQ(dlg.Readmefile(), QStringLiteral("/opt/varnello/readme.txt"));
    EXPECT_EQ(dlg.ErrHelpContextID(), 1);
    EXPECT_EQ(dlg.ErrHelpFileName(), QStringLiteral("/opt/varnello/help"));
    EXPECT_EQ(dlg.ErrorMsgString(), QStringLiteral("report"));
    // None of the setters changes the user's choice.
    EXPECT_FALSE(dlg.UserChoice());
}

// Every sentence of the window is shown whole: a label given less height
// than its wrapped lines need cuts off its last line (the fax number, the
// location of the report file). The test screen is 800 pixels high, where the
// window was held to two thirds of it.
TEST(frmErrorHandler, EveryLabelIsShownWhole) {
    // The second path is long enough to wrap the error-file label onto an extra line, which is the
    // line that could be cut off.
    struct Row { const char* errorFile; const char* why; } rows[] = {
        {"/opt/varnello/error.log", "a short report path"},
        {"/home/someone/.local/share/varnello/installations/current/bin/error.log", "a path that wraps"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A new window is built for each row, so no layout carries over from the previous path.
        frmErrorHandler dlg;
        dlg.SetAppName(QStringLiteral("Varnello"));
        dlg.SetErrorString(QStringLiteral("Division by zero"));
        dlg.SetErrorFile(QString::fromLatin1(r.errorFile));
        QStringList cut;
        vtest::AnswerNextModal([&](QWidget*) {
            for (const QLabel* label : dlg.findChildren<QLabel*>()) {
                // Only labels that wrap and have text can lose a line to a short height, so all
                // the others are skipped.
                if (!label->wordWrap() || label->text().isEmpty())
                    continue;
                // heightForWidth gives the height the label needs at its current width; any less
                // hides its last wrapped line, and the label's name is collected.
                if (label->height() < label->heightForWidth(label->width()))
                    cut << label->objectName();
            }
            // Checked inside the callback because label sizes are only final while the window is
            // shown.
            dlg.ActionButton(0)->click();
        });
        dlg.exec();
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
    }
}

TEST(frmErrorHandler, LoadingSetsTheArrowPointerUntilTheWindowCloses) {
    // Starting from the hourglass shows that constructing the window, before it is shown, already
    // switches to the arrow.
    platform::ui::SetScreenMousePointer(platform::ui::vbHourglass);
    frmErrorHandler dlg;
    EXPECT_EQ(platform::ui::ScreenMousePointer(), platform::ui::vbArrow);
    int whileShown = -1;
    vtest::AnswerNextModal([&](QWidget*) {
        whileShown = platform::ui::ScreenMousePointer();
        dlg.ActionButton(0)->click();
    });
    dlg.exec();
    EXPECT_EQ(whileShown, platform::ui::vbArrow);
    // After exec returns, the pointer is expected to be back at the default rather than left at
    // the arrow.
    EXPECT_EQ(platform::ui::ScreenMousePointer(), platform::ui::vbDefault);
}

TEST(frmErrorHandler, MailCarriesTheReportToSupport) {
    frmErrorHandler dlg;
    dlg.SetAppName(QStringLiteral("Varnello"));
    // The report holds CRLFs and the characters &, ?, =, + and %, so the body must be
    // percent-encoded in the mailto URL to decode back unchanged.
    const QString report = QStringLiteral("Varnello ERROR INFORMATION\r\n=== & ?x=1 + 100%\r\nError Number      : 11\r\n");
    dlg.SetErrorMsgString(report);

    UrlRecorder opener;
    MessageBoxRecorder boxes;
    Button(dlg, "cmdEMail")->click();

    ASSERT_EQ(opener.urls.size(), 1u);
    const QUrl mail = opener.urls.front();
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QString::fromLatin1(frmErrorHandler::SupportEmail));
    const QUrlQuery query(mail);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Varnello Error log"));
    // FullyDecoded undoes the URL encoding, so the body can be compared with the raw report
    // character for character.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), report);
    // A mail that opens is expected to raise no message box.
    EXPECT_TRUE(boxes.messages.empty());
    EXPECT_EQ(platform::ui::ScreenMousePointer(), platform::ui::vbDefault);
}

TEST(frmErrorHandler, MailWithoutAMailProgramSaysSo) {
    platform::App::SetTitle("Varnello Scenario Designer");
    frmErrorHandler dlg;
    dlg.SetAppName(QStringLiteral("Varnello"));
    // Constructed with false, the opener reports failure, as it would when no program handles
    // mailto.
    UrlRecorder opener(false);
    MessageBoxRecorder boxes;
    Button(dlg, "cmdEMail")->click();
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].prompt, "Unable to sign on to server");
    EXPECT_EQ(boxes.messages[0].buttons, vbOKOnly);
    // The title is expected to be the application title set above, not the name given to the
    // window.
    EXPECT_EQ(boxes.messages[0].title, "Varnello Scenario Designer");
}

TEST(frmErrorHandler, WebsiteButtonOpensTheSupportPage) {
    frmErrorHandler dlg;
    UrlRecorder opener;
    Button(dlg, "cmdWebsite")->click();
    ASSERT_EQ(opener.urls.size(), 1u);
    EXPECT_EQ(opener.urls[0], QUrl(QString::fromLatin1(frmErrorHandler::SupportWebSite)));
}

TEST(frmErrorHandler, ErrorFileAndReadmeOpenInTheDesktopsEditor) {
    vtest::TempDir dir;
    const std::string log = dir.file("error.log");
    const std::string readme = dir.file("readme.txt");
    // The files are written first, so both buttons point at files that exist.
    std::ofstream(log) << "report\n";
    std::ofstream(readme) << "read me\n";

    frmErrorHandler dlg;
    dlg.SetErrorFile(QString::fromStdString(log));
    dlg.SetReadmefile(QString::fromStdString(readme));
    UrlRecorder opener;
    Button(dlg, "cmdErrorFile")->click();
    Button(dlg, "cmdReadme")->click();
    ASSERT_EQ(opener.urls.size(), 2u);
    // Local paths are expected as file URLs, in the order in which the buttons were clicked.
    EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(QString::fromStdString(log)));
    EXPECT_EQ(opener.urls[1], QUrl::fromLocalFile(QString::fromStdString(readme)));
}

TEST(frmErrorHandler, MissingReadmeLeavesTheWindowUsable) {
    vtest::TempDir dir;
    frmErrorHandler dlg;
    // A file name inside a fresh temporary directory that nothing has written to.
    dlg.SetReadmefile(QString::fromStdString(dir.file("no-such-readme.txt")));
    UrlRecorder opener;
    MessageBoxRecorder boxes;
    vtest::AnswerNextModal([&](QWidget*) {
        Button(dlg, "cmdReadme")->click();
        // Continue is clicked after the readme attempt to show the window still responds; the test
        // then expects no URL and no message box.
        dlg.ActionButton(0)->click();
    });
    dlg.exec();
    EXPECT_TRUE(opener.urls.empty());
    EXPECT_TRUE(boxes.messages.empty());
    EXPECT_FALSE(dlg.UserChoice());
}

TEST(frmErrorHandler, HelpButtonsOpenTheHelp) {
    std::vector<vtest::HelpCall> calls;
    // cmdHelpFile is expected to use the application's help file, while cmdHelp uses the window's
    // own error help file and context ID.
    platform::App::SetHelpFile("/opt/varnello/help");

    {
        vtest::HelpCalls help;
        frmErrorHandler dlg;
        dlg.SetErrHelpFileName(QStringLiteral("/opt/varnello/errors-help"));
        dlg.SetErrHelpContextID(1);
        Button(dlg, "cmdHelpFile")->click();
        Button(dlg, "cmdHelp")->click();
        // Copied out inside the block because the recorder and the window end with its scope.
        calls = help.calls;
    }
    // Reset so that later tests do not see this help file.
    platform::App::SetHelpFile("");

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].file, QStringLiteral("/opt/varnello/help"));
    EXPECT_EQ(calls[0].command, platform::ui::HELP_CONTENTS);
    EXPECT_EQ(calls[1].file, QStringLiteral("/opt/varnello/errors-help"));
    EXPECT_EQ(calls[1].command, platform::ui::HELP_CONTEXT);
    // The context ID given to SetErrHelpContextID travels as the call's data.
    EXPECT_EQ(calls[1].data.toLongLong(), 1);
}

TEST(frmErrorHandler, ShowForFillsTheWindowFromTheHandler) {
    vtest::TempDir dir;
    const std::string log = dir.file("error.log");
    CErr_ZUR handler;
    handler.SetDisplayError(false);
    handler.SetDestinationPath(log);
    // The two pushed names form the report's call stack; the last assertion looks for the second
    // of them in the mail body.
    handler.Push("Sub Main");
    handler.Push("frmStatMain:cmdRun_Click");
    handler.HandleError(11, "Division by zero");
    ASSERT_FALSE(handler.ErrorText().empty());

    QString header, errorText, fileLabel, mailBody;
    vtest::AnswerNextModal([&](QWidget* modal) {
        // qobject_cast gives null if the modal window is not an error window, and the assertion
        // reports that.
        auto* dlg = qobject_cast<frmErrorHandler*>(modal);
        ASSERT_NE(dlg, nullptr);
        header = dlg->HeaderLabel()->text();
        errorText = dlg->ErrorText()->toPlainText();
        fileLabel = dlg->ErrorFileLabel()->text();
        mailBody = dlg->ErrorMsgString();
        dlg->ActionButton(1)->click();
    });
    // ShowFor fills a window from the handler, shows it and returns the choice; Close was clicked,
    // so true is expected.
    const bool close = frmErrorHandler::ShowFor(handler);

    EXPECT_TRUE(close);
    EXPECT_EQ(header, QStringLiteral("Varnello has encountered the following unanticipated error:"));
    EXPECT_EQ(errorText, QStringLiteral("Division by zero"));
    // The error-file label is expected to carry the destination path given to the handler.
    EXPECT_EQ(fileLabel, QStringLiteral("View the error file using NotePad. (located in %1)").arg(QString::fromStdString(log)));
    EXPECT_EQ(mailBody, QString::fromStdString(handler.ErrorText()));
    EXPECT_TRUE(mailBody.contains(QStringLiteral("frmStatMain:cmdRun_Click")));
}

TEST(frmErrorHandler, ShowForContinueReturnsFalse) {
    CErr_ZUR handler;
    handler.SetDisplayError(false);
    // Continue is clicked, so ShowFor is expected to return false.
    vtest::AnswerNextModal([](QWidget* modal) { qobject_cast<frmErrorHandler*>(modal)->ActionButton(0)->click(); });
    EXPECT_FALSE(frmErrorHandler::ShowFor(handler));
}

// Enter on a button that has the focus pressed Continue, the default button,
// whichever button it was: a user who moved to "C&lose" to end the program
// and pressed Enter went on with it instead, and Enter on Help closed the
// window. Enter presses the button that has the focus, as a click does, and
// Continue only from elsewhere in the window.
TEST(frmErrorHandler, EnterPressesTheButtonThatHasTheFocusNotContinue) {
    struct Row {
        const char* focused;
        bool closes;
        bool choice;
    };
    // Each row gives the widget that gets the focus, whether Enter should close the window, and
    // the choice expected afterwards.
    const Row rows[] = {
        {"cmdAction1", true, true},    // Close: ends the program
        {"cmdHelp", false, false},     // opens the help; the window stays
        {"cmdAction0", true, false},   // Continue
        {"txtError", true, false},     // the text: the default button, Continue
    };
    for (const Row& row : rows) {
        // The help recorder keeps the Help row from opening a real help viewer.
        vtest::HelpCalls help;
        frmErrorHandler dlg;
        bool stayed = false;
        vtest::AnswerNextModal([&](QWidget*) {
            QWidget* target = dlg.findChild<QWidget*>(QString::fromLatin1(row.focused));
            ASSERT_NE(target, nullptr) << row.focused;
            // Activating the window first makes setFocus take effect in the shown dialog.
            dlg.activateWindow();
            target->setFocus(Qt::TabFocusReason);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            // The release goes only to a window that is still shown; a press that already closed
            // it needs nothing more.
            if (dlg.isVisible()) QApplication::sendEvent(target, &release);
            stayed = dlg.isVisible();
            // A window still open after Enter, as expected for Help, is ended with Continue so
            // exec() returns.
            if (stayed) dlg.ActionButton(0)->click();
        });
        dlg.exec();
        // stayed is false exactly when Enter closed the window.
        EXPECT_EQ(!stayed, row.closes) << row.focused;
        EXPECT_EQ(dlg.UserChoice(), row.choice) << row.focused;
    }
}
