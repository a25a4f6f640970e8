/*
 * Gives a test its own SQLite connection on a database file, opened directly with the C API, and
 * uses it to write data as a foreign program would. Failures are reported through gtest
 * expectations and the code keeps going. The one exception is Exec with a value: a statement that
 * cannot be prepared returns from it at once. The two free functions open a short-lived
 * connection, write their rows, and close it when it leaves scope.
 */
#include "support/OtherProgram.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vtest {

OtherProgram::OtherProgram(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK) << path;
    // Waits up to five seconds for a lock held by another connection instead of failing at once
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
}

OtherProgram::~OtherProgram() { sqlite3_close(m_db); }

void OtherProgram::Exec(const std::string& sql) {
    char* msg = nullptr;
    // sqlite3_exec runs every statement in sql. The message is set only on failure, and
    // sqlite3_free accepts null.
    EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << sql << ": " << (msg ? msg : "");
    sqlite3_free(msg);
}

void OtherProgram::Exec(const std::string& sql, const Stored& value) {
    sqlite3_stmt* st = nullptr;
    // Only the first statement in sql is prepared. ASSERT returns from the function on failure, so
    // a null st is never bound.
    ASSERT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(m_db);
    switch (value.kind) {
    case Stored::Kind::Null: sqlite3_bind_null(st, 1); break;
    case Stored::Kind::Integer: sqlite3_bind_int64(st, 1, value.integer); break;
    case Stored::Kind::Real: sqlite3_bind_double(st, 1, value.real); break;
    case Stored::Kind::Text:
        // SQLITE_TRANSIENT makes SQLite copy the bytes, and the explicit length keeps any zero
        // byte inside the text.
        sqlite3_bind_text(st, 1, value.bytes.data(), static_cast<int>(value.bytes.size()), SQLITE_TRANSIENT);
        break;
    case Stored::Kind::Blob:
        sqlite3_bind_blob(st, 1, value.bytes.data(), static_cast<int>(value.bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    // A statement that yields a row gives SQLITE_ROW, not DONE, and so fails.
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql << ": " << sqlite3_errmsg(m_db);
    sqlite3_finalize(st);
}

std::string OtherProgram::Text(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(m_db);
    // st stays null after a failed prepare. The first column is read as SQLite converts it to
    // text, so an integer 12 becomes "12".
    if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
}

void WriteLatin1Table(const std::string& path, const std::string& columns, const std::string& rows) {
    OtherProgram other(path);
    // The literal is split after \xE9 because e is a hex digit: written in one piece, "\xE9es"
    // would be read as a single escape.
    other.Exec("CREATE TABLE \"Donn\xE9" "es\" (" + columns + ")");
    if (!rows.empty()) other.Exec("INSERT INTO \"Donn\xE9" "es\" VALUES " + rows);
}

void LeaveScenarioRows(const std::string& path, long number, const RowsLeftBehind& rows) {
    OtherProgram other(path);
    const std::string id = std::to_string(number);
    if (rows.options) other.Exec("INSERT INTO usysQuorbOptions (Scenario_ID, InterV, Mean) VALUES (" + id + ", 99, 1)");
    if (rows.fields)
        other.Exec("INSERT INTO usysQuorbFields VALUES (" + id + ", 'Ghost', 1, 'X'), (" + id + ", 'Brand', 7, 'W')");
}

} // namespace vtest
