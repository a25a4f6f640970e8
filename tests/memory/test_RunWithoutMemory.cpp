// A run whose program has no memory left at its Nth allocation: the run
// fails with a message, it does not throw. The program's operator new is
// replaced here, in a test program of its own, by one that can be made to
// fail.
#include "engine/Varnello.h"
#include "support/ScenarioFixture.h"
#include "support/TempDir.h"

#include "db/Dao.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_armed{false};
std::atomic<long> g_left{0};
std::atomic<bool> g_hit{false};
std::atomic<long> g_count{0}; // allocations since armed

// The nth allocation from now fails (0: none, they are only counted).
void arm(long n) {
    g_hit = false;
    g_left = n;
    g_count = 0;
    g_armed = true;
}
void disarm() { g_armed = false; }
} // namespace

// The replacements take and give back memory with malloc and free, which the
// compiler would take for a mismatch of new and free. Every form but the
// aligned ones is replaced, so that no memory taken by one allocator is given
// back to another (a sanitizer's, say).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (g_armed.load(std::memory_order_relaxed)) {
        ++g_count;
        if (--g_left == 0) {
            g_hit = true;
            throw std::bad_alloc();
        }
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

TEST(RunWithoutMemory, ARunWithNoMemoryForItsFirstStepsReturnsFalseInsteadOfThrowing) {
    vtest::TempDir tmp;
    const auto ids = vtest::MakeDescribeAndChiSquareFile(tmp.file("s.db"));
    auto db = dao::DBEngine().OpenDatabase(tmp.file("s.db"));
    Varnello eng;
    eng.SetScenarioDatabase(db);
    // The first allocations of a run, where it has touched nothing yet.
    for (long n = 1; n <= 40; ++n) {
        bool ok = true;
        arm(n);
        try {
            ok = eng.RunScenario(ids.first);
        } catch (const std::bad_alloc&) {
            disarm();
            ADD_FAILURE() << "allocation " << n << ": the run threw";
            continue;
        }
        disarm();
        ASSERT_TRUE(g_hit) << n;
        EXPECT_EQ(ok, eng.ErrorInfo().empty()) << "allocation " << n << ": " << eng.ErrorInfo();
    }
    EXPECT_TRUE(eng.RunScenario(ids.first)) << eng.ErrorInfo();
    db->Close();
    dao::DBEngine().Reset();
}

// The allocation count at each progress text of a run, and at its beginning.
struct ProgressCounts : IVarnelloEvents {
    std::vector<std::pair<std::string, long>> seen;
    long begun = -1;
    void RunScenarioBegin() override { begun = g_count.load(); }
    void StatStatus(std::string& msg) override { seen.emplace_back(msg, g_count.load()); }
    long At(const std::string& text) const {
        for (const auto& [m, n] : seen)
            if (m.rfind(text, 0) == 0) return n;
        return -1;
    }
};

// Runs scenario `id` twice with every allocation counted, the progress texts
// of the second run in `counts` (the first one's include what a run reads
// once), and leaves `eng` reporting to `counts`.
void RunTwiceCounting(Varnello& eng, const dao::DatabasePtr& db, std::int32_t id, ProgressCounts& counts) {
    eng.SetScenarioDatabase(db);
    eng.SetShowProgress(true);
    eng.SetEvents(&counts);
    for (int twice = 0; twice < 2; ++twice) {
        counts.seen.clear();
        arm(0);
        const bool ok = eng.RunScenario(id);
        disarm();
        ASSERT_TRUE(ok) << eng.ErrorInfo();
    }
}

TEST(RunWithoutMemory, ACrosstabWhoseSourceFieldsCouldNotBeDescribedFailsInsteadOfMakingItsTableFromThem) {
    vtest::TempDir tmp;
    auto db = dao::DBEngine().CreateDatabase(tmp.file("x.db"), dao::dbLangGeneral);
    ASSERT_TRUE(vtest::CreateScenarioTablesIn(db));
    auto td = db->CreateTableDef("Data");
    td->Fields().Append(td->CreateField("G", dao::dbText, 5));
    td->Fields().Append(td->CreateField("C", dao::dbText, 5));
    td->Fields().Append(td->CreateField("X", dao::dbDouble));
    db->TableDefs().Append(td);
    for (const char* row : {"'a', 'u', 1", "'a', 'v', 2", "'b', 'u', 3", "'b', 'v', 4"})
        db->Execute(std::string("INSERT INTO Data (G, C, X) VALUES (") + row + ")");
    vtest::ScenarioSpec s = vtest::ScenarioOn("P", "Crosstab", "Data", "Out");
    s.options = {{"XType", "S"}};
    s.fields = {{"G", "G"}, {"C", "C"}, {"X", "X"}};
    const std::int32_t id = vtest::StoreScenario(*db, s);
    Varnello eng;
    ProgressCounts counts;
    ASSERT_NO_FATAL_FAILURE(RunTwiceCounting(eng, db, id, counts));
    // The allocations between the source query and the output table: among
    // them those of the description of the source's fields.
    const long from = counts.At("Retrieving and sorting data"), to = counts.At("Creating output table");
    ASSERT_GT(from, 0);
    ASSERT_GT(to, from);
    for (long n = from; n < to; ++n) {
        counts.seen.clear();
        arm(n);
        const bool ok = eng.RunScenario(id);
        disarm();
        EXPECT_EQ(ok, eng.ErrorInfo().empty()) << "allocation " << n << ": " << eng.ErrorInfo();
        // A run that failed before its output table stops there. Made without
        // the field types, the table read past their end (and crashed).
        const long created = counts.At("Creating output table");
        if (!ok && created >= 0) {
            EXPECT_GT(n, created) << eng.ErrorInfo();
        }
    }
    eng.SetEvents(nullptr);
    EXPECT_TRUE(eng.RunScenario(id)) << eng.ErrorInfo();
    db->Close();
    dao::DBEngine().Reset();
}

TEST(RunWithoutMemory, AFriedmanTestThatCouldNotStartForWantOfMemoryFailsInsteadOfSucceedingWithoutItsOutput) {
    vtest::TempDir tmp;
    auto db = dao::DBEngine().CreateDatabase(tmp.file("f.db"), dao::dbLangGeneral);
    ASSERT_TRUE(vtest::CreateScenarioTablesIn(db));
    auto td = db->CreateTableDef("Data");
    for (const char* f : {"X", "Y"}) td->Fields().Append(td->CreateField(f, dao::dbDouble));
    db->TableDefs().Append(td);
    for (const char* row : {"1, 2", "3, 1", "2, 5"}) db->Execute(std::string("INSERT INTO Data (X, Y) VALUES (") + row + ")");
    vtest::ScenarioSpec s = vtest::ScenarioOn("N", "N Fields", "Data", "Out");
    s.fields = {{"X", "X"}, {"Y", "X"}};
    const std::int32_t id = vtest::StoreScenario(*db, s);
    Varnello eng;
    ProgressCounts counts;
    ASSERT_NO_FATAL_FAILURE(RunTwiceCounting(eng, db, id, counts));
    // The allocations from the run's beginning to the analysis's first
    // progress text, where the analysis starts.
    ASSERT_FALSE(counts.seen.empty());
    const long from = counts.begun, to = counts.seen.front().second;
    ASSERT_GE(from, 0);
    ASSERT_GT(to, from);
    for (long n = from; n <= to; ++n) {
        db->TableDefs().Refresh();
        if (db->TableDefs().Find("Out")) db->TableDefs().Delete("Out");
        arm(n);
        const bool ok = eng.RunScenario(id);
        disarm();
        // A run that succeeds has written its output table.
        EXPECT_EQ(ok, eng.ErrorInfo().empty()) << "allocation " << n << ": " << eng.ErrorInfo();
        if (ok) {
            db->TableDefs().Refresh();
            EXPECT_TRUE(db->TableDefs().Find("Out")) << "allocation " << n;
        }
    }
    eng.SetEvents(nullptr);
    db->Close();
    dao::DBEngine().Reset();
}

} // namespace
