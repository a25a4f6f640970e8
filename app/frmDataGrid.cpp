/*
 * Shows a table or saved query of the current database, read-only, in a window inside the main
 * frame's MDI area. Open creates the grid inside a sub-window that deletes itself on close.
 * ShowTableData then checks the name, builds a CRecordsetTableModel, sizes the columns from
 * sampled rows, sizes and places the window, and keeps a record counter beside the horizontal
 * scroll bar current. The platform's Copy key is caught by an event filter on the grid and sent to
 * the model's clipboard copy, which may refuse with a message. AfterRun refreshes the model of
 * every open grid, so that tables a run has rewritten show their new rows.
 */
#include "app/frmDataGrid.h"

#include "app/CRecordsetTableModel.h"
#include "app/MDIMain.h"
#include "app/MdiWindows.h"
#include "app/modApplication.h"
#include "db/Dao.h"
#include "errors/ErrorGlobals.h"
#include "errors/ProcGuard.h"
#include "scenario/AppDatabase.h"
#include "util/modZURSTAT.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

frmDataGrid::frmDataGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmDataGrid"));
    m_grdDataGrid = new QTableView(this);
    m_grdDataGrid->setObjectName(QStringLiteral("grdDataGrid"));
    m_grdDataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdDataGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grdDataGrid->setAlternatingRowColors(true);
    // Rows are the font's line height plus 6 pixels. WantedSize multiplies this default by the row
    // count, so that estimate holds only while rows keep this size.
    m_grdDataGrid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The number of records stands beside the horizontal scroll bar, which
    // is always shown for it.
    m_lblRecords = new QLabel(this);
    m_lblRecords->setObjectName(QStringLiteral("lblRecords"));
    m_lblRecords->setContentsMargins(4, 0, 8, 0);
    m_grdDataGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grdDataGrid->addScrollBarWidget(m_lblRecords, Qt::AlignLeft);
    // The filter sits on the grid itself, so this widget sees the grid's key presses before the
    // view handles them.
    m_grdDataGrid->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grdDataGrid);
}

frmDataGrid* frmDataGrid::Open(const QString& tableName, const QString& caption) {
    MDIMain* frame = TheMDIMain();
    if (!frame)
        return nullptr;
    // The grid is created without a parent: addSubWindow reparents it, and the sub-window, closed
    // with WA_DeleteOnClose, deletes it.
    auto* grid = new frmDataGrid;
    QMdiSubWindow* sub = frame->MdiArea()->addSubWindow(grid);
    sub->setObjectName(QStringLiteral("frmDataGrid"));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->resize(480, 300);
    // On failure ShowTableData has already closed the sub-window, which deletes itself and the
    // grid, so the caller gets nullptr rather than a pointer that will go stale.
    return grid->ShowTableData(tableName, caption) ? grid : nullptr;
}

bool frmDataGrid::ShowTableData(const QString& tableName, const QString& caption) {
    ProcGuard proc(gErr, "frmDataGrid:ShowTableData");
    // Records whether the model was built; the second try block either shows the data or closes
    // the window according to it.
    bool outcome = true;
    std::unique_ptr<CRecordsetTableModel> model;
    try {
        if (!gdbCurrent)
            throw dao::DaoError(dao::err::ObjectClosed, "Object invalid or no longer set.");
        // A legacy program's Latin-1 name ("Donn\xE9es") is given by the word it spells.
        const std::string name = StoredTableName(gdbCurrent, tableName.toStdString());
        // A table or a saved query is accepted; any other name is reported as not found, so the
        // handler below gives the run-the-scenario hint.
        if (!gdbCurrent->TableDefs().Find(name) && !gdbCurrent->QueryDefs().Find(name))
            throw dao::DaoError(dao::err::InputTableNotFound, "The database engine cannot find the input table or query '" +
                                                                  name + "'.");
        // Its rows are counted and the first page read; no read stays open.
        model = std::make_unique<CRecordsetTableModel>(gdbCurrent, name);
    } catch (...) {
        // Every failure above ends here, including a missing database. Only InputTableNotFound
        // gets the hint about running the scenario; any other error shows its number and
        // description.
        const ErrInfo e = ErrFromCurrentException();
        outcome = false;
        if (e.Number == dao::err::InputTableNotFound) {
            ShowAppMessage(QStringLiteral("The table [") + tableName +
                           QStringLiteral("] does not exist in the database. \n\nIf this is an output table created "
                                          "by running a scenario, you must run the scenario first to create the table"));
        } else {
            ShowAppMessage(QStringLiteral("An unexpected error was encountered when attempting to open the table [") +
                           tableName + QStringLiteral("]: \n\n") + QString::number(e.Number) + QStringLiteral(": ") +
                           QString::fromStdString(e.Description));
        }
    }
    try {
        if (outcome) {
            m_tableName = tableName;
            // Ownership passes from the unique_ptr to Qt's parent chain, so the model is deleted
            // with this widget.
            m_model = model.release();
            m_model->setParent(this);
            m_grdDataGrid->setModel(m_model);
            // Column widths must be set before WantedSize runs below, because it adds these widths
            // together.
            SizeColumns();
            ShowRecordCount();
            // The counter follows the current cell: it reads "Records: 120" before any cell is
            // current, and "Record: 3 of 120" once row 3 is current.
            connect(m_grdDataGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [this] { ShowRecordCount(); });
            const QString title = caption + QStringLiteral(": ") + tableName;
            setWindowTitle(title);
            // A grid opened through Open lives in a QMdiSubWindow, which gets the title and the
            // placement; any other grid is a window of its own and is just shown.
            if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
                sub->setWindowTitle(title);
                sub->show();
                // The area's own placement puts a new window in a free corner
                // at whatever size it had: open it large enough for its rows
                // and columns, inside the area.
                mdiwindows::PlaceNew(sub->mdiArea(), sub, WantedSize(sub));
                mdiwindows::PlaceInside(sub->mdiArea(), sub);
            } else {
                show();
            }
        } else {
            // Closing the sub-window deletes the grid as well, so nothing runs on this object
            // after Open returns nullptr.
            CloseWindow();
        }
    } catch (...) {
        proc.HandleError();
    }
    return outcome;
}

// Example: three columns of 80 px and 10 rows at 22 px give width = vertical header + 2 frames +
// vertical scroll bar + 240, and height = horizontal header + 2 frames + horizontal scroll bar +
// 220.
QSize frmDataGrid::WantedSize(const QWidget* window) const {
    // Every column and row, with the headers, scroll bars and the window's
    // frame and title bar around them.
    const QTableView* grid = m_grdDataGrid;
    int width = grid->verticalHeader()->sizeHint().width() + 2 * grid->frameWidth() +
                grid->verticalScrollBar()->sizeHint().width();
    // Without a model, only the headers, frames and scroll bars are counted.
    for (int c = 0; m_model && c < m_model->columnCount(); ++c)
        width += grid->columnWidth(c);
    int height = grid->horizontalHeader()->sizeHint().height() + 2 * grid->frameWidth() +
                 grid->horizontalScrollBar()->sizeHint().height();
    height += grid->verticalHeader()->defaultSectionSize() * (m_model ? m_model->rowCount() : 0);
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    // The side borders are counted twice, but vertically only one border is counted, with the
    // title bar standing in for the top.
    return QSize(width + 2 * border, height + title + border);
}

void frmDataGrid::CloseWindow() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// Needs m_model to be set; ShowTableData calls it right after setModel.
void frmDataGrid::SizeColumns() {
    // Header and content decide, the first and the last page of rows
    // sampled (ids grow down a table), within a sensible maximum.
    const QFontMetrics cells(m_grdDataGrid->font());
    const QFontMetrics headers(m_grdDataGrid->horizontalHeader()->font());
    const int rows = m_model->rowCount();
    QList<int> sample;
    // If BlockRows were 100, a 150-row table would sample rows 0 to 99 and 100 to 149, and a
    // 250-row table rows 0 to 99 and 150 to 249. The second range starts no lower than BlockRows,
    // so no row is sampled twice, and a 50-row table is sampled only once.
    for (int r = 0; r < std::min(rows, CRecordsetTableModel::BlockRows); ++r)
        sample << r;
    for (int r = std::max(CRecordsetTableModel::BlockRows, rows - CRecordsetTableModel::BlockRows); r < rows; ++r)
        sample << r;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // The header text gets 20 pixels of padding and each cell text gets 12; the widest of
        // these, clamped to the minimum and maximum, wins.
        int width = headers.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + 20;
        for (int r : sample)
            width = std::max(width, cells.horizontalAdvance(m_model->data(m_model->index(r, c)).toString()) + 12);
        m_grdDataGrid->setColumnWidth(c, std::clamp(width, MinimumColumnWidth, MaximumColumnWidth));
    }
}

void frmDataGrid::ShowRecordCount() {
    if (!m_model)
        return;
    const QModelIndex current = m_grdDataGrid->currentIndex();
    m_lblRecords->setText(current.isValid() ? QStringLiteral("Record: %1 of %2").arg(current.row() + 1).arg(m_model->rowCount())
                                            : QStringLiteral("Records: %1").arg(m_model->rowCount()));
}

QString frmDataGrid::SelectionText() const {
    return m_model ? m_model->CopyText(*m_grdDataGrid->selectionModel()) : QString();
}

void frmDataGrid::CopySelection() {
    if (!m_model)
        return;
    // CopyToClipboard returns an empty string when the copy is done, and otherwise the reason it
    // refused, which is shown to the user.
    if (const QString refused = m_model->CopyToClipboard(*m_grdDataGrid->selectionModel(), m_tableName);
        !refused.isEmpty())
        ShowAppMessage(refused);
}

bool frmDataGrid::eventFilter(QObject* watched, QEvent* event) {
    // matches() follows the platform's binding for Copy, not a fixed key.
    if (watched == m_grdDataGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopySelection();
        // Returning true consumes the key press, so the view's own copy does not run as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmDataGrid::AfterRun() {
    MDIMain* frame = TheMDIMain();
    if (!frame)
        return;
    // qobject_cast skips sub-windows that hold other forms, and grids without a model are skipped
    // too.
    for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
        if (auto* grid = qobject_cast<frmDataGrid*>(sub->widget()); grid && grid->m_model)
            grid->m_model->Refresh();
}
