// The designer's pages on a small screen: a 1366 x 768 screen at 150 %
// scaling (or with the fonts at 144 dots per inch) leaves 911 x 512 points,
// less than a page's design size, and a 1024 x 768 screen at 150 % leaves
// 683 x 512. Run by CTest as designer_small_screen_tests and
// designer_narrow_screen_tests, on offscreen screens of those sizes
// (tests/support/screen-911x512.json, screen-683x512.json); skipped on a
// larger screen.
#include "DesignerTestSupport.h"

#include "designer/CWizPage.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

using dtest::DesignerTest;
using dtest::Script;

using dtest::NewPage;
using dtest::Pump;

class SmallScreen : public DesignerTest {
protected:
    void SetUp() override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || screen->availableGeometry().height() > 600)
            GTEST_SKIP() << "needs a screen under 600 points high; CTest runs these as designer_small_screen_tests";
        DesignerTest::SetUp();
    }
    void TearDown() override {
        if (!IsSkipped()) DesignerTest::TearDown();
    }
    // Page `number` of the wizard, shown as the active window.
    static std::unique_ptr<CWizPage> ShownActive(long number, dtest::Wizard& wiz) {
        std::unique_ptr<CWizPage> page = NewPage(number, wiz);
        if (!page) return page;
        page->show();
        page->activateWindow();
        QApplication::setActiveWindow(page.get());
        Pump();
        return page;
    }
    // The options pages of a Describe scenario.
    static constexpr long kOptionsPages[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
};

// The page opened at its design size, 780 x 550 points: on the screen of
// 512 its bottom, with Help, Cancel, Back and Next, stood past the screen's
// edge, out of reach of the mouse.
TEST_F(SmallScreen, APageLargerThanTheScreenKeepsItsButtonsOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (long number : {1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 10L, 11L, 12L, 13L, 14L, 15L, 16L, 17L, 18L, 50L}) {
        Script script;
        dtest::Wizard wiz("Describe");
        std::unique_ptr<CWizPage> page = NewPage(number, wiz);
        ASSERT_TRUE(page) << number;
        page->show();
        Pump();
        EXPECT_TRUE(area.contains(page->frameGeometry())) << number;
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            if (!b->isVisible()) continue;
            const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
            EXPECT_TRUE(area.contains(onScreen)) << number << ": " << b->text().toStdString();
        }
        page->hide();
    }
}

// On the screen of 683 points the Describe page, 774 points wide, stood past
// the right edge with its Percentiles, Frequency and Next. Each control of a
// page, once it has the focus (by Tab, by its key or by a failed check), must
// lie whole on the screen and in the page's view.
TEST_F(SmallScreen, EveryControlOfAPageComesIntoViewWhenItHasTheFocus) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (long number : kOptionsPages) {
        Script script;
        dtest::Wizard wiz("Describe");
        std::unique_ptr<CWizPage> page = ShownActive(number, wiz);
        ASSERT_TRUE(page) << number;
        for (QWidget* c : page->findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(c) && !qobject_cast<QLineEdit*>(c)) continue;
            if (!c->isVisible()) continue;
            c->setEnabled(true); // one a box or tick enables
            c->setFocus(Qt::OtherFocusReason);
            Pump();
            const QRect onScreen(c->mapToGlobal(QPoint(0, 0)), c->size());
            EXPECT_TRUE(area.contains(onScreen)) << number << ": " << c->objectName().toStdString();
            EXPECT_EQ(c->visibleRegion().boundingRect(), c->rect()) << number << ": " << c->objectName().toStdString();
        }
        page->hide();
    }
}

// The pane that scrolls took the focus itself: the Describe page on the
// screen of 683 opened with the focus on it, not on Range, and Tab stopped on
// it once a round, where nothing on the page shows the focus and Space ticks
// nothing. The page must open on a control, and Tab must go from control to
// control, as on a screen where the page fits.
TEST_F(SmallScreen, TheScrollingPaneIsNoStopOfTheFocus) {
    for (long number : kOptionsPages) {
        Script script;
        dtest::Wizard wiz("Describe");
        std::unique_ptr<CWizPage> page = ShownActive(number, wiz);
        ASSERT_TRUE(page) << number;
        for (int tab = 0; tab < 40 && QApplication::focusWidget(); ++tab) {
            QWidget* now = QApplication::focusWidget();
            EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(now)) << number << ", after " << tab << " Tabs";
            QTest::keyClick(now, Qt::Key_Tab);
            Pump();
        }
        page->hide();
    }
}

} // namespace
