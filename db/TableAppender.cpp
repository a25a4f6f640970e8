/*
 * Appends rows of numbers, optionally ending in a blob, to one table, keeping them in memory and
 * writing each full batch as one multi-row INSERT. The constructor reads the table's largest
 * rowid, so every kept row can be given the rowid it should receive. When no transaction is open,
 * the first write begins one, and Flush writes any remaining rows and commits it. Rows not flushed
 * by the time the appender is destroyed are rolled back. If the rowids SQLite hands out differ
 * from the predicted ones, another writer came between and the append fails.
 */
#include "db/TableAppender.h"

#include "db/Database.h"
#include "db/DaoError.h"

#include <algorithm>

namespace dao {

namespace {
// Caps the rows per statement; for example, a request for 100 rows becomes 64, and 0 becomes 1.
constexpr std::size_t BatchRows = 64;

// For columns a and b and 2 rows, this builds INSERT INTO t (a, b) VALUES (?, ?), (?, ?). The
// parameters run row by row, left to right, matching the counter p in writeKept.
std::string insertSql(const std::string& table, const std::vector<std::string>& columns, std::size_t rows) {
    std::string sql = "INSERT INTO " + QuoteIdent(table) + " (";
    for (std::size_t c = 0; c < columns.size(); ++c) sql += (c ? ", " : "") + QuoteIdent(columns[c]);
    sql += ") VALUES ";
    std::string one = "(";
    for (std::size_t c = 0; c < columns.size(); ++c) one += c ? ", ?" : "?";
    one += ")";
    for (std::size_t r = 0; r < rows; ++r) {
        if (r) sql += ", ";
        sql += one;
    }
    return sql;
}
} // namespace

// The batch size is clamped to between 1 and BatchRows.
TableAppender::TableAppender(const std::shared_ptr<Database>& db, const std::string& table,
                             const std::vector<std::string>& columns, std::size_t rowsPerStatement)
    : m_conn(db->conn()), m_table(table), m_columns(columns), m_width(columns.size()),
      m_batchRows(std::max<std::size_t>(1, std::min(rowsPerStatement, BatchRows))) {
    // On an empty table max(rowid) is Null and reads as 0, so the first row appended is expected
    // at rowid 1.
    const std::string sql = "SELECT max(rowid) FROM " + QuoteIdent(table);
    StmtHandle st = m_conn->Prepare(SystemSql(sql));
    int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) m_conn->Fail(sqlite3_extended_errcode(m_conn->handle()), sql);
    m_nextRowId = sqlite3_column_int64(st.get(), 0) + 1;
    m_kept.reserve(m_batchRows * m_width);
}

TableAppender::~TableAppender() {
    // Rows not flushed are dropped with the transaction the appender began.
    if (m_conn->IsOpen()) end(false);
}

void TableAppender::Append(std::initializer_list<Number> row) {
    // A row without a blob is refused once the batch holds blob rows, because writeKept binds the
    // last column of every row as a blob whenever m_blobs is not empty.
    if (row.size() != m_width || !m_blobs.empty())
        throw DaoError(err::InvalidArgument, "Invalid argument: a row of " + std::to_string(row.size()) +
                                                 " values for " + std::to_string(m_width) + " columns.");
    for (const Number& n : row) keep(n);
    kept();
}

void TableAppender::Append(std::initializer_list<Number> numbers, const void* data, std::size_t size) {
    // The count check refuses a blob row after rows without one in the same batch, since m_blobs
    // must hold exactly one entry per kept row.
    if (numbers.size() + 1 != m_width || m_blobs.size() != m_keptRows)
        throw DaoError(err::InvalidArgument, "Invalid argument: a row of " + std::to_string(numbers.size()) +
                                                 " values and a blob for " + std::to_string(m_width) + " columns.");
    for (const Number& n : numbers) keep(n);
    m_kept.push_back(Number(0.0)); // the blob's place
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The blob is stored as an offset rather than a pointer, because m_bytes may reallocate as
    // later blobs are added.
    m_blobs.emplace_back(m_bytes.size(), size);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    kept();
}

void TableAppender::keep(const Number& n) {
    m_kept.push_back(n);
    if (n.value) {
        // The value is kept here: the caller's goes at the end of the call.
        m_keptValues.push_back(*n.value);
        // Here i holds the value's index in m_keptValues instead of an integer.
        m_kept.back().i = static_cast<std::int64_t>(m_keptValues.size() - 1);
    }
}

void TableAppender::kept() {
    ++m_keptRows;
    // Kept rows advance the expected rowid, so after a write it stands one past the last row's.
    ++m_nextRowId;
    if (m_keptRows == m_batchRows) {
        try {
            begin();
            writeKept();
        } catch (...) {
            // Rolling back here also drops earlier batches written in the same transaction.
            end(false);
            throw;
        }
    }
}

void TableAppender::begin() {
    // Inside a caller's transaction the appender begins none of its own, and it neither commits
    // nor rolls back that transaction.
    if (m_ownTransaction || !sqlite3_get_autocommit(m_conn->handle())) return;
    m_conn->Exec(SystemSql("BEGIN"));
    m_ownTransaction = true;
}

void TableAppender::end(bool commit) noexcept {
    if (!m_ownTransaction) return;
    m_ownTransaction = false;
    // A COMMIT that fails is followed by a ROLLBACK.
    if (!commit || sqlite3_exec(m_conn->handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_conn->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TableAppender::writeKept() {
    const std::size_t rows = m_keptRows;
    StmtHandle single;
    sqlite3_stmt* st;
    if (rows == m_batchRows) {
        // The full-batch statement is prepared once and reused; a shorter final batch prepares its
        // own.
        if (!m_batch) m_batch = m_conn->Prepare(SystemSql(insertSql(m_table, m_columns, m_batchRows)));
        st = m_batch.get();
    } else {
        single = m_conn->Prepare(SystemSql(insertSql(m_table, m_columns, rows)));
        st = single.get();
    }
    int p = 1;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < m_width; ++c) {
            const Number& n = m_kept[r * m_width + c];
            if (c + 1 == m_width && !m_blobs.empty()) {
                const auto& [offset, size] = m_blobs[r];
                // A blob longer than a value may be (SQLite's length limit)
                // would be bound as Null, and the row stored without it.
                CheckBind(sqlite3_bind_blob64(st, p++, m_bytes.data() + offset, size, SQLITE_STATIC));
            } else if (n.value) {
                BindWrittenVariant(st, p++, m_keptValues[static_cast<std::size_t>(n.i)]);
            } else if (n.integer) {
                sqlite3_bind_int64(st, p++, n.i);
            } else {
                sqlite3_bind_double(st, p++, n.d);
            }
        }
    }
    int rc = sqlite3_step(st);
    // The reset lets m_batch be bound again for the next batch.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) m_conn->Fail(sqlite3_extended_errcode(m_conn->handle()), "INSERT INTO " + m_table);
    // SQLite gives each row the rowid after the largest: the rows are where
    // the appender said they would be unless another writer came between.
    if (sqlite3_last_insert_rowid(m_conn->handle()) != m_nextRowId - 1)
        throw DaoError(3146, "Query failed: rows were added to " + m_table + " while they were being appended.", 0,
                       "INSERT INTO " + m_table);
    // Cleared only after a successful write; if the write throws, the kept rows stay.
    m_kept.clear();
    m_bytes.clear();
    m_blobs.clear();
    m_keptValues.clear();
    m_keptRows = 0;
}

void TableAppender::Flush() {
    try {
        if (m_keptRows) {
            begin();
            writeKept();
        }
        if (m_ownTransaction) {
            m_ownTransaction = false;
            m_conn->Exec(SystemSql("COMMIT"));
        }
    } catch (...) {
        end(false);
        throw;
    }
}

} // namespace dao
