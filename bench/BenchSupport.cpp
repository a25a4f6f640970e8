/*
 * Helpers for benchmark programs that build a scratch database, fill a generated Data table, store
 * a scenario, and time scenario runs, query reads, staged copies, table writes and SQLite reads.
 * ScratchDir owns a per-process temporary directory that the engine's files live in, and resets
 * the engine before the directory is deleted. The read helpers add each numeric value, and the
 * total length of the text values, to a checksum the caller holds, so two builds' outputs can be
 * compared. RunChild and ReportToParent work as a pair: the binary re-runs itself, and the child
 * prints seconds, checksum, peak memory in KiB and CPU seconds on one stdout line, which the
 * parent parses.
 */
#include "bench/BenchSupport.h"

#include "db/TableAppender.h"
#include "engine/VarnelloCore.h"
#include "scenario/ScenarioTables.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

using namespace dao;

namespace bench {

// Wall-clock difference in seconds; points 1500 ms apart give 1.5.
double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The first argument is the record count and the second the repetitions; atol and atoi give 0 for
// non-numeric text, so repetitions are clamped to at least 1. For example, "100000 0" runs 100000
// records once.
Args ParseArgs(int argc, char** argv) {
    Args args;
    if (argc > 1) args.Records = std::atol(argv[1]);
    if (argc > 2) args.Repetitions = std::atoi(argv[2]);
    if (args.Repetitions < 1) args.Repetitions = 1;
    return args;
}

// The name is "varnello-bench-<name>-<pid>" under the temp directory, or "varnello-bench-<pid>"
// for an empty name; the pid keeps concurrent runs apart. create_directories here is the throwing
// overload.
ScratchDir::ScratchDir(const std::string& name)
    : m_dir(std::filesystem::temp_directory_path() /
            ("varnello-bench-" + (name.empty() ? std::string() : name + "-") + std::to_string(::getpid()))) {
    std::filesystem::create_directories(m_dir);
}

ScratchDir::~ScratchDir() {
    // The engine is reset even when the files are kept.
    DBEngine().Reset();
    // VARNELLO_BENCH_KEEP set: the files stay, to compare the output tables
    // of two builds.
    if (std::getenv("VARNELLO_BENCH_KEEP")) {
        std::fprintf(stderr, "files kept in %s\n", m_dir.c_str());
        return;
    }
    std::error_code ec;
    // The error_code overload lets a failed removal pass silently instead of throwing from a
    // destructor.
    std::filesystem::remove_all(m_dir, ec);
}

// On failure the process exits with status 1, so callers only ever receive a database with the
// scenario tables.
DatabasePtr CreateScenarioDatabase(const std::string& path) {
    auto db = DBEngine().CreateDatabase(path, dbLangGeneral);
    if (!CreateScenarioTables(db)) {
        std::fprintf(stderr, "scenario tables could not be made\n");
        std::exit(1);
    }
    return db;
}

// The timing includes the table's creation. fill gets the row index and the field handles in the
// order of columns, so it addresses fields by position.
void WriteDataTable(Database& db, const std::vector<Column>& columns, long records,
                    const std::function<void(long i, const std::vector<FieldPtr>& fields)>& fill) {
    const auto t0 = Clock::now();
    auto td = db.CreateTableDef("Data");
    for (const Column& c : columns) td->Fields().Append(td->CreateField(c.Name, c.Type, c.Size));
    db.TableDefs().Append(td);
    auto ws = DBEngine().Workspaces(0);
    // All inserts share one transaction, committed after the recordset is closed.
    ws->BeginTrans();
    auto rs = db.OpenRecordset("Data", dbOpenDynaset);
    std::vector<FieldPtr> fields;
    for (const Column& c : columns) fields.push_back(rs->Fields(c.Name));
    for (long i = 0; i < records; ++i) {
        rs->AddNew();
        fill(i, fields);
        rs->Update();
    }
    rs->Close();
    ws->CommitTrans();
    std::printf("data: %ld records written in %.2f s\n", records, Seconds(t0, Clock::now()));
}

std::int32_t StoreScenario(Database& db, const Scenario& s) {
    ScenarioRows rows;
    rows.Header = {
        {"SortOrder", std::int16_t(1)},
        {"Scenario_Description", "bench"},
        {"Scenario_Analysis_Type", s.Type},
        {"Scenario_Analysis_SubType", s.SubType},
        {"Scenario_Input_Table_Name", "Data"},
        {"Scenario_Output_Table1_Name", s.Output1},
        {"Scenario_Version", "V5"},
        {"Scenario_CreatedBy", "bench"},
        {"Scenario_ModifiedBy", "bench"},
        {"MissingType", "0"},
    };
    if (!s.Output2.empty()) rows.Header.emplace_back("Scenario_Output_Table2_Name", s.Output2);
    for (const char* lock : {"PageLockField1", "PageLockField2", "PageLockField3", "PageLockField4"})
        rows.Header.emplace_back(lock, std::string(10, ' '));
    rows.Options = s.Options;
    std::map<std::string, std::int32_t> placeInRole;
    // Places are numbered per role from 1. For example, fields (A,X), (B,Y), (C,X) get places 1,
    // 1, 2.
    for (const auto& [name, role] : s.Fields) rows.Fields.push_back({name, role, ++placeInRole[role]});
    // Any failed save exits the process; on success the new scenario's ID is returned.
    const ScenarioSaveResult saved = WriteScenarioRows(db, 0, rows);
    if (!saved.Saved) {
        std::fprintf(stderr, "scenario %s could not be stored: %s\n", s.SubType.c_str(), saved.Message.c_str());
        std::exit(1);
    }
    return saved.ScenarioID;
}

// User plus system CPU of the whole process. For example, 1.5 s user and 0.25 s system give 1.75.
double ProcessCpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A fresh VarnelloCore is made per call. setup runs before the clocks start, so its cost is
// excluded. cpuSeconds may be null. A failed run exits the process after timing.
double RunScenario(const DatabasePtr& db, std::int32_t id, const std::function<void(VarnelloCore&)>& setup,
                   double* cpuSeconds) {
    VarnelloCore eng;
    eng.SetScenarioDatabase(db);
    if (setup) setup(eng);
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    const bool ok = eng.RunScenario(id);
    const double t = Seconds(t0, Clock::now());
    if (cpuSeconds) *cpuSeconds = ProcessCpuSeconds() - cpu0;
    if (!ok) {
        std::fprintf(stderr, "scenario %d failed: %s\n", id, eng.ErrorInfo().c_str());
        std::exit(1);
    }
    return t;
}

double ReadQuery(const DatabasePtr& db, const std::string& sql, double& checksum) {
    const auto t0 = Clock::now();
    auto rs = db->OpenRecordset(sql, dbOpenDynaset, dbReadOnly | dbSeeChanges);
    const int n = rs->FieldCount();
    std::vector<FieldPtr> cols;
    for (int i = 0; i < n; ++i) cols.push_back(rs->Fields(i));
    std::size_t len = 0;
    while (!rs->EOF_()) {
        for (const auto& c : cols) {
            Variant v = c->Value();
            if (v.IsString()) len += v.RawString().size();
            else if (!v.IsNull()) checksum += v.ToDouble();
        }
        rs->MoveNext();
    }
    rs->Close();
    checksum += static_cast<double>(len);
    return Seconds(t0, Clock::now());
}

namespace {

void dropTable(Database& db, const std::string& table) {
    // Refresh first so that Find sees tables appended through other handles; a missing table is
    // left alone.
    db.TableDefs().Refresh();
    if (db.TableDefs().Find(table)) db.TableDefs().Delete(table);
}

} // namespace

// Copies a query into a "Stage" table: Record is the 1-based row number, and GroupFld grows
// whenever the first column differs from the previous row's. First-column values a, a, b, a give
// groups 1, 1, 2, 3, so it counts runs, not distinct values.
double ReadAndStage(const DatabasePtr& db, const std::string& sql, const DatabasePtr& stage, double& checksum) {
    dropTable(*stage, "Stage");
    // The clock runs from the opening of the query (its sort) as in
    // ReadQuery; only the making of the stage table is left out.
    const auto t0 = Clock::now();
    auto rs = db->OpenRecordset(sql, dbOpenDynaset, dbReadOnly | dbSeeChanges);
    const auto tMake = Clock::now();
    const int n = rs->FieldCount();
    std::vector<FieldPtr> texts, numbers;
    for (int i = 0; i < n; ++i) {
        FieldPtr f = rs->Fields(i);
        (f->Type() == dbText || f->Type() == dbMemo ? texts : numbers).push_back(f);
    }
    // A staging table holds a few numbers a row: the first four of the record.
    if (numbers.size() > 4) numbers.resize(4);
    std::vector<std::string> columns = {"Record", "GroupFld"};
    auto td = stage->CreateTableDef("Stage");
    td->Fields().Append(td->CreateField("Record", dbLong));
    td->Fields().Append(td->CreateField("GroupFld", dbLong));
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        columns.push_back("N" + std::to_string(k + 1));
        td->Fields().Append(td->CreateField(columns.back(), dbDouble));
    }
    stage->TableDefs().Append(td);
    FieldPtr first = rs->Fields(0);
    // The span spent making the table is subtracted from the result later.
    const double made = Seconds(tMake, Clock::now());
    {
        TableAppender out(stage, "Stage", columns);
        std::size_t len = 0;
        long long record = 0, group = 0;
        Variant last;
        double v[4] = {0, 0, 0, 0};
        while (!rs->EOF_()) {
            for (const auto& f : texts) {
                Variant t = f->Value();
                if (!t.IsNull()) len += t.RawString().size();
            }
            Variant key = first->Value();
            // record == 0 forces the first row into group 1, because last is still a default
            // Variant.
            if (record == 0 || !(key == last)) {
                ++group;
                last = std::move(key);
            }
            for (std::size_t k = 0; k < numbers.size(); ++k) {
                Variant x = numbers[k]->Value();
                v[k] = x.IsNull() ? 0.0 : x.ToDouble();
                checksum += v[k];
            }
            ++record;
            // Append takes a braced list whose length follows the column count; numbers holds at
            // most 4 fields, so default covers exactly the case of 4.
            switch (numbers.size()) {
            case 0: out.Append({record, group}); break;
            case 1: out.Append({record, group, v[0]}); break;
            case 2: out.Append({record, group, v[0], v[1]}); break;
            case 3: out.Append({record, group, v[0], v[1], v[2]}); break;
            default: out.Append({record, group, v[0], v[1], v[2], v[3]}); break;
            }
            rs->MoveNext();
        }
        // Flushed inside the timed span, so buffered rows count.
        out.Flush();
        checksum += static_cast<double>(len);
    }
    rs->Close();
    const double t = Seconds(t0, Clock::now()) - made;
    // Dropped again after the clock stops, so the stage database holds no rows between calls.
    dropTable(*stage, "Stage");
    return t;
}

// Rebuilds the table, then times only the appends. Grp is always "Group 1", and numeric column k
// of row i gets i + k; with columns P and Q, row 3 gets 3.0 and 4.0.
double WriteRows(const DatabasePtr& db, const std::string& table, const std::vector<std::string>& numbers,
                 long records) {
    dropTable(*db, table);
    auto td = db->CreateTableDef(table);
    td->Fields().Append(td->CreateField("Grp", dbText, 20));
    for (const std::string& c : numbers) td->Fields().Append(td->CreateField(c, dbDouble));
    db->TableDefs().Append(td);
    const auto t0 = Clock::now();
    auto ws = DBEngine().Workspaces(0);
    ws->BeginTrans();
    auto rs = db->OpenRecordset(table, dbOpenDynaset, dbAppendOnly);
    std::vector<FieldPtr> f;
    for (const std::string& c : numbers) f.push_back(rs->Fields(c));
    auto g = rs->Fields("Grp");
    for (long i = 0; i < records; ++i) {
        rs->AddNew();
        g->SetValue("Group 1");
        for (std::size_t k = 0; k < f.size(); ++k) f[k]->SetValue(static_cast<double>(i) + static_cast<double>(k));
        rs->Update();
    }
    rs->Close();
    ws->CommitTrans();
    return Seconds(t0, Clock::now());
}

// The time includes opening the file and preparing the statement. Text columns add their strlen;
// every other column, NULL included, adds sqlite3_column_double. Stepping stops at the first
// result that is not a row.
double ReadSqlite(const std::string& path, const std::string& sql, double& checksum) {
    const auto t0 = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 may hand back a handle even when it fails, so the handle's message is
        // used when one exists.
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), db ? sqlite3_errmsg(db) : "cannot open");
        std::exit(1);
    }
    const int n = sqlite3_column_count(st);
    std::size_t len = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_TEXT) {
                const unsigned char* t = sqlite3_column_text(st, i);
                len += t ? std::strlen(reinterpret_cast<const char*>(t)) : 0;
            } else {
                checksum += sqlite3_column_double(st, i);
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    checksum += static_cast<double>(len);
    return Seconds(t0, Clock::now());
}

// Grp cycles "Group 0" to "Group 9" by i % 10. GrpMany takes up to 10000 values, C2 is A or B, and
// C5 is S0 to S4. Row and Col come from i: i = 1234567 gives row 234, col 567 and cell 234567. K
// is in 0..29999, and Y lies within 3 of X.
void WriteStandardData(Database& db, long records) {
    char grp[16], many[16], c5[8];
    Random random;
    WriteDataTable(db,
                   {{"Grp", dbText, 20},
                    {"GrpMany", dbText, 20},
                    {"C2", dbText, 10},
                    {"C5", dbText, 10},
                    {"Row", dbLong},
                    {"Col", dbLong},
                    {"Cell", dbLong},
                    {"K", dbLong},
                    {"X", dbDouble},
                    {"Y", dbDouble},
                    {"U", dbDouble},
                    {"V", dbDouble}},
                   records, [&](long i, const std::vector<FieldPtr>& f) {
                       std::snprintf(grp, sizeof grp, "Group %ld", i % 10);
                       f[0]->SetValue(grp);
                       std::snprintf(many, sizeof many, "G%05d", static_cast<int>(random.Next() % 10000));
                       f[1]->SetValue(many);
                       f[2]->SetValue(random.Next() % 2 ? "A" : "B");
                       std::snprintf(c5, sizeof c5, "S%d", static_cast<int>(random.Next() % 5));
                       f[3]->SetValue(c5);
                       const std::int32_t row = static_cast<std::int32_t>((i / 1000) % 1000);
                       const std::int32_t col = static_cast<std::int32_t>(i % 1000);
                       f[4]->SetValue(row);
                       f[5]->SetValue(col);
                       f[6]->SetValue(1000 * row + col);
                       f[7]->SetValue(static_cast<std::int32_t>(random.Next() % 30000));
                       // Whole counts with many ties (a Poisson-like spread), and a paired value near them.
                       const double x = static_cast<double>(random.Next() % 40);
                       f[8]->SetValue(x);
                       f[9]->SetValue(x + static_cast<double>(random.Next() % 7) - 3.0);
                       // 53 random bits: no two values alike in practice.
                       const double u = static_cast<double>(random.Next() >> 11) * 0x1p-53 * 1000.0;
                       f[10]->SetValue(u);
                       f[11]->SetValue(u + static_cast<double>(random.Next() >> 11) * 0x1p-53 * 100.0 - 50.0);
                   });
}

// Runs this same executable again through /proc/self/exe with args, captures the child's stdout
// through a pipe, reads it to EOF, then reaps the child with wait4 to get its status and rusage.
ChildResult RunChild(const std::vector<std::string>& args) {
    ChildResult r;
    int out[2];
    if (::pipe(out) != 0) {
        r.Error = "pipe failed";
        return r;
    }
    // Flushing before fork keeps buffered stdio output from being written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        r.Error = "fork failed";
        return r;
    }
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        static char self[] = "/proc/self/exe";
        // argv[0] is the /proc/self/exe path itself.
        argv.push_back(self);
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(self, argv.data());
        // Reached only if execv failed; _exit(127) skips exit handlers and the flushing of stdio
        // buffers inherited from the parent.
        std::perror("execv");
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[256];
    // Reads until EOF, retrying on EINTR; any other error ends the read with what was collected so
    // far.
    for (;;) {
        const ssize_t got = ::read(out[0], buf, sizeof buf);
        if (got > 0) text.append(buf, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR) break;
    }
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 is retried on EINTR so that the child is always reaped.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // ru_maxrss keeps the high-water mark of the address space the child was
    // forked with (the parent's), so the child's own VmHWM counts where it
    // reported one.
    r.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    double hwmKiB = 0;
    if (WIFSIGNALED(status)) {
        r.Error = std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    } else if (WEXITSTATUS(status) != 0) {
        r.Error = "exit " + std::to_string(WEXITSTATUS(status));
    } else if (std::sscanf(text.c_str(), "%lf %lf %lf %lf", &r.Seconds, &r.Checksum, &hwmKiB, &r.CpuSeconds) < 3) {
        r.Error = "no result";
    } else {
        r.Ok = true;
        if (hwmKiB > 0) r.PeakMiB = hwmKiB / 1024.0;
    }
    return r;
}

// VmHWM stays 0 if /proc/self/status has no such line, and RunChild then falls back on rusage. The
// line matches RunChild's sscanf format; %.17g keeps the checksum exact through text.
void ReportToParent(double seconds, double checksum, double cpuSeconds) {
    long hwmKiB = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &hwmKiB) == 1) break;
        std::fclose(f);
    }
    std::printf("%.9f %.17g %ld %.6f\n", seconds, checksum, hwmKiB, cpuSeconds);
    // stdout is a pipe here and so fully buffered; the flush puts the line out before the process
    // can end.
    std::fflush(stdout);
}

} // namespace bench
