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

void arm(long n) {
    g_hit = false;
    g_left = n;
    g_armed = true;
}
void disarm() { g_armed = false; }
} // namespace

// The replacements take and give back memory with malloc and free, which the
// compiler would take for a mismatch of new and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (g_armed.load(std::memory_order_relaxed) && --g_left == 0) {
        g_hit = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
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

} // namespace
