/*
 * A wizard page where the user chooses the table or select query an analysis reads. The
 * constructor builds a name box, a Tables/Queries/Both tab bar, a two-column list and a row of
 * navigation buttons, then fills the list from the current database. Clicking a row, moving to it
 * with the keys or double-clicking it copies its name into the box. Next is enabled only while the
 * box holds non-blank text, and it stores the name on the wizard only once SetWiz has supplied
 * one. MakeChangeSourceDialog turns the row into Cancel and OK so the page can serve as a dialog;
 * after that the page's own Cancel does nothing.
 */
#include "designer/frmQuorb_SelectTable.h"

#include "db/JetFunctions.h"

#include "db/Dao.h"
#include "designer/CMelvarsPropWiz.h"
#include "designer/WizServices.h"
#include "designer/frmDataGridDialog.h"
#include "errors/ErrorGlobals.h"
#include "errors/ProcGuard.h"
#include "platform/ui/Twips.h"
#include "scenario/AppDatabase.h"
#include "scenario/ScenarioTables.h"
#include "util/ui/CListView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using platform::ui::PixelsFromTwips;

namespace {

// True when `upper` begins with `prefix`: rfind starting at position 0 can only match there, so
// the rest of the string is never searched.
bool StartsWith(const std::string& upper, const char* prefix) { return upper.rfind(prefix, 0) == 0; }

} // namespace

frmQuorb_SelectTable::frmQuorb_SelectTable(QWidget* parent) : CWizPage(parent), m_lvw(std::make_unique<CListView>()) {
    ProcGuard proc(gErr, "frmQuorb_SelectTable:Form_Load");
    setObjectName(QStringLiteral("frmQuorb_SelectTable"));
    setWindowTitle(QStringLiteral("ZUR Statistics Table Selection"));

    auto* label = new QLabel(QStringLiteral("Analysis Source"), this);
    label->setObjectName(QStringLiteral("Label2"));
    m_txtTable = new QLineEdit(this);
    m_txtTable->setObjectName(QStringLiteral("txtTable"));
    m_tabSource = new QTabBar(this);
    m_tabSource->setObjectName(QStringLiteral("tabSource"));
    m_tabSource->addTab(QStringLiteral("Tables"));
    m_tabSource->addTab(QStringLiteral("Queries"));
    m_tabSource->addTab(QStringLiteral("Both"));
    m_tabSource->setExpanding(false);
    m_lvwTableQuery = new QTreeWidget(this);
    m_lvwTableQuery->setObjectName(QStringLiteral("lvwTableQuery"));
    m_lvwTableQuery->setRootIsDecorated(false);
    m_lvwTableQuery->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
    // Widths are given in twips (1440 to the inch) and converted to pixels, so Name is about 2.4
    // inches wide and Type one inch.
    m_lvwTableQuery->setColumnWidth(0, PixelsFromTwips(3500));
    m_lvwTableQuery->setColumnWidth(1, PixelsFromTwips(1440));
    m_lvwTableQuery->header()->setSectionsClickable(true);
    // The helper wraps this tree, and the later SetRedraw, OnClick and OnColumnClick calls act on
    // it through the helper.
    m_lvw->SetListView(m_lvwTableQuery);
    m_lvw->SetFullRowSelect();

    // View is not stored in m_cmdNav and gets its own click handler below, so cmdNav_Click never
    // sees it.
    m_cmdViewTable = NavButton("&View", -1, "cmdViewTable");
    // Help, Cancel, Back, Next: the row of every page, View at its left.
    const std::pair<int, const char*> navs[] = {{0, "Help"}, {4, "Cancel"}, {1, "< &Back"}, {2, "&Next >"}};
    // Slot 3 of m_cmdNav gets no button here, which is why cmdNav_Click tests each slot for null.
    // The init-capture copies the structured binding, which a lambda cannot capture by name before
    // C++20.
    for (const auto& [i, caption] : navs) {
        QPushButton* b = NavButton(caption, i);
        m_cmdNav[static_cast<std::size_t>(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i = i] { cmdNav_Click(i); });
    }
    m_buttons = ButtonRow({m_cmdViewTable}, m_cmdNav[0], m_cmdNav[4], m_cmdNav[1], m_cmdNav[2]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_txtTable);
    layout->addWidget(m_tabSource);
    layout->addWidget(m_lvwTableQuery, 1);
    layout->setSpacing(4);
    layout->addLayout(m_buttons);

    connect(m_cmdViewTable, &QPushButton::clicked, this, [this] { cmdViewTable_Click(); });
    connect(m_txtTable, &QLineEdit::textChanged, this, [this] { SetNextEnabled(); });
    // Tab indexes start at 0, while LoadQueryTableLists takes 1 for Tables, 2 for Queries and 3
    // for Both, hence the +1. The bar starts on Tables, matching the load of 1 at the end of the
    // constructor.
    connect(m_tabSource, &QTabBar::currentChanged, this, [this](int i) { LoadQueryTableLists(i + 1); });
    connect(m_lvwTableQuery, &QTreeWidget::itemClicked, this, [this] { lvwTableQuery_Click(); });
    // A row chosen with the keys (arrows, Space, Home, End, a letter) is
    // taken as a click takes it; the list emptied by a refill keeps the text.
    connect(m_lvwTableQuery, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (QTreeWidgetItem* item = m_lvwTableQuery->currentItem(); item && item->isSelected())
            m_txtTable->setText(item->text(0));
    });
    // A double-click copies the row's name and then presses Next, which runs the same length check
    // and wizard update as the button.
    connect(m_lvwTableQuery, &QTreeWidget::itemDoubleClicked, this, [this] {
        lvwTableQuery_Click();
        cmdNav_Click(2);
    });
    connect(m_lvwTableQuery->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { m_lvw->OnColumnClick(section + 1); });
    // The box starts empty, so Next starts disabled until a name is typed or picked.
    LoadQueryTableLists(1);
    SetNextEnabled();
}

frmQuorb_SelectTable::~frmQuorb_SelectTable() = default;

void frmQuorb_SelectTable::SetWiz(CMelvarsPropWiz* wiz) {
    ProcGuard proc(gErr, "frmQuorb_SelectTable:Set Wiz");
    // Only the first non-null wizard is taken; a later call, or a null one, leaves the page and
    // its text unchanged.
    if (m_Wiz || !wiz) return;
    m_Wiz = wiz;
    m_txtTable->setText(QString::fromStdString(wiz->Table()));
    SetNextEnabled();
}

// A tabIndex of 1 lists tables, 2 lists queries and 3 lists both; any other value leaves the list
// empty. Redraw is turned back on in both the normal path and the error path, so a failure never
// leaves the list frozen.
void frmQuorb_SelectTable::LoadQueryTableLists(int tabIndex) {
    ProcGuard proc(gErr, "frmQuorb_SelectTable:LoadTableLists");
    try {
        m_lvw->SetRedraw(false);
        m_lvwTableQuery->clear();
        const QIcon tableIcon = style()->standardIcon(QStyle::SP_FileIcon);
        const QIcon queryIcon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
        auto add = [&](const std::string& name, bool table) {
            auto* item = new CListViewItem(m_lvwTableQuery);
            // A legacy program's Latin-1 name ("Donn\xE9es") by the word it
            // spells, as the run finds it (StoredTableName).
            item->setText(0, QString::fromStdString(dao::ValidUtf8(name)));
            item->setText(1, table ? QStringLiteral("Table") : QStringLiteral("Query"));
            item->setIcon(0, table ? tableIcon : queryIcon);
            // The row's kind is also stored under Qt::UserRole, separate from the displayed Type
            // text.
            item->setData(0, Qt::UserRole, table ? QStringLiteral("table") : QStringLiteral("query"));
        };
        // Without a current database the list stays empty.
        if (gdbCurrent) {
            if (tabIndex == 1 || tabIndex == 3) {
                for (const auto& td : gdbCurrent->TableDefs()) {
                    const std::string upper = dao::ToUpperAscii(td->Name());
                    // Names are uppercased first, so "msysObjects" and "MSysObjects" are both
                    // skipped, along with USys tables and ~TMPCLP names.
                    if (StartsWith(upper, "MSYS") || StartsWith(upper, "USYS") || StartsWith(upper, "~TMPCLP")) continue;
                    add(td->Name(), true);
                }
            }
            if (tabIndex == 2 || tabIndex == 3) {
                auto& queries = gdbCurrent->QueryDefs();
                // Query definitions are read by position through the collection's call operator.
                for (int i = 0; i < queries.Count(); ++i) {
                    const auto qd = queries(i);
                    // Select queries whose records can be read, the file's views
                    // among them; never union, crosstab or action queries.
                    if (qd->Type() != dao::dbQSelect || !qd->Readable()) continue;
                    if (StartsWith(dao::ToUpperAscii(qd->Name()), "~TMPCLP")) continue;
                    add(qd->Name(), false);
                }
            }
        }
        m_lvw->SetRedraw(true);
    } catch (...) {
        m_lvw->SetRedraw(true);
        // The guard reports the error; any rows added before the failure stay in the list.
        proc.HandleError();
    }
}

void frmQuorb_SelectTable::SetNextEnabled() {
    // Text made only of spaces trims to empty, so "  " disables Next just as an empty box does.
    m_cmdNav[2]->setEnabled(!m_txtTable->text().trimmed().isEmpty());
}

void frmQuorb_SelectTable::lvwTableQuery_Click() {
    ProcGuard proc(gErr, "frmQuorb_SelectTable:lvwTableQuery_Click");
    m_lvw->OnClick();
    // The helper handles the click first; a current item that is not selected leaves the box
    // unchanged.
    if (QTreeWidgetItem* item = m_lvwTableQuery->currentItem(); item && item->isSelected())
        m_txtTable->setText(item->text(0));
}

void frmQuorb_SelectTable::cmdViewTable_Click() {
    ProcGuard proc(gErr, "frmQuorb_SelectTable:cmdViewTable_Click");
    try {
        QTreeWidgetItem* item = m_lvwTableQuery->currentItem();
        // Without a selected current row, View does nothing. The name shown comes from the row,
        // not from the box, so a name that was only typed is never viewed.
        if (!item || !item->isSelected()) return;
        frmDataGridDialog viewer(this);
        viewer.ShowTableData(item->text(0), QStringLiteral("Input table or query - "));
    } catch (...) {
        proc.HandleError();
    }
}

// The page becomes a change-source dialog: Back is relabelled Cancel and Next is relabelled OK.
// Both indexes are read after Cancel leaves the row. Take a row of View, Help, Back, Next at 0 to
// 3: help is 1 and ok is 3. OK moves to 1, which pushes Help to 2, and Help then moves to 3,
// giving View, OK, Back, Help.
void frmQuorb_SelectTable::MakeChangeSourceDialog() {
    m_dialog = true;
    m_cmdNav[1]->setText(QStringLiteral("Cancel"));
    m_cmdNav[2]->setText(QStringLiteral("OK"));
    // Back is the dialog's Cancel: the page's own Cancel goes.
    m_cmdNav[4]->hide();
    m_buttons->removeWidget(m_cmdNav[4]);
    // OK stands where Help stood and Help where Next stood.
    const int help = m_buttons->indexOf(m_cmdNav[0]);
    const int ok = m_buttons->indexOf(m_cmdNav[2]);
    m_buttons->removeWidget(m_cmdNav[2]);
    m_buttons->insertWidget(help, m_cmdNav[2]);
    m_buttons->removeWidget(m_cmdNav[0]);
    m_buttons->insertWidget(ok, m_cmdNav[0]);
}

// Index 0 is Help, 1 Back, 2 Next and 4 Cancel. An index out of range, an empty slot or a disabled
// button is ignored, so a double-click cannot push a blank name past a disabled Next.
void frmQuorb_SelectTable::cmdNav_Click(int index) {
    ProcGuard proc(gErr, "frmQuorb_SelectTable:cmdNav_Click");
    try {
        if (index < 0 || index > 4 || !m_cmdNav[static_cast<std::size_t>(index)] ||
            !m_cmdNav[static_cast<std::size_t>(index)]->isEnabled())
            return;
        switch (index) {
        case 0: wizsvc::SendHelpKey(this, 28); break;
        case 1: LeaveWith(1); break;
        case 2: {
            // A scenario keeps a name of at most kTableNameSize characters;
            // other programs make longer ones, which no scenario can store.
            const std::string name = m_txtTable->text().toStdString();
            // A name that is too long shows the message and keeps the page open, and the wizard's
            // table stays as it was.
            if (const std::size_t chars = dao::CharLength(name); chars > static_cast<std::size_t>(kTableNameSize)) {
                wizsvc::WizMessage(this,
                                   QString::fromStdString("The table or query '" + name + "' has a name of " +
                                                          std::to_string(chars) +
                                                          " characters; a scenario keeps table and query names of "
                                                          "at most " + std::to_string(kTableNameSize) + " characters."),
                                   0);
                break;
            }
            // Without a wizard the page still leaves by Next, but nothing is stored.
            if (m_Wiz) m_Wiz->SetTable(name);
            LeaveWith(2);
            break;
        }
        case 4:
            // In dialog mode Cancel is hidden and ignored even when reached by its index.
            if (!m_dialog) LeaveWith(4);
            break;
        default: break;
        }
    } catch (...) {
        proc.HandleError();
    }
}
