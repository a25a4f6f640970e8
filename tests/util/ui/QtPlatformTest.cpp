/*
 * Checks the Qt back end of the platform message box and screen queries by going through the
 * generic MsgBox and GetScreenInfo calls. A test installs the Qt box with QtMessageBoxInstalled.
 * It then queues a handler through vtest::AnswerNextModal that copies what the modal QMessageBox
 * shows into a Seen and clicks the button with the wanted text; Ask joins both steps around one
 * MsgBox call. The test then compares the returned code and the title, text, icon, button names,
 * default button and window flags that were seen.
 */
#include "platform/ui/QtPlatform.h"

#include "support/QtTestSupport.h"
#include "support/ShownText.h"
#include "platform/App.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

// Installs the Qt message box for one test and takes it away afterwards.
class QtMessageBoxInstalled {
public:
    QtMessageBoxInstalled() { platform::ui::InstallQtMessageBox(); }
    // Both handlers are set back to empty ones, so the Qt installation lasts only as long as this
    // object. Copying is deleted so that no copy can clear them a second time.
    ~QtMessageBoxInstalled() {
        SetMessageBoxHandler({});
        SetBeepHandler({});
    }
    QtMessageBoxInstalled(const QtMessageBoxInstalled&) = delete;
    QtMessageBoxInstalled& operator=(const QtMessageBoxInstalled&) = delete;
};

struct Seen {
    QString title;
    QString text;
    QString shown; // the message as the reader sees it
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    // Stays empty when the box has no default button.
    QString defaultButton;
    Qt::WindowFlags flags;
    int answer = 0; // what MsgBox returned
};

// Looks at the message box and presses the button with the given text.
void AnswerWith(Seen& seen, const QString& press) {
    // The handler gets the modal widget and writes into seen by reference, so seen must still
    // exist when the box opens; Ask keeps its own Seen alive around the MsgBox call.
    vtest::AnswerNextModal([&seen, press](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A fatal assertion inside the lambda returns only from the lambda, so a modal that is not
        // a QMessageBox is reported and left unanswered.
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        // The label is looked up by the object name Qt gives the message text; without it, shown
        // stays empty.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            seen.shown = vtest::ShownText(label);
        seen.icon = box->icon();
        seen.flags = box->windowFlags();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text().remove(QLatin1Char('&'));
        seen.buttons.sort();
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text().remove(QLatin1Char('&'));
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove(QLatin1Char('&')) == press)
                b->click();
    });
}

// Asks MsgBox(prompt, buttons, title) and presses `press`: what the box showed.
Seen Ask(const std::string& prompt, int buttons, const char* press, const std::string& title = "Varnello") {
    Seen seen;
    AnswerWith(seen, QString::fromLatin1(press));
    seen.answer = MsgBox(prompt, buttons, title);
    return seen;
}

} // namespace

class QtMsgBoxDetails : public ::testing::Test {
    QtMessageBoxInstalled installed;
};

// shown lists the buttons in any order; the test sorts it just like the seen list.
struct MsgBoxCase { int buttons; const char* press; int result; QStringList shown; };

inline void PrintTo(const MsgBoxCase& c, std::ostream* os) { *os << "buttons " << c.buttons; }

class QtMsgBox : public ::testing::TestWithParam<MsgBoxCase> {};

TEST_P(QtMsgBox, ShowsTheSetAndReturnsThePressedButton) {
    QtMessageBoxInstalled installed;
    const Seen seen = Ask("Replace the table?", GetParam().buttons, GetParam().press);
    EXPECT_EQ(seen.answer, GetParam().result);
    EXPECT_EQ(seen.title, QStringLiteral("Varnello"));
    EXPECT_EQ(seen.text, QStringLiteral("Replace the table?"));
    QStringList shown = GetParam().shown;
    shown.sort();
    EXPECT_EQ(seen.buttons, shown);
}

// Each set shows exactly its buttons and returns the code of the one pressed, and adding
// vbQuestion leaves the Yes/No buttons as they are. The bare number 6 is expected to give a single
// OK that returns vbOK.
INSTANTIATE_TEST_SUITE_P(
    Sets, QtMsgBox,
    ::testing::Values(MsgBoxCase{vbOKOnly, "OK", vbOK, {"OK"}},
                      MsgBoxCase{vbOKCancel, "Cancel", vbCancel, {"OK", "Cancel"}},
                      MsgBoxCase{vbAbortRetryIgnore, "Ignore", vbIgnore, {"Abort", "Retry", "Ignore"}},
                      MsgBoxCase{vbYesNoCancel, "No", vbNo, {"Yes", "No", "Cancel"}},
                      MsgBoxCase{vbYesNo | vbQuestion, "Yes", vbYes, {"Yes", "No"}},
                      MsgBoxCase{vbRetryCancel, "Retry", vbRetry, {"Retry", "Cancel"}},
                      MsgBoxCase{6, "OK", vbOK, {"OK"}}));

TEST_F(QtMsgBoxDetails, IconAndDefaultButtonFollowTheFlags) {
    // vbExclamation gives the Warning icon, and vbDefaultButton2 makes No, the second of Yes and
    // No, the default. With a single OK, that button is the default.
    const Seen seen = Ask("Delete?", vbYesNo | vbExclamation | vbDefaultButton2, "No");
    EXPECT_EQ(seen.answer, vbNo);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.defaultButton, QStringLiteral("No"));

    const Seen stop = Ask("Failed", vbOKOnly | vbCritical, "OK");
    EXPECT_EQ(stop.icon, QMessageBox::Critical);
    EXPECT_EQ(stop.defaultButton, QStringLiteral("OK"));
}

TEST_F(QtMsgBoxDetails, WithoutAnIconFlagTheBoxHasTheIconOfItsKind) {
    // With no icon flag the icon follows the kind of box: Yes/No sets ask a question, while OK and
    // Retry/Cancel boxes warn. An explicit flag such as vbInformation wins over that.
    struct Row { int buttons; const char* press; QMessageBox::Icon icon; const char* why; } rows[] = {
        {vbYesNo, "Yes", QMessageBox::Question, "a question"},
        {vbYesNoCancel, "Cancel", QMessageBox::Question, "a question with Cancel"},
        {vbOKOnly, "OK", QMessageBox::Warning, "a message to heed"},
        {vbRetryCancel, "Cancel", QMessageBox::Warning, "a failure to retry"},
        {vbOKOnly | vbInformation, "OK", QMessageBox::Information, "a flag names another"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(Ask("Text", r.buttons, r.press).icon, r.icon);
    }
}

// Under a window manager the frame showed minimize and maximize buttons
// on a box that can be neither: only its title and close button are asked for.
TEST_F(QtMsgBoxDetails, TheFrameHasNoMinimizeOrMaximizeButton) {
    const Seen seen = Ask("Done", vbOKOnly, "OK");
    EXPECT_TRUE(seen.flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(seen.flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(seen.flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(seen.flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(seen.flags.testFlag(Qt::WindowMaximizeButtonHint));
    // The window type bits, cut out with WindowType_Mask, must still say Dialog after the hints
    // are added.
    EXPECT_EQ(seen.flags & Qt::WindowType_Mask, Qt::Dialog);
}

TEST_F(QtMsgBoxDetails, EscapeAnswersCancel) {
    // Escape is sent straight to the box, and with Cancel in the set the call must return
    // vbCancel.
    vtest::AnswerNextModal([](QWidget* modal) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &esc);
    });
    EXPECT_EQ(MsgBox("Save first?", vbYesNoCancel, "Varnello"), vbCancel);
}

TEST_F(QtMsgBoxDetails, AnEmptyTitleIsTheApplicationsTitle) {
    // The title set here is not restored, so it stays for any later test in the process.
    platform::App::SetTitle("Varnello Scenario Designer");
    // An empty title argument makes the box take the application's title.
    EXPECT_EQ(Ask("Done", vbOKOnly, "OK", {}).title, QStringLiteral("Varnello Scenario Designer"));
}

// Messages carry names and texts from the user's data (a table, a field, a
// database's own error text): they are shown as they stand, never read as
// HTML that drops the tags or turns an entity into another character.
TEST_F(QtMsgBoxDetails, TheMessageIsShownAsItStandsNeverAsHtml) {
    struct Row { const char* prompt; const char* why; } rows[] = {
        {"<b>Scores</b> cannot be found.", "a table named with tags"},
        {"Error: 3078. The input table '<i>Sales</i>' cannot be found.", "a tag after other words on the first line"},
        {"Values &lt; 0 are missing.", "an entity typed as text"},
        {"R&D totals", "an ampersand is no access key"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The displayed text must equal the prompt character for character.
        EXPECT_EQ(Ask(r.prompt, vbOKOnly, "OK").shown, QString::fromUtf8(r.prompt));
    }
}

TEST(QtScreenInfo, ReportsThePrimaryScreen) {
    platform::ui::InstallQtScreenInfo();
    const std::optional<platform::ScreenInfo> info = platform::GetScreenInfo();
    // The provider is cleared right after the single query, before any assertion can end the test
    // early, so a failing check does not leave it installed.
    platform::SetScreenInfoProvider({});
    ASSERT_TRUE(info.has_value());
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(info->width, screen->geometry().width());
    EXPECT_EQ(info->height, screen->geometry().height());
    EXPECT_EQ(info->workWidth, screen->availableGeometry().width());
    // The width and height come from the full geometry and workWidth from the available geometry;
    // planes is expected to be 1 and the depth positive.
    EXPECT_EQ(info->bitsPerPixel, screen->depth());
    EXPECT_GT(info->bitsPerPixel, 0);
    EXPECT_EQ(info->planes, 1);
}
