// Runs whose file fails them part-way (a read or a write the system refuses):
// the run fails, keeps the earlier output, and leaves the file free.
#include "AnalysisFixture.h"
#include "support/InjectedFailure.h"

#include "db/Connection.h"

#include <filesystem>

using namespace dao;
using namespace atest;

namespace {

class InjectedFailureRunTest : public AnalysisTest {};

TEST_F(InjectedFailureRunTest, ARunWhoseFileFailsAReadLeavesNoTransactionOpenOnIt) {
    // Groups a and b; means 2 and 4.5 by hand.
    MakeTable("Data", {{"G", dbText, 5}, {"X", dbDouble}}, {{"a", 1.0}, {"a", 3.0}, {"b", 5.0}, {"b", 4.0}});
    vtest::ScenarioSpec s = vtest::ScenarioOn("P", "Describe", "Data", "Out");
    s.options = {{"Range", false}, {"VarStd", false}, {"Sum", false}, {"Mean", true}};
    s.fields = {{"G", "G"}, {"X", "X"}};
    // The earlier output, of other columns: the run drops the table and makes it anew.
    ASSERT_TRUE(Run(Store(s)));
    s.options[2] = {"Sum", true};
    const std::int32_t id = Store(s);
    db->Close();
    DBEngine().Reset();
    const std::string file = tmp.file("data.db"), before = tmp.file("before.db");
    std::filesystem::copy_file(file, before);

    vtest::InjectedFailure inject;
    long hits = 0;
    for (long n = 1; n < 1000; ++n) {
        std::filesystem::copy_file(before, file, std::filesystem::copy_options::overwrite_existing);
        db = DBEngine().OpenDatabase(file);
        inject.Arm(vtest::InjectedFailure::Read, n);
        std::string error;
        const bool ok = Run(id, &error);
        inject.Disarm();
        // A transaction left open holds the file against every other
        // program, and whatever this one changes next is never kept.
        EXPECT_TRUE(sqlite3_get_autocommit(db->conn()->handle())) << "read " << n << ": " << error;
        EXPECT_EQ(DBEngine().Workspaces(0)->TransactionLevel(), 0) << "read " << n;
        std::vector<double> means;
        for (const auto& r : ReadTable("Out")) means.push_back(r.Num("Mean"));
        EXPECT_EQ(means, (std::vector<double>{2.0, 4.5})) << "read " << n << ": " << error;
        db->Close();
        DBEngine().Reset();
        if (!inject.Hit()) {
            EXPECT_TRUE(ok) << error;
            break;
        }
        ++hits;
    }
    db.reset();
    EXPECT_GT(hits, 0);
}

} // namespace
