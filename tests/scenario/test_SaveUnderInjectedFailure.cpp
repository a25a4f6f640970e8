// A scenario saved while its file fails a read at each step in turn: the
// save stores the whole scenario or nothing of it.
#include "db/Dao.h"
#include "scenario/ScenarioSave.h"
#include "scenario/ScenarioTables.h"
#include "support/InjectedFailure.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// The rows of the three scenario tables.
std::vector<long> rowCounts(dao::Database& db) {
    std::vector<long> n;
    // The three tables are counted in this order, so the vectors the test compares against read as
    // scenario, options, fields.
    for (const char* t : {"usysQuorbScenarios", "usysQuorbOptions", "usysQuorbFields"}) {
        auto rs = db.OpenRecordset(std::string("SELECT Count(*) AS n FROM [") + t + "]", dao::dbOpenSnapshot);
        n.push_back(rs->Fields("n")->Value().ToLong());
    }
    return n;
}

TEST(SaveUnderInjectedFailure, ASaveWhoseReadOfTheCatalogueFailsStoresNothingInsteadOfHalfTheScenario) {
    dao::DBEngine().Reset();
    vtest::TempDir tmp;
    const std::string file = tmp.file("s.db"), empty = tmp.file("empty.db");
    {
        // The empty tables are built once in a template file; each pass copies it instead of
        // building them again.
        auto db = dao::DBEngine().CreateDatabase(empty, dao::dbLangGeneral);
        ASSERT_TRUE(CreateScenarioTables(db));
        db->Close();
    }
    dao::DBEngine().Reset();
    ScenarioRows rows;
    rows.Header = {{"SortOrder", std::int16_t(100)}, {"Scenario_Description", "Sales"},
                   {"Scenario_Analysis_Type", "P"},  {"Scenario_Analysis_SubType", "Describe"},
                   {"Scenario_Input_Table_Name", "Data"}, {"Scenario_Output_Table1_Name", "Out"},
                   {"Scenario_Version", "V5   "},    {"MissingType", "0"}};
    rows.Options = ScenarioColumnValues{{"Mean", true}};
    rows.Fields = {{"Region", "G", 1}, {"Units", "X", 1}, {"Price", "X", 2}};

    vtest::InjectedFailure inject;
    long hits = 0;
    // n picks which read fails. It rises until a save runs through without reaching the failure,
    // with 999 as the upper bound.
    for (long n = 1; n < 1000; ++n) {
        // A fresh copy for each pass keeps the rows of an earlier pass out of the counts.
        std::filesystem::copy_file(empty, file, std::filesystem::copy_options::overwrite_existing);
        auto db = dao::DBEngine().OpenDatabase(file);
        // Arming after the open means the failing read can only fall within the save itself.
        inject.Arm(vtest::InjectedFailure::Read, n);
        const ScenarioSaveResult r = WriteScenarioRows(*db, 0, rows);
        // Disarming before counting keeps the count's own reads from failing.
        inject.Disarm();
        // One scenario row, its options row and three field rows, or none.
        EXPECT_EQ(rowCounts(*db), (r.Saved ? std::vector<long>{1, 1, 3} : std::vector<long>{0, 0, 0}))
            << "read " << n << ": " << r.Message;
        db->Close();
        dao::DBEngine().Reset();
        // Here the save made fewer than n reads, so nothing failed and it must have stored the
        // scenario.
        if (!inject.Hit()) {
            EXPECT_TRUE(r.Saved) << r.Message;
            break;
        }
        ++hits;
    }
    // At least one pass must have had its failure land inside the save.
    EXPECT_GT(hits, 0);
}

} // namespace
