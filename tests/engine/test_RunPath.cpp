// The run path's choices of databases and tables: the output database
// defaults to the source database, and the run arguments name the output
// tables and the three scenario tables for that run.
#include "db/Dao.h"
#include "analyses/descriptive/CDescribe.h"
#include "analyses/nonparametric/CNonParamChiSquare.h"
#include "engine/VarnelloCore.h"
#include "support/ScenarioFixture.h"
#include "support/TempDir.h"
#include "support/AnalysisSeam.h"

#include <gtest/gtest.h>

using namespace dao;

namespace {

// An engine on that scenario database.
struct EngineOn : VarnelloCore {
    // Each test builds a new engine through this constructor, so no scenario state carries over
    // from one run or loop case to the next.
    explicit EngineOn(const DatabasePtr& db) { SetScenarioDatabase(db); }
};

class RunPathTest : public ::testing::Test {
protected:
    // Scenario tables exist only in scen, while both databases get the same two-row Data table, so
    // a run reads the same input from either one and only the place its output lands shows which
    // database was used.
    void SetUp() override {
        // Resetting here and again in TearDown means every test starts without databases left open
        // by an earlier test.
        DBEngine().Reset();
        scen = DBEngine().CreateDatabase(tmp.file("scen.db"), dbLangGeneral);
        // An assertion failure in SetUp stops the test before its body runs, so no test runs
        // against half-built scenario tables.
        ASSERT_TRUE(vtest::CreateScenarioTablesIn(scen));
        data = DBEngine().CreateDatabase(tmp.file("data.db"), dbLangGeneral);
        for (const auto& db : {scen, data}) {
            auto td = db->CreateTableDef("Data");
            td->Fields().Append(td->CreateField("Region", dbText, 20));
            td->Fields().Append(td->CreateField("Sales", dbDouble));
            db->TableDefs().Append(td);
            db->Execute("INSERT INTO Data (Region, Sales) VALUES ('north', 3)");
            db->Execute("INSERT INTO Data (Region, Sales) VALUES ('north', 5)");
        }
    }
    void TearDown() override { DBEngine().Reset(); }

    // Stores a scenario in scen that reads Data and names Stored1 and Stored2 as its outputs, and
    // returns the new Scenario_ID; the stored output names are what the override tests expect when
    // no argument is given.
    std::int32_t store(const std::string& subType, const std::vector<vtest::ScenarioFieldRow>& fields) {
        vtest::ScenarioSpec s;
        s.subType = subType;
        s.inputTable = "Data";
        s.outputTable1 = "Stored1";
        s.outputTable2 = "Stored2";
        s.fields = fields;
        return vtest::StoreScenario(*scen, s);
    }

    static bool has(const DatabasePtr& db, const std::string& table) {
        // Refreshing first makes tables created since the collection was last read visible to
        // Find.
        db->TableDefs().Refresh();
        return static_cast<bool>(db->TableDefs().Find(table));
    }

    vtest::TempDir tmp;
    DatabasePtr scen, data;
};

} // namespace

// Only the source database is given; the output table must then be created in data, and scen,
// which also has a Data table, must stay without Stored1.
TEST_F(RunPathTest, TheOutputDatabaseDefaultsToTheSourceNotTheScenarioDatabase) {
    std::int32_t id = store("Describe", {{"Sales", "X"}});
    EngineOn eng(scen);
    Varnello::RunScenarioArgs args;
    args.SourceDatabase = Varnello::DatabaseArg(data);
    ASSERT_TRUE(eng.RunScenario(id, args)) << eng.ErrorInfo();
    EXPECT_TRUE(has(data, "Stored1"));
    EXPECT_FALSE(has(scen, "Stored1"));
}

// An empty string counts as no argument, so each output name falls back on its own to the stored
// one.
TEST_F(RunPathTest, TheOutputTableArgumentsReplaceTheStoredNames) {
    std::int32_t id = store("Chi-Square", {{"Region", "C"}});
    struct Case { const char* out1; const char* out2; std::string expect1, expect2; };
    const Case cases[] = {
        {"", "", "Stored1", "Stored2"},         // none given: the scenario's names
        {"Given1", "", "Given1", "Stored2"},    // OutputTableName alone
        {"", "Given2", "Stored1", "Given2"},    // OutputTableName2 alone
        {"Given1", "Given2", "Given1", "Given2"},
    };
    for (const auto& c : cases) {
        EngineOn eng(scen);
        std::string seen1, seen2;
        // The analysis is replaced by this lambda, which only records the output table names it
        // was handed; returning an empty string lets the run succeed.
        vtest::AnalysisOf<ChiSquareSettings>(eng, "Chi-Square") = [&](ChiSquareSettings& a, RunContext&) {
            seen1 = a.OutputTable1;
            seen2 = a.OutputTable2;
            return std::string();
        };
        Varnello::RunScenarioArgs args;
        args.OutputTableName = c.out1;
        args.OutputTableName2 = c.out2;
        ASSERT_TRUE(eng.RunScenario(id, args)) << eng.ErrorInfo();
        // Streaming both inputs identifies which case failed.
        EXPECT_EQ(seen1, c.expect1) << c.out1 << "/" << c.out2;
        EXPECT_EQ(seen2, c.expect2) << c.out1 << "/" << c.out2;
    }
}

TEST_F(RunPathTest, ASourceTableArgumentFailedOnTheStoredNameItReplaces) {
    // The argument replaces the stored name, which is then not read at all:
    // a Null there does no harm.
    std::int32_t id = store("Describe", {{"Sales", "X"}});
    // Sets the stored input table name to Null for just this scenario, so the run can succeed only
    // if the argument is used instead of the stored name.
    scen->Execute("UPDATE usysQuorbScenarios SET Scenario_Input_Table_Name = Null WHERE Scenario_ID = " +
                  std::to_string(id));
    EngineOn eng(scen);
    std::string seen;
    vtest::AnalysisOf<DescribeSettings>(eng, "Describe") = [&](DescribeSettings& a, RunContext&) {
        seen = a.Table;
        return std::string();
    };
    Varnello::RunScenarioArgs args;
    args.SourceTableName = "Data";
    ASSERT_TRUE(eng.RunScenario(id, args)) << eng.ErrorInfo();
    EXPECT_EQ(seen, "Data");
}

TEST_F(RunPathTest, TheScenarioTableArgumentsNameTheTablesRead) {
    std::int32_t id = store("Describe", {{"Sales", "X"}});
    struct Case {
        const char* table; // the scenario table given another name
        // A pointer to member lets one loop set a different argument for each scenario table.
        std::string Varnello::RunScenarioArgs::*arg;
    };
    const Case cases[] = {{"usysQuorbScenarios", &Varnello::RunScenarioArgs::ScenarioTbl},
                          {"usysQuorbOptions", &Varnello::RunScenarioArgs::OptionsTbl},
                          {"usysQuorbFields", &Varnello::RunScenarioArgs::FieldTbl}};
    for (const auto& c : cases) {
        scen->TableDefs().Refresh();
        // Renaming the table makes the usual name missing, so only the matching argument can lead
        // the run to it.
        scen->TableDefs()(c.table)->SetName("Renamed");
        // Without the argument the run looks for the usual name and fails.
        for (const bool given : {false, true}) {
            EngineOn eng(scen);
            bool ran = false;
            vtest::AnalysisOf<DescribeSettings>(eng, "Describe") = [&](DescribeSettings& a, RunContext&) {
                // Only a run that read the field rows gives two fields with Sales second.
                ran = a.fields.size() == 2 && a.fields[1] == "Sales";
                return std::string();
            };
            Varnello::RunScenarioArgs args;
            if (given) args.*(c.arg) = "Renamed";
            EXPECT_EQ(eng.RunScenario(id, args), given) << c.table << ": " << eng.ErrorInfo();
            EXPECT_EQ(ran, given) << c.table;
        }
        // The table is renamed back so the next case starts with all three tables under their
        // usual names.
        scen->TableDefs().Refresh();
        scen->TableDefs()("Renamed")->SetName(c.table);
    }
}

TEST_F(RunPathTest, AnUnexpectedErrorNamesTheStepItHappenedIn) {
    std::int32_t id = store("Describe", {{"Sales", "X"}});
    EngineOn eng(scen);
    vtest::AnalysisOf<DescribeSettings>(eng, "Describe") = [](DescribeSettings&, RunContext& e) -> std::string {
        // Recording the step before the error is what lets the error text name it.
        e.Quorb_Msg(0, true, "Creating output table");
        if (auto h = e.ErrHandler()) {
            try {
                throw std::runtime_error("disk full");
            } catch (...) {
                // HandleError is called inside the catch so the exception is still current while
                // it is handled.
                h->HandleError();
            }
        }
        return {};
    };
    EXPECT_FALSE(eng.RunScenario(id));
    const std::string& info = eng.ErrorInfo();
    // The step is expected after a CRLF and the Operation: label in the error text.
    EXPECT_NE(info.find("\r\nOperation: Creating output table"), std::string::npos) << info;
}
