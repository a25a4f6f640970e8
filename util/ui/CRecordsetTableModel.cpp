/*
 * Presents one database table as a Qt table model whose rows are read lazily in pages of BlockRows
 * rows and kept in m_pages. The constructor counts the rows, takes the column names and types and
 * reads the first page, letting a query error reach the caller. After that, data, FetchRows and
 * CopyText read missing pages through RowAt and ReadPages, each read opening its own snapshot.
 * Every read checks the file's version: after a write, kept and new pages are read again and
 * compared, and a difference sets m_replaced, which stops all later reads. A failed page read sets
 * m_missed for Refresh, and a live ReadsHeld stops every model's reads.
 */
#include "util/ui/CRecordsetTableModel.h"

#include "db/Connection.h"
#include "db/DaoConstants.h"
#include "db/JetFunctions.h"
#include "db/JetSqlTranslator.h"
#include "db/NumberText.h"
#include "db/Recordset.h"
#include "db/Variant.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <set>

namespace {

// What the grid keeps of a value: numbers as numbers, dates and text as
// text, Null as nothing.
QVariant ToQVariant(const dao::Variant& v) {
    switch (v.Type()) {
    case dao::vbEmpty:
    case dao::vbNull:
        return {};
    case dao::vbBoolean:
        // A Boolean becomes a bool, which TextOf shows as True or False.
        return v.RawInt() != 0;
    case dao::vbInteger:
    case dao::vbLong:
    case dao::vbByte:
    case dao::vbLongLong:
        // All integer kinds are widened to qlonglong, so every integer column holds one Qt type.
        return QVariant::fromValue<qlonglong>(v.RawInt());
    case dao::vbSingle: {
        // A Single as the single-precision number it is (0.7), not the
        // digits of the double that holds it (0.699999988079071), as the
        // data layer's text of a Single has it.
        char buffer[32];
        // to_chars of a float writes the shortest digits that read back as that float, and reading
        // those digits as a double keeps the short form.
        const char* end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v.RawDouble())).ptr;
        double value = 0;
        std::from_chars(buffer, end, value);
        return value;
    }
    case dao::vbDouble:
    case dao::vbCurrency:
    case dao::vbDecimal:
        // These all become plain doubles, shown through the number texts below.
        return v.ToDouble();
    case dao::vbDate:
        // A date becomes its formatted text, so ValueRole gives a string for it, not a number.
        return QString::fromStdString(dao::FormatDate(v.RawDouble()));
    default:
        return QString::fromStdString(v.ToString());
    }
}

// full picks every digit over the 11-character general form. Only doubles differ between the two,
// since integers and text go through toString either way.
QString TextOf(const QVariant& v, bool full) {
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return full ? CRecordsetTableModel::FullNumberText(v.toDouble())
                    : CRecordsetTableModel::GeneralNumberText(v.toDouble());
    default:
        return v.toString();
    }
}

// Puts the table name in the bracketed form that the SELECT statements here use.
std::string Bracketed(const std::string& name) {
    return dao::JetSqlTranslator::BracketName(name);
}

// Counts the ReadsHeld objects alive in the process; it is atomic, so the count can be changed and
// read from several threads.
std::atomic<int> gReadsHeld{0};

} // namespace

// Reads are held back from this object's construction to its destruction, so it works as a scoped
// guard.
CRecordsetTableModel::ReadsHeld::ReadsHeld() {
    ++gReadsHeld;
}

CRecordsetTableModel::ReadsHeld::~ReadsHeld() {
    --gReadsHeld;
}

bool CRecordsetTableModel::ReadsAreHeld() {
    return gReadsHeld.load() > 0;
}

QString CRecordsetTableModel::FullNumberText(double value) {
    char buffer[64];
    // std::to_chars with no format gives the shortest text that reads back as the same double,
    // such as 0.1 rather than 17 significant digits; infinities and NaN come out as inf and nan.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

QString CRecordsetTableModel::GeneralNumberText(double value) {
    // The result has at most width characters. Fixed notation is tried for magnitudes from 1e-4 up
    // to, but not including, 1e11, using the most decimals that fit once trailing zeros are cut.
    // For example, 1.0/3 gives 0.33333333333 at 11 decimals, which is 13 characters, and first
    // fits at 9 decimals as 0.333333333. Otherwise, or when nothing fits, the exponent form is
    // tried.
    constexpr int width = 11;
    if (!std::isfinite(value))
        return FullNumberText(value);
    if (value == 0)
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    const bool fixed = magnitude >= 1e-4 && magnitude < 1e11;
    char buffer[64];
    if (fixed) {
        // As many decimals as the width leaves after the integer part.
        for (int decimals = width; decimals >= 0; --decimals) {
            dao::FormatC(buffer, sizeof buffer, "%.*f", decimals, value);
            QString text = QString::fromLatin1(buffer);
            if (text.contains(QLatin1Char('.'))) {
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                if (text.endsWith(QLatin1Char('.')))
                    text.chop(1);
            }
            // A value that rounds to zero, with either sign, is not returned as 0: fewer decimals
            // also give zero, so the exponent form takes over.
            if (text == QLatin1String("-0"))
                text = QStringLiteral("0");
            if (text.size() <= width && text != QLatin1String("0"))
                return text;
        }
    }
    // The exponent form, with as many digits as fit: 1.23457E+15.
    for (int digits = 6; digits >= 0; --digits) {
        // Fewer mantissa digits are tried each round. For example, -12345678901.7 is too long in
        // fixed form (-12345678902 has 12 characters); here -1.234568E+10 and -1.23457E+10 are
        // also too long, and -1.2346E+10 fits at 4 digits.
        dao::FormatC(buffer, sizeof buffer, "%.*E", digits, value);
        QString text = QString::fromLatin1(buffer);
        const qsizetype e = text.indexOf(QLatin1Char('E'));
        QString mantissa = text.left(e);
        if (mantissa.contains(QLatin1Char('.'))) {
            while (mantissa.endsWith(QLatin1Char('0')))
                mantissa.chop(1);
            if (mantissa.endsWith(QLatin1Char('.')))
                mantissa.chop(1);
        }
        // Two exponent digits at least, as spreadsheets write them.
        const int exponent = text.mid(e + 1).toInt();
        // 1e-5 comes out as 1.000000E-05, whose mantissa cuts to 1, giving 1E-05; an exponent of
        // 100 or more keeps all its digits.
        QString exp = QString::number(std::abs(exponent)).rightJustified(2, QLatin1Char('0'));
        text = mantissa + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) + exp;
        if (text.size() <= width)
            return text;
    }
    // When no form fits in 11 characters, every digit is given.
    return FullNumberText(value);
}

CRecordsetTableModel::CRecordsetTableModel(dao::DatabasePtr database, const std::string& tableName, QObject* parent)
    : QAbstractTableModel(parent), m_db(std::move(database)), m_table(tableName) {
    // The version is taken before the first query, so a write during construction shows up as a
    // change when the first page is checked.
    m_version = CurrentVersion();
    {
        dao::RecordsetPtr count =
            m_db->OpenRecordset("SELECT Count(*) AS N FROM " + Bracketed(m_table), dao::dbOpenSnapshot);
        // An empty result gives 0 rows; the count is read through a double and cut to int.
        m_rowCount = count->EOF_() ? 0 : static_cast<int>(count->GetValue(0).ToDouble());
        count->Close();
    }
    // The column names and types come from a separate SELECT * whose rows are not read here.
    dao::RecordsetPtr rs = m_db->OpenRecordset("SELECT * FROM " + Bracketed(m_table), dao::dbOpenSnapshot);
    for (int i = 0; i < rs->FieldCount(); ++i) {
        const dao::FieldPtr f = rs->Fields(i);
        m_headers << QString::fromStdString(dao::ValidUtf8(f->Name())); // a legacy program's Latin-1 name as its word
        m_types.push_back(f->Type());
    }
    rs->Close();
    // A query can fail on a row the count never evaluates (a division by
    // zero, an overflow): that reaches the caller, not a page of empty rows.
    ReadPages(0, 0, true);
}

CRecordsetTableModel::~CRecordsetTableModel() = default;

// Reads need an open database and no ReadsHeld alive anywhere in the process.
bool CRecordsetTableModel::CanRead() const {
    return m_db && m_db->IsOpen() && !ReadsAreHeld();
}

bool CRecordsetTableModel::ReadPage(int page) const { return ReadPages(page, page); }

template <class Wanted>
bool CRecordsetTableModel::ReadInto(int first, int last, Wanted wanted, Pages& into) const {
    // The pages run one after the other in the table: they are read in one
    // pass, not each from the table's first row (a copy of every row of a
    // large table read it again for each page). Opened for these pages only
    // and closed at once: no read stays open.
    dao::RecordsetPtr rs = m_db->OpenRecordset("SELECT * FROM " + Bracketed(m_table), dao::dbOpenSnapshot);
    const int columns = static_cast<int>(m_headers.size());
    // The columns must still match those taken at construction, by count and by name in order. A
    // mismatch is reported through the return, but the rows are still read by position.
    bool sameColumns = rs->FieldCount() == columns;
    for (int c = 0; sameColumns && c < columns; ++c)
        sameColumns = QString::fromStdString(dao::ValidUtf8(rs->Fields(c)->Name())) == m_headers[c];
    // Rows before the first page are stepped over one at a time; the product is taken in long.
    const long skip = static_cast<long>(first) * BlockRows;
    for (long i = 0; i < skip && !rs->EOF_(); ++i)
        rs->MoveNext();
    for (int page = first; page <= last; ++page) {
        // A page not wanted is stepped over the same way, keeping the position for the pages after
        // it.
        if (!wanted(page)) {
            for (int i = 0; i < BlockRows && !rs->EOF_(); ++i)
                rs->MoveNext();
            continue;
        }
        // Taking into[page] makes an entry even when the table ends first, so each wanted page
        // appears in into, possibly with fewer than BlockRows rows or none.
        std::vector<Row>& rows = into[page];
        while (static_cast<int>(rows.size()) < BlockRows && !rs->EOF_()) {
            Row row;
            row.reserve(static_cast<std::size_t>(columns));
            // With fewer fields than columns, the rest stays as null QVariants after the resize;
            // extra fields are ignored.
            for (int c = 0; c < columns && c < rs->FieldCount(); ++c)
                row.push_back(ToQVariant(rs->GetValue(c)));
            row.resize(static_cast<std::size_t>(columns));
            rows.push_back(std::move(row));
            rs->MoveNext();
        }
    }
    rs->Close();
    return sameColumns;
}

// The pair of the connection's data version and changed-row count stands for the file's state, and
// a difference from m_version means a write has happened since the rows were last checked.
CRecordsetTableModel::FileVersion CRecordsetTableModel::CurrentVersion() const {
    return {m_db->conn()->DataVersion(), m_db->conn()->RowsChanged()};
}

// Precondition: read is not empty. ReadPages meets this because the first page it asks for is one
// not yet held, and ReadInto makes an entry for it.
bool CRecordsetTableModel::SameRowsAsRead(const Pages& read) const {
    const FileVersion version = CurrentVersion();
    if (version == m_version)
        return true;
    // Another program, or a run of this one, has written the file since: the
    // rows kept and those just read are read again, and must be what the
    // table holds now.
    const auto held = [&](int page) { return m_pages.count(page) > 0 || read.count(page) > 0; };
    // The range spans both kept and new pages, and pages in between that neither holds are stepped
    // over. For example, with pages 0 and 1 kept and page 5 read, pages 0 to 5 are passed and 2 to
    // 4 are skipped.
    int first = read.begin()->first;
    int last = read.rbegin()->first;
    if (!m_pages.empty()) {
        first = std::min(first, m_pages.begin()->first);
        last = std::max(last, m_pages.rbegin()->first);
    }
    Pages again;
    bool same = ReadInto(first, last, held, again);
    for (auto it = again.begin(); same && it != again.end(); ++it) {
        const auto kept = m_pages.find(it->first);
        // Each page read again is compared with its kept copy, or with the newly read one if it is
        // new.
        same = it->second == (kept != m_pages.end() ? kept->second : read.at(it->first));
    }
    if (CurrentVersion() != version)
        return false; // written again meanwhile: the next read looks again
    if (!same) {
        m_replaced = true;
        return false;
    }
    // The new version is adopted only after every held row has matched it.
    m_version = version;
    return true;
}

bool CRecordsetTableModel::ReadPages(int first, int last, bool errorsToCaller) const {
    // Held pages at both ends are dropped from the range; held pages inside it are skipped through
    // the wanted test in ReadInto.
    while (first <= last && m_pages.count(first))
        ++first;
    while (last >= first && m_pages.count(last))
        --last;
    if (first > last)
        return true;
    // Nothing is read once the table has been found replaced, or while reads cannot be made.
    if (!CanRead() || m_replaced)
        return false;
    Pages read;
    try {
        const bool sameColumns = ReadInto(first, last, [this](int page) { return m_pages.count(page) == 0; }, read);
        if (!sameColumns)
            m_replaced = true;
        if (!sameColumns || !SameRowsAsRead(read))
            return false;
    } catch (...) {
        if (errorsToCaller)
            throw;
        return false;
    }
    // Pages join m_pages only after every check has passed, so a rejected read leaves nothing
    // behind and a later call reads those pages again.
    m_pages.merge(read);
    return true;
}

// The row's page is row / BlockRows and its place in the page is row % BlockRows. A page that
// cannot be read sets m_missed for Refresh. A place past the rows read, when the table holds fewer
// rows than counted, gives nullptr without that mark.
const CRecordsetTableModel::Row* CRecordsetTableModel::RowAt(int row) const {
    const int page = row / BlockRows;
    if (!ReadPage(page)) {
        m_missed = true;
        return nullptr;
    }
    const std::vector<Row>& rows = m_pages[page];
    const auto at = static_cast<std::size_t>(row % BlockRows);
    return at < rows.size() ? &rows[at] : nullptr;
}

bool CRecordsetTableModel::FetchRow(int row) const {
    return row >= 0 && row < m_rowCount && RowAt(row) != nullptr;
}

void CRecordsetTableModel::FetchAll() {
    if (m_rowCount > 0)
        FetchRows(0, m_rowCount - 1);
}

// The range is clamped to the counted rows, and a range left empty, as with no rows at all, counts
// as success.
bool CRecordsetTableModel::FetchRows(int firstRow, int lastRow) const {
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, m_rowCount - 1);
    return firstRow > lastRow || ReadPages(firstRow / BlockRows, lastRow / BlockRows);
}

// True only when every page holding counted rows is in m_pages; with no rows this is true at once.
bool CRecordsetTableModel::AtEnd() const {
    for (int page = 0; page * BlockRows < m_rowCount; ++page)
        if (!m_pages.count(page))
            return false;
    return true;
}

void CRecordsetTableModel::Refresh() {
    // Acts only after a failed read: all cells are marked changed so views ask for them again, and
    // the missing pages are read then if reads are possible by that time.
    if (!m_missed || m_rowCount == 0 || m_headers.isEmpty())
        return;
    m_missed = false;
    emit dataChanged(index(0, 0), index(m_rowCount - 1, static_cast<int>(m_headers.size()) - 1));
}

// An empty result means the text was copied or nothing was selected; otherwise the message says
// that nothing was copied.
QString CRecordsetTableModel::CopyToClipboard(const QItemSelectionModel& selection, const QString& table) const {
    const QString text = CopyText(selection);
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
        return {};
    }
    if (!selection.hasSelection())
        return {};
    return QStringLiteral("The rows could not be read from the table [") + table +
           QStringLiteral("]: nothing was copied.");
}

// Copies the rows and columns that hold any selected cell as tab-separated text, with a header
// line first and a closing newline; unselected cells among them stay empty. For example, with
// cells (2,1) and (4,3) selected, rows 2 and 4 and columns 1 and 3 go out, and row 2 holds only
// its column-1 value. FullTextRole gives every digit.
QString CRecordsetTableModel::CopyText(const QItemSelectionModel& selection) const {
    const QModelIndexList cells = selection.selectedIndexes();
    if (cells.isEmpty())
        return {};
    std::set<int> rows, columns;
    for (const QModelIndex& i : cells) {
        rows.insert(i.row());
        columns.insert(i.column());
    }
    // Rows that cannot be read would go out as empty cells among the real ones.
    if (!FetchRows(*rows.begin(), *rows.rbegin()))
        return {};
    // Tabs and line breaks inside a value become spaces, so they cannot split a cell or a row.
    auto clean = [](QString t) {
        t.replace(QLatin1Char('\t'), QLatin1Char(' '));
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        t.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return t;
    };
    QStringList lines;
    QStringList header;
    for (int c : columns)
        header << clean(headerData(c, Qt::Horizontal).toString());
    lines << header.join(QLatin1Char('\t'));
    for (int r : rows) {
        QStringList line;
        for (int c : columns) {
            const QModelIndex i = index(r, c);
            line << (selection.isSelected(i) ? clean(data(i, FullTextRole).toString()) : QString());
        }
        lines << line.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The table is flat: only the root has rows and columns.
int CRecordsetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

int CRecordsetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant CRecordsetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= m_headers.size())
        return {};
    if (role == Qt::TextAlignmentRole) {
        // Alignment comes from the field type alone, so it needs no row read; any type not in this
        // list is right-aligned.
        const int type = m_types[static_cast<std::size_t>(index.column())];
        const bool numeric = type != dao::dbText && type != dao::dbMemo && type != dao::dbDate &&
                             type != dao::dbGUID && type != dao::dbBinary && type != dao::dbLongBinary;
        return QVariant::fromValue(Qt::Alignment(numeric ? Qt::AlignRight | Qt::AlignVCenter
                                                         : Qt::AlignLeft | Qt::AlignVCenter));
    }
    // Other roles return nothing without reading a page.
    if (role != Qt::DisplayRole && role != ValueRole && role != FullTextRole && role != Qt::ToolTipRole)
        return {};
    const Row* row = RowAt(index.row());
    if (!row)
        return {};
    const QVariant& value = (*row)[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return TextOf(value, false);
    case ValueRole:
        return value;
    case FullTextRole:
        return TextOf(value, true);
    case Qt::ToolTipRole:
        // Only where the cell does not show every digit.
        if (value.typeId() == QMetaType::Double && TextOf(value, true) != TextOf(value, false))
            return TextOf(value, true);
        return {};
    default:
        return {};
    }
}

QVariant CRecordsetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_headers.size() ? QVariant(m_headers[section]) : QVariant();
    // Rows are numbered from 1 in the vertical header.
    return section + 1;
}

Qt::ItemFlags CRecordsetTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Returns the first column whose name matches regardless of case, or -1 when none matches.
int CRecordsetTableModel::ColumnIndex(const QString& name) const {
    for (qsizetype i = 0; i < m_headers.size(); ++i)
        if (m_headers[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}
