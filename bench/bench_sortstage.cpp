// The sort stage alone: values of one group added and read back in order,
// held in memory against spilt to the sort table past a lower limit.
//
// Usage: bench_sortstage [values [fields]]   (default 4000000 values in each
// of 2 fields, spilling past 2^20 values)
//
//        bench_sortstage wide [fields [values...]]   (default 100 fields and
// 40,000, 100,000 and 400,000 values a field): the percentiles' stage of
// values (packed runs past its own memory) over many fields that share its
// memory, one child process a size; prints the cost a value and the peak
// memory against the first size (goal: both within 1.3x).
#include "BenchSupport.h"
#include "engine/SortStage.h"
#include "engine/RunContext.h"
#include "scenario/AppDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Times {
    double add = 0, scan = 0;
};

// Reads every field back, checking the order, and adds its values up.
void scanAll(SortStage& st, int fields, double& checksum) {
    for (int f = 1; f <= fields; ++f) {
        double prev = -1e300;
        st.Scan(static_cast<std::int16_t>(f), [&](double x, double) {
            if (x < prev) std::abort();
            prev = x;
            checksum += x;
        });
    }
}

Times stage(RunContext& eng, const std::vector<double>& values, int fields, double& checksum) {
    SortStage st(eng, static_cast<std::int16_t>(fields));
    st.BeginGroup();
    auto t0 = Clock::now();
    for (std::size_t i = 0; i < values.size(); ++i)
        st.Add(static_cast<std::int16_t>(1 + i % static_cast<std::size_t>(fields)), values[i], 1.0);
    auto t1 = Clock::now();
    scanAll(st, fields, checksum);
    auto t2 = Clock::now();
    st.Close();
    return {seconds(t0, t1), seconds(t1, t2)};
}

// A run on a database of its own in a scratch folder, with its temporary
// database made (where the stage spills).
struct StageRun {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("varnello-stage-" + std::to_string(getpid()));
    dao::DatabasePtr db;
    RunContext eng;
    bool ok = false;
    StageRun() {
        std::filesystem::create_directories(dir);
        db = dao::DBEngine().CreateDatabase((dir / "s.vdb").string());
        RunContext::Frame frame;
        frame.source = frame.output = db;
        eng.Begin(std::move(frame));
        ok = eng.Quorb_UTIL_MakeTempDB();
    }
    ~StageRun() {
        db->Close();
        std::filesystem::remove_all(dir);
    }
};

// One group of `n` values in each of `fields` fields, added in turn and read
// back field by field: the values of a field in order, checked.
int wideChild(int fields, long n) {
    StageRun run;
    if (!run.ok) return 1;
    RunContext& eng = run.eng;
    std::mt19937_64 rng(7);
    std::normal_distribution<double> nd(1000, 50);
    double checksum = 0;
    const auto t0 = Clock::now();
    {
        SortStage st(eng, static_cast<std::int16_t>(fields), SortStage::Values());
        st.BeginGroup();
        for (long i = 0; i < n; ++i)
            for (int f = 1; f <= fields; ++f) st.Add(static_cast<std::int16_t>(f), nd(rng), 1.0);
        scanAll(st, fields, checksum);
        st.Close();
    }
    bench::ReportToParent(seconds(t0, Clock::now()), checksum);
    return 0;
}

int wide(int argc, char** argv) {
    const int fields = argc > 2 ? std::atoi(argv[2]) : 100;
    std::vector<long> sizes;
    for (int a = 3; a < argc; ++a) sizes.push_back(std::atol(argv[a]));
    if (sizes.empty()) sizes = {40000, 100000, 400000};
    std::printf("the stage of values over %d fields: one group, n values a field\n", fields);
    std::printf("%10s %9s %12s %9s %10s %9s\n", "n", "seconds", "ns a value", "x first", "peak MiB", "x first");
    double ns0 = 0, mib0 = 0;
    for (long n : sizes) {
        const bench::ChildResult r =
            bench::RunChild({"--child-wide", std::to_string(fields), std::to_string(n)});
        if (!r.Ok) {
            std::printf("%10ld failed: %s\n", n, r.Error.c_str());
            return 1;
        }
        const double ns = r.Seconds / (static_cast<double>(n) * fields) * 1e9;
        if (ns0 == 0) {
            ns0 = ns;
            mib0 = r.PeakMiB;
        }
        std::printf("%10ld %9.2f %12.1f %9.2f %10.1f %9.2f\n", n, r.Seconds, ns, ns / ns0, r.PeakMiB, r.PeakMiB / mib0);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--child-wide") return wideChild(std::atoi(argv[2]), std::atol(argv[3]));
    if (argc > 1 && std::string(argv[1]) == "wide") return wide(argc, argv);
    const long n = argc > 1 ? std::atol(argv[1]) : 4000000;
    const int fields = argc > 2 ? std::atoi(argv[2]) : 2;
    StageRun run;
    if (!run.ok) return 1;
    RunContext& eng = run.eng;
    std::mt19937_64 rng(7);
    std::normal_distribution<double> nd(1000, 50);
    std::vector<double> values(static_cast<std::size_t>(n) * static_cast<std::size_t>(fields));
    for (auto& v : values) v = nd(rng);
    double c1 = 0, c2 = 0;
    Times mem{1e300, 1e300}, spill{1e300, 1e300};
    for (int rep = 0; rep < 3; ++rep) {
        Times m = stage(eng, values, fields, c1);
        std::size_t old = SortStage::SetMemoryLimit(std::size_t(1) << 20);
        Times s = stage(eng, values, fields, c2);
        SortStage::SetMemoryLimit(old);
        mem = {std::min(mem.add, m.add), std::min(mem.scan, m.scan)};
        spill = {std::min(spill.add, s.add), std::min(spill.scan, s.scan)};
    }
    std::printf("in memory: add %.3f s, scan %.3f s\n", mem.add, mem.scan);
    std::printf("spilt:     add %.3f s, scan %.3f s   (%.0f ns a value more)\n", spill.add, spill.scan,
                (spill.add + spill.scan - mem.add - mem.scan) / static_cast<double>(values.size()) * 1e9);
    std::printf("checksums %s\n", c1 == c2 ? "equal" : "DIFFER");
    return c1 == c2 ? 0 : 1;
}
