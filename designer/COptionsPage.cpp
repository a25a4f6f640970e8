/*
 * Builds a wizard options page whose controls are bound to getter and setter pairs of the scenario
 * that the wizard edits. Each binding helper records a filler closure in m_fillers and connects a
 * click or leave handler. SetWiz runs the fillers once under Loading, so any handler that checks
 * Loading stores nothing while the controls are filled; EnableControls runs afterwards. Check
 * boxes and option buttons store on click and mark the wizard changed. Number boxes run their
 * BoxRule on FocusOut, seen through the page's event filter, or when Next is pressed. Next leaves
 * only once PageChecks returns an empty message.
 */
#include "designer/COptionsPage.h"

#include "designer/CMelvarsPropWiz.h"
#include "designer/NumericLineEdit.h"
#include "designer/WizServices.h"
#include "errors/ErrorGlobals.h"
#include "errors/ProcGuard.h"
#include "platform/ui/Twips.h"
#include "util/ui/QWidgetFormGeometry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using platform::ui::PixelsFromTwips;

COptionsPage::COptionsPage(const char* formName, const char* caption, int helpTopic, QWidget* parent)
    : CWizPage(parent), m_formName(formName), m_helpTopic(helpTopic) {
    setObjectName(QString::fromLatin1(formName));
    setWindowTitle(QString::fromLatin1(caption));

    // The outer layout holds the body above the button row, with stretch 1 so the body takes any
    // spare height; ScrollBodyOnANarrowScreen later finds m_body in it by index.
    auto* layout = new QVBoxLayout(this);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body, 1);
    // Help, Cancel, Back, Next from left to right; none is a default button.
    const std::pair<int, const char*> buttons[] = {{0, "Help"}, {4, "Cancel"}, {1, "< &Back"}, {2, "&Next >"}};
    // Each button's index is both its slot in m_cmdNav and the code that cmdNav_Click switches on;
    // slot 3 is never filled and stays null.
    for (const auto& [index, text] : buttons) {
        QPushButton* b = NavButton(text, index);
        m_cmdNav[static_cast<std::size_t>(index)] = b;
        connect(b, &QPushButton::clicked, this, [this, i = index] { cmdNav_Click(i); });
    }
    layout->addLayout(ButtonRow({}, m_cmdNav[0], m_cmdNav[4], m_cmdNav[1], m_cmdNav[2]));
}

QPushButton* COptionsPage::cmdNav(int index) const {
    // Indices outside 0 to 4 give null, and so does 3.
    return index >= 0 && index < 5 ? m_cmdNav[static_cast<std::size_t>(index)] : nullptr;
}

// Requires SetWiz to have given a wizard; the handlers test m_Wiz before they reach here.
CMelvarsScenario& COptionsPage::S() const { return m_Wiz->Scenario(); }

void COptionsPage::MarkChanged() const { m_Wiz->SetChanged(true); }

QGroupBox* COptionsPage::Frame(const char* name, const char* caption, bool addToBody) {
    auto* frame = new QGroupBox(QString::fromLatin1(caption), this);
    frame->setObjectName(QString::fromLatin1(name));
    if (addToBody) m_body->addWidget(frame);
    return frame;
}

QLabel* COptionsPage::Label(QWidget* parent, const char* name, const char* caption, bool wrap) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(wrap);
    return label;
}

QCheckBox* COptionsPage::Check(QWidget* parent, const char* name, const char* caption, BoolGet get, BoolSet set,
                               Rule after) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    // The filler reads the property when SetControlValues runs, not now, so it sees the scenario
    // of the wizard given later.
    m_fillers.push_back([this, box, get] { box->setChecked((S().*get)()); });
    // The name is copied into a std::string so that the closure owns it; it builds the procedure
    // name for error reports, such as chkCountXY_Click.
    connect(box, &QCheckBox::clicked, this, [this, box, set, after, name = std::string(name)] {
        ProcGuard proc(gErr, Proc((name + "_Click").c_str()));
        try {
            // Filling uses setChecked, which does not emit clicked, and the Loading test guards
            // any click during filling. A grayed box stores false, because only Qt::Checked counts
            // as true.
            if (Loading() || !m_Wiz) return;
            (S().*set)(box->checkState() == Qt::Checked);
            MarkChanged();
            if (after) after();
        } catch (...) {
            proc.HandleError();
        }
    });
    return box;
}

int COptionsPage::OptionGroup(TextGet get, TextSet set) {
    // Each group gets its own QButtonGroup, owned by the page; the group's index in m_groups is
    // what Option and SetOptionFallback take.
    Group g{get, set, {}, new QButtonGroup(this), nullptr};
    m_groups.push_back(std::move(g));
    const int index = static_cast<int>(m_groups.size()) - 1;
    // The filler captures the index, not a reference, because m_groups may reallocate as later
    // groups are added.
    m_fillers.push_back([this, index] {
        Group& grp = m_groups[static_cast<std::size_t>(index)];
        const std::string value = (S().*grp.get)();
        QRadioButton* match = nullptr;
        // The first button whose literal equals the property wins, so a duplicate literal later in
        // the group is never selected by filling. For example, property "B" with buttons A and B
        // selects B, while property "Z" selects the fallback or nothing.
        for (const auto& [button, literal] : grp.buttons)
            if (!match && value == literal) match = button;
        if (!match) match = grp.fallback;
        // No selection at all needs the group's exclusivity lifted a moment.
        grp.qgroup->setExclusive(false);
        for (const auto& entry : grp.buttons) entry.first->setChecked(entry.first == match);
        grp.qgroup->setExclusive(true);
    });
    return index;
}

QRadioButton* COptionsPage::Option(int group, QWidget* parent, const char* name, const char* caption,
                                   const char* literal, Rule after) {
    auto* button = new QRadioButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // group must be an index returned by OptionGroup.
    Group& g = m_groups[static_cast<std::size_t>(group)];
    g.buttons.emplace_back(button, literal);
    g.qgroup->addButton(button);
    connect(button, &QRadioButton::clicked, this,
            [this, group, after, value = std::string(literal), name = std::string(name)] {
                ProcGuard proc(gErr, Proc((name + "_Click").c_str()));
                try {
                    if (Loading() || !m_Wiz) return;
                    (S().*m_groups[static_cast<std::size_t>(group)].set)(value);
                    MarkChanged();
                    if (after) after();
                } catch (...) {
                    proc.HandleError();
                }
            });
    return button;
}

void COptionsPage::SetOptionFallback(int group, QRadioButton* button) {
    // Takes effect the next time the fillers run; the selection already shown is left as it is.
    m_groups[static_cast<std::size_t>(group)].fallback = button;
}

QLineEdit* COptionsPage::Box(QWidget* parent, const char* name, std::function<QString()> fill, BoxRule rule) {
    auto* box = new NumericLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The width bounds are given in twips and converted to pixels.
    box->setMinimumWidth(PixelsFromTwips(900));
    box->setMaximumWidth(PixelsFromTwips(1200));
    // The page filters the box's events, so eventFilter can run the box's rule on FocusOut.
    box->installEventFilter(this);
    m_fillers.push_back([box, fill = std::move(fill)] { box->setText(fill()); });
    // refused starts false; RunBoxRule sets it, and the textEdited handler below clears it.
    m_boxes.push_back({box, std::move(rule), false});
    // A refusal holds only for the text refused.
    connect(box, &QLineEdit::textEdited, this, [this, box] {
        for (BoxBinding& b : m_boxes)
            if (b.box == box) b.refused = false;
    });
    return box;
}

void COptionsPage::setVisible(bool visible) {
    // The screen check runs only before the first show; hiding the page and showing it again does
    // not rebuild the layout.
    if (visible && !m_fittedToScreen) {
        m_fittedToScreen = true;
        ScrollBodyOnANarrowScreen();
    }
    CWizPage::setVisible(visible);
}

// A page whose controls need more room than the screen has (the Describe
// page on a 1024 x 768 screen at 150 %) shows them in a pane that scrolls,
// so that the page with its row of buttons fits on the screen and every
// control can still be reached; the pane follows the focus. Decided once,
// before the page is first shown; a page that fits is left as it was built.
void COptionsPage::ScrollBodyOnANarrowScreen() {
    // A page not yet placed on a screen is measured against the primary screen.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    auto* outer = qobject_cast<QVBoxLayout*>(layout());
    // Once the body has been moved into a scroll pane it is no longer in the outer layout, so a
    // second call returns here and cannot wrap the body twice.
    if (!screen || !outer || outer->indexOf(m_body) < 0)
        return;
    // Polishing first applies the style, so the minimum sizes measured below include its margins.
    ensurePolished();
    // room is the available area less the assumed window frame: two borders across, and the title
    // bar plus one border down.
    const QSize room = screen->availableGeometry().size() -
                       QSize(2 * QWidgetFormGeometry::AssumedBorder,
                             QWidgetFormGeometry::AssumedTitleBar + QWidgetFormGeometry::AssumedBorder);
    // The total covers the body, the button row and the outer layout's margins.
    const QSize needed = outer->totalMinimumSize();
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return;
    const int at = outer->indexOf(m_body);
    // The layout is taken out of the outer layout and unparented before the pane takes it with
    // setLayout, which does not accept a layout that already has a parent.
    outer->removeItem(m_body);
    m_body->setParent(nullptr);
    m_body->setContentsMargins(0, 0, 0, 0);
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("paneBody"));
    pane->setLayout(m_body);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The pane is no stop of the focus: the page opens on its first control
    // and Tab goes from control to control, as where the page fits.
    scroll->setFocusPolicy(Qt::NoFocus);
    // With a resizable widget the pane stretches to the area's size in any direction where it
    // fits, and scrolls only where it does not.
    scroll->setWidgetResizable(true);
    scroll->setWidget(pane);
    // Inserted at the body's old index with stretch 1, the scroll area takes the body's place
    // above the button row.
    outer->insertWidget(at, scroll, 1);
    // With the scroll area as the connection's context, the connection ends when the scroll area
    // is destroyed.
    connect(qApp, &QApplication::focusChanged, scroll, [scroll, pane](QWidget*, QWidget* now) {
        if (now && pane->isAncestorOf(now))
            scroll->ensureWidgetVisible(now);
    });
}

bool COptionsPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Leaving the box within the page counts; another window taking the
        // focus (a message, another program, the page being hidden) does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            if (auto* box = qobject_cast<QLineEdit*>(watched)) RunBoxRule(box);
    }
    // The event is never consumed, so the box still receives its FocusOut.
    return CWizPage::eventFilter(watched, event);
}

COptionsPage::BoxResult COptionsPage::RunBoxRule(QLineEdit* box) {
    // The message a rule shows takes the focus away from the box again.
    if (m_inBoxRule || Loading() || !m_Wiz) return BoxResult::Unchanged;
    // Only a box bound through Box has a rule; any other line edit gives Unchanged.
    for (BoxBinding& b : m_boxes) {
        if (b.box != box) continue;
        ProcGuard proc(gErr, Proc((box->objectName().toStdString() + "_LostFocus").c_str()));
        // The flag is raised around the rule because its message takes the focus from the box,
        // which would otherwise re-enter through the FocusOut filter.
        m_inBoxRule = true;
        BoxResult result = BoxResult::Unchanged;
        try {
            // If the rule throws, the result stays Unchanged and the box is not marked refused.
            result = b.rule(box->text());
        } catch (...) {
            proc.HandleError();
        }
        b.refused = result == BoxResult::Refused;
        if (b.refused) box->setFocus();
        m_inBoxRule = false;
        return result;
    }
    return BoxResult::Unchanged;
}

QString COptionsPage::TextOf(const dao::Variant& v) {
    // Null and Empty both show as an empty box.
    if (v.IsNull() || v.IsEmpty()) return {};
    return QString::fromStdString(v.ToString());
}

bool COptionsPage::NumberOf(const QString& text, double& value) {
    const std::string t = text.toStdString();
    // An empty text fails here, so BoundedWholeNumber refuses it rather than reading it as 0.
    if (t.empty() || !dao::IsNumeric(t)) return false;
    value = dao::Val(t);
    return true;
}

COptionsPage::BoxResult COptionsPage::BoundedWholeNumber(const QString& text,
                                                         std::int16_t (CMelvarsScenario::*get)() const,
                                                         void (CMelvarsScenario::*set)(std::int16_t), double lo,
                                                         double hi, const char* message) {
    // Text equal to the decimal form of the stored value neither stores nor marks the wizard
    // changed. Stored 5 with text "5" returns here, while "5.0" goes on and is stored as 5.
    if (text == QString::number((S().*get)())) return BoxResult::Unchanged;
    double v = 0;
    // The box takes a single-precision number: its bounds and its rounding
    // are those of the single nearest the text (50.00000001 is 50,
    // 2.50000001 is 2.5 and goes to the even 2). A number beyond the singles
    // lies beyond every bound.
    const bool number = NumberOf(text, v);
    const bool single = number && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
    if (single) v = static_cast<double>(static_cast<float>(v));
    // The bounds are inclusive and are compared after the rounding to single precision.
    if (!single || v < lo || v > hi) {
        ShowMessage(QString::fromLatin1(message));
        return BoxResult::Refused;
    }
    (S().*set)(static_cast<std::int16_t>(dao::RoundHalfEven(v)));
    // Marks the wizard changed even when the rounded value equals the old one: stored 2 with text
    // "2.5" rounds to 2 and still counts as a change.
    MarkChanged();
    return BoxResult::Stored;
}

COptionsPage::BoxResult COptionsPage::FreeNumber(QLineEdit* box, const QString& text,
                                                 dao::Variant (CMelvarsScenario::*get)() const,
                                                 void (CMelvarsScenario::*set)(dao::Variant), bool rewrite) {
    // Comparing against TextOf means an empty box next to a Null or Empty property stores nothing.
    if (text == TextOf((S().*get)())) return BoxResult::Unchanged;
    (S().*set)(dao::Variant(dao::Val(text.toStdString())));
    // The leading number of the text is stored, so "12abc" stores 12 and a text with no number
    // stores 0.
    MarkChanged();
    if (rewrite) box->setText(TextOf((S().*get)()));
    return BoxResult::Stored;
}

void COptionsPage::ShowMessage(const QString& text) { wizsvc::WizMessage(this, text, 0); }

void COptionsPage::SetWiz(CMelvarsPropWiz* wiz) {
    ProcGuard proc(gErr, Proc("Set Wiz"));
    try {
        // Only the first non-null wizard is kept, and the controls are filled only at that time.
        if (m_Wiz || !wiz) return;
        m_Wiz = wiz;
        SetControlValues();
    } catch (...) {
        proc.HandleError();
    }
}

void COptionsPage::SetControlValues() {
    ProcGuard proc(gErr, Proc("SetControlValues"));
    try {
        // The fillers run in the order of binding; Loading stops any handler they trigger from
        // storing.
        SetLoading(true);
        for (const Rule& fill : m_fillers) fill();
        SetLoading(false);
        // The enabling rules run after Loading is lowered, on the values just filled.
        EnableControls();
    } catch (...) {
        // Loading is lowered on failure too; otherwise every later click and box rule would be
        // ignored.
        SetLoading(false);
        proc.HandleError();
    }
}

bool COptionsPage::CheckValues() {
    ProcGuard proc(gErr, Proc("CheckValues"));
    std::string msg;
    try {
        // If PageChecks throws, msg stays empty, and once the error is handled the page may be
        // left.
        msg = PageChecks();
    } catch (...) {
        proc.HandleError();
    }
    if (!msg.empty()) ShowMessage(QString::fromStdString(msg));
    return msg.empty();
}

void COptionsPage::cmdNav_Click(int index) {
    ProcGuard proc(gErr, Proc("cmdNav_Click"));
    try {
        switch (index) {
        case 0:
            wizsvc::SendHelpKey(this, m_helpTopic);
            break;
        case 1:
            // Back leaves without running the box rules or the page checks.
            LeaveWith(1);
            break;
        case 2: {
            // A box being edited takes its entry first (by keyboard the
            // focus never left it); a refused entry keeps the page.
            if (auto* box = qobject_cast<QLineEdit*>(focusWidget())) {
                for (const BoxBinding& b : m_boxes)
                    if (b.box == box && b.refused) return;
                if (RunBoxRule(box) == BoxResult::Refused) return;
            }
            // Without a wizard, Next does nothing.
            if (!m_Wiz || !CheckValues()) return;
            LeaveWith(2);
            break;
        }
        case 4:
            LeaveWith(4);
            break;
        default:
            break;
        }
    } catch (...) {
        proc.HandleError();
    }
}
