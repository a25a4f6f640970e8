/*
 * Shows a table or query of the current database, read-only, in a modal grid dialog sized over the
 * main window. ShowTableData checks that the name exists as a table or a query. It then builds a
 * model that reads the first block of rows, sizes the columns from it and shows the dialog. The
 * copy key is caught by the dialog's event filter and passed to the model's own clipboard copy
 * instead of the view's.
 */
#include "designer/frmDataGridDialog.h"

#include "db/Dao.h"
#include "designer/WizServices.h"
#include "errors/ErrorGlobals.h"
#include "errors/ProcGuard.h"
#include "errors/RunTimeError.h"
#include "scenario/AppDatabase.h"
#include "util/modZURSTAT.h"
#include "util/ui/CRecordsetTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

frmDataGridDialog::frmDataGridDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDataGridDialog"));
    m_grdDataGrid = new QTableView(this);
    m_grdDataGrid->setObjectName(QStringLiteral("grdDataGrid"));
    // No edit triggers are set, so the grid only shows data.
    m_grdDataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdDataGrid->setAlternatingRowColors(true);
    // Each row is the font's height plus six pixels.
    m_grdDataGrid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The view's own Ctrl+C would copy the current cell as it is shown, its
    // number shortened to the column's width.
    m_grdDataGrid->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grdDataGrid);
    // F1 opens the help's contents (a modal dialog keeps the main window's F1
    // from it).
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [this] { wizsvc::SendHelpKey(this); });
    // Form_Load runs last, once the layout exists, to set the dialog's geometry.
    Form_Load();
}

// The dialog takes 80% of the frame's width and height and is inset by 10% of each, which centres
// it. A frame at (0,0) of 1000 x 700 gives (100,70) with a size of 800 x 560.
QRect frmDataGridDialog::PlaceOver(const QRect& frame) {
    const int width = static_cast<int>(std::lround(0.8 * frame.width()));
    const int height = static_cast<int>(std::lround(0.8 * frame.height()));
    const int left = static_cast<int>(std::lround(0.1 * frame.width())) + frame.left();
    const int top = static_cast<int>(std::lround(0.1 * frame.height())) + frame.top();
    return {left, top, width, height};
}

void frmDataGridDialog::Form_Load() {
    ProcGuard proc(gErr, "frmDataGridDialog.Form_Load");
    QWidget* frame = nullptr;
    // If several top-level widgets are named MDIMain, the last one found is used; with none, the
    // dialog is only resized to 640 x 400.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MDIMain")) frame = w;
    if (frame) setGeometry(PlaceOver(frame->frameGeometry()));
    else resize(640, 400);
}

bool frmDataGridDialog::ShowTableData(const QString& tableName, const QString& caption) {
    ProcGuard proc(gErr, "frmDataGridDialog:ShowTableData");
    std::unique_ptr<CRecordsetTableModel> model;
    try {
        // With no current database, the error goes to the general message with its number and
        // description.
        if (!gdbCurrent) throw dao::DaoError(dao::err::ObjectClosed, "Object invalid or no longer set.");
        const std::string name = StoredTableName(gdbCurrent, tableName.toStdString());
        // The stored name is searched among both the table and the query definitions.
        if (!gdbCurrent->TableDefs().Find(name) && !gdbCurrent->QueryDefs().Find(name))
            throw dao::DaoError(dao::err::InputTableNotFound,
                                "The database engine cannot find the input table or query '" + name + "'.");
        // Its rows are counted and the first page read; no read stays open.
        model = std::make_unique<CRecordsetTableModel>(gdbCurrent, name);
    } catch (...) {
        // Any exception becomes an ErrInfo, so a missing table gets its own message and every
        // other error shows its number and description.
        const ErrInfo e = ErrFromCurrentException();
        if (e.Number == dao::err::InputTableNotFound) {
            wizsvc::WizMessage(this, QStringLiteral("The table [") + tableName +
                                         QStringLiteral("] does not exist in the database. \n\nIf this is an output "
                                                        "table created by running a scenario, you must run the "
                                                        "scenario first to create the table"));
        } else {
            wizsvc::WizMessage(this, QStringLiteral("An unexpected error was encountered when attempting to open "
                                                    "the table [") +
                                         tableName + QStringLiteral("]: \n\n") + QString::number(e.Number) +
                                         QStringLiteral(": ") + QString::fromStdString(e.Description));
        }
        // On failure the dialog is not shown and no model is kept.
        return false;
    }
    m_tableName = tableName;
    // From here the dialog owns the model as its Qt child.
    m_model = model.release();
    m_model->setParent(this);
    m_grdDataGrid->setModel(m_model);
    SizeColumns();
    setWindowTitle(caption + QStringLiteral(": ") + tableName);
    wizsvc::ShowModal(*this);
    return true;
}

void frmDataGridDialog::SizeColumns() {
    // Header and the first page of rows decide (a later page would have to be
    // read for it), within a sensible maximum.
    const QFontMetrics cells(m_grdDataGrid->font());
    const QFontMetrics headers(m_grdDataGrid->horizontalHeader()->font());
    // Only rows within the first block are measured.
    const int rows = std::min(m_model->rowCount(), CRecordsetTableModel::BlockRows);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // The header text gets 20 pixels of padding and each cell 12. A header of 80 pixels with a
        // widest cell of 150 gives 162, which is then clamped to the bounds.
        int width = headers.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + 20;
        for (int r = 0; r < rows; ++r)
            width = std::max(width, cells.horizontalAdvance(m_model->data(m_model->index(r, c)).toString()) + 12);
        m_grdDataGrid->setColumnWidth(c, std::clamp(width, MinimumColumnWidth, MaximumColumnWidth));
    }
}

void frmDataGridDialog::CopySelection() {
    if (!m_model)
        return;
    // An empty string means the copy was done; any other text is the reason it was refused, and it
    // is shown.
    if (const QString refused = m_model->CopyToClipboard(*m_grdDataGrid->selectionModel(), m_tableName);
        !refused.isEmpty())
        wizsvc::WizMessage(this, refused);
}

bool frmDataGridDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grdDataGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopySelection();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
