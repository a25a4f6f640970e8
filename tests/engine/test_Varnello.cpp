// The engine's road from RunScenario to its result, on real database files:
// loading, checks, the missing-value rule, the field list, dispatch, the
// runners' argument lists, events, clean-up and database ownership.
#include "db/Dao.h"
#include "analyses/descriptive/CFrequency.h"
#include "analyses/descriptive/CCorrMatrix.h"
#include "analyses/descriptive/CCompare.h"
#include "analyses/descriptive/CPercentiles.h"
#include "analyses/descriptive/CDescribe.h"
#include "analyses/group/CAnova.h"
#include "analyses/group/CXTab.h"
#include "analyses/nonparametric/CNonParamChiSquare.h"
#include "analyses/nonparametric/CNonParamMannKruskalKS.h"
#include "analyses/nonparametric/CNonParamSign.h"
#include "analyses/nonparametric/CNonParamWald.h"
#include "analyses/nonparametric/CNonParametric.h"
#include "analyses/regression/RegressionRun.h"
#include "engine/VarnelloCore.h"
#include "engine/modStatsGeneral.h"
#include "errors/ErrorGlobals.h"
#include "errors/ProcGuard.h"
#include "errors/RunTimeError.h"
#include "scenario/CMelvarsScenario.h"
#include "support/HookRecorder.h"
#include "support/RunTimeErrorOf.h"
#include "support/OtherProgram.h"
#include "support/ScenarioFixture.h"
#include "support/TempDir.h"
#include "support/AnalysisSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace dao;

namespace {

// Records the events in the order they come.
struct EventLog : IVarnelloEvents {
    // Each entry is the event name followed by its arguments after colons. The tests compare the
    // whole vector, so both the order of arrival and the exact text of every entry matter.
    std::vector<std::string> events;
    // The message is recorded as it arrives. Any change the engine makes to it, such as a trailing
    // "..." or a record number, shows in the recorded text.
    void StatStatus(std::string& Msg) override { events.push_back("StatStatus:" + Msg); }
    void RunScenarioBegin() override { events.push_back("Begin"); }
    // Success is written as True or False and followed by the message, so a failed run without a
    // scenario database logs "Complete:False:Scenario database property not assigned or opened".
    void RunScenarioComplete(bool& Success, std::string& Msg) override {
        events.push_back(std::string("Complete:") + (Success ? "True" : "False") + ":" + Msg);
    }
};

// A listener that changes each text it is given (the event passes it by
// reference): the next text must come whole all the same.
struct ScribblingLog : EventLog {
    // Recording comes first and overwriting second, so the log keeps the text as the engine
    // delivered it. The engine's following texts must still arrive whole after the buffer has been
    // changed.
    void StatStatus(std::string& Msg) override {
        EventLog::StatStatus(Msg);
        Msg.assign("scribbled over the text");
    }
};

using Options = std::vector<std::pair<std::string, Variant>>;

// A scenario of that group and type on these fields, with these options.
vtest::ScenarioSpec Spec(const std::string& group, const std::string& type, std::vector<vtest::ScenarioFieldRow> fields,
                         Options options = {}) {
    // The input and output table names are left empty here; store fills them with Data and Out1
    // unless a case sets them itself.
    vtest::ScenarioSpec s;
    s.analysisType = group;
    s.subType = type;
    s.fields = std::move(fields);
    s.options = std::move(options);
    return s;
}

// An engine on that scenario database.
struct EngineOn : VarnelloCore {
    // The database is handed over as an object, not as a path. The ownership test shows that such
    // a database stays open after the engine is gone.
    explicit EngineOn(const DatabasePtr& db) { SetScenarioDatabase(db); }
};

// A size of 0 is the default and is what non-text columns pass on to CreateField.
struct Column { const char* name; int type; long size = 0; };

// A table of these columns in db.
void AddTable(const DatabasePtr& db, const std::string& name, std::initializer_list<Column> columns) {
    // Fields are appended in the order of the list, so their ordinal positions follow it. The
    // table is added to db only after all of its fields exist.
    auto td = db->CreateTableDef(name);
    for (const auto& c : columns) td->Fields().Append(td->CreateField(c.name, c.type, c.size));
    db->TableDefs().Append(td);
}

class EngineTest : public ::testing::Test {
protected:
    // Resetting the engine first gives every test a fresh state. The scenario tables are created
    // before the data tables, in the same file that store writes to.
    void SetUp() override {
        DBEngine().Reset();
        db = DBEngine().CreateDatabase(tmp.file("scen.db"), dbLangGeneral);
        ASSERT_TRUE(vtest::CreateScenarioTablesIn(db));
        // Data: Region (Text), Sales and Cost (Double), W (weight).
        AddTable(db, "Data", {{"Region", dbText, 20}, {"Sales", dbDouble}, {"Cost", dbDouble}, {"W", dbDouble}});
        // Five rows in the order north 10, north 14, south 3, south 9, south 6. Sorted by Sales
        // (3, 6, 9, 10, 14) the weights are 1, 3, 0, 1, 2, which the weight test depends on.
        for (const char* row : {"'north', 10, 4, 1", "'north', 14, 6, 2", "'south', 3, 1, 1", "'south', 9, 2, 0", "'south', 6, 7, 3"})
            db->Execute(std::string("INSERT INTO Data (Region, Sales, Cost, W) VALUES (") + row + ")");
        // A table with a column but no rows, for the "No records found" path.
        AddTable(db, "Empty", {{"Sales", dbDouble}});
        // qData keeps every row because all Sales values are positive. In qAsk the bracketed name
        // is not a column, so the query needs a parameter value to run.
        db->CreateQueryDef("qData", "SELECT * FROM Data WHERE Sales > 0");
        db->CreateQueryDef("qAsk", "SELECT * FROM Data WHERE Sales > [Minimum sales]");
    }
    // The reset runs before the temporary directory is removed, so no database from this test is
    // still open afterwards.
    void TearDown() override { DBEngine().Reset(); }

    // Defaults are filled only where the spec left a name empty, so a case can point the input at
    // another table, such as "Nowhere". The returned id is the number under which StoreScenario
    // saved the rows.
    std::int32_t store(vtest::ScenarioSpec s) {
        if (s.inputTable.empty()) s.inputTable = "Data";
        if (s.outputTable1.empty()) s.outputTable1 = "Out1";
        return vtest::StoreScenario(*db, s);
    }
    // A scenario of that type on the one X field Sales of Data.
    std::int32_t storeSales(const char* type) { return store(Spec("P", type, {{"Sales", "X"}})); }

    // The settings the analysis `name` is handed when s runs (the run must succeed).
    template <class S>
    S settingsOf(const vtest::ScenarioSpec& s, const char* name) {
        // Each call stores a new scenario and runs it on a fresh engine, so no settings from an
        // earlier call can leak in.
        std::int32_t id = store(s);
        EngineOn eng(db);
        S seen;
        // The replaced entry copies the settings it is handed and returns an empty text, which
        // counts as success. If dispatch never reaches this analysis, seen stays
        // default-constructed.
        vtest::AnalysisOf<S>(eng, name) = [&](S& a, RunContext&) { seen = a; return std::string(); };
        EXPECT_TRUE(eng.RunScenario(id)) << eng.ErrorInfo();
        return seen;
    }
    // A fresh engine's run of the stored scenario id fails with `expected`.
    void expectFailure(std::int32_t id, const std::string& expected) {
        // Each failure is checked on a new engine, so the error text of one case cannot be left
        // over from another.
        EngineOn eng(db);
        EXPECT_FALSE(eng.RunScenario(id));
        EXPECT_EQ(eng.ErrorInfo(), expected);
    }

    vtest::TempDir tmp;
    DatabasePtr db;
};

TEST_F(EngineTest, EveryFailureTextOfTheRunIsReached) {
    // nowhere is copied before writeOptionsRow is cleared, so it keeps its options row and fails
    // only on its table name.
    vtest::ScenarioSpec noOptions = Spec("P", "Describe", {{"Sales", "X"}}), nowhere = noOptions;
    noOptions.writeOptionsRow = false; // the join drops a scenario without options
    nowhere.inputTable = "Nowhere";
    const std::vector<vtest::ScenarioFieldRow> mixed = {{"Region", "C"}, {"Sales", "X"}, {"Cost", "Y"}};
    const struct { const char* name; vtest::ScenarioSpec spec; const char* expected; } cases[] = {
        {"no options row", noOptions, "Scenario not found"},
        {"no fields", Spec("P", "Describe", {}), "No fields found for this scenario"},
        {"missing table", nowhere, "Data Table [Nowhere] not found."},
        {"chi-square without compare", Spec("N", "Chi-Square", {{"Sales", "X"}}), "At least one Compare field required"},
        // No Y and no X: the Y message comes first.
        {"compare without Y", Spec("P", "Compare", {{"Region", "G"}}), "Y Field must be assigned"},
        {"regression without X", Spec("P", "Regression", {{"Sales", "Y"}}), "At least one X field must be assigned"},
        {"describe without X", Spec("P", "Describe", {{"Region", "G"}}), "At least one X field must be assigned"},
        {"crosstab without row field", Spec("P", "Crosstab", {{"Sales", "X"}}), "At least one row field must be assigned"},
        {"two compare fields", Spec("N", "2 Sample", {{"Region", "C"}, {"Cost", "C"}, {"Sales", "X"}}),
         "Only one Compare field may be assigned"},
        {"no compare field", Spec("N", "N Sample", {{"Sales", "X"}}), "At least one Compare field must be assigned"},
        // The weight is read right after the one Y field: a second Y was taken for the weights.
        {"two Y fields", Spec("P", "Regression", {{"Sales", "X"}, {"Cost", "Y"}, {"W", "Y"}}),
         "Only one Y field may be assigned"},
        // AnUnknownAnalysisTypeIsAFailureNamingTheType: the type, the regression's or the two-sample test's.
        {"AnUnknownAnalysisTypeIsAFailureNamingTheType: Histogram", Spec("P", "Histogram", mixed),
         "Unknown analysis type: Histogram"},
        {"AnUnknownAnalysisTypeIsAFailureNamingTheType: Regression",
         Spec("P", "Regression", mixed, {{"RegressType", Variant("Q")}}), "Unknown regression type: Q"},
        {"AnUnknownAnalysisTypeIsAFailureNamingTheType: 2 Sample", Spec("N", "2 Sample", mixed, {{"NPTwoType", Variant("Rank")}}),
         "Unknown two-sample test type: Rank"},
    };
    // Every case is stored as a scenario of its own. SCOPED_TRACE names the case in any failing
    // expectation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailure(store(c.spec), c.expected);
    }
    EngineOn eng(db);
    // Numbers that were never stored, including a negative one, give the same text as a scenario
    // whose options row is absent.
    for (std::int32_t id : {4711, -3}) {
        EXPECT_FALSE(eng.RunScenario(id));
        EXPECT_EQ(eng.ErrorInfo(), "Scenario not found");
    }
}

TEST_F(EngineTest, DataServicesReportEmptyTablesAndParameterQueries) {
    std::int32_t id = storeSales("Percentiles");
    EngineOn eng(db);
    // The analysis returns the data service's text as its result, so a failure to open the table
    // becomes the run's ErrorInfo.
    vtest::AnalysisOf<PercentileSettings>(eng, "Percentiles") = [](PercentileSettings& a, RunContext& e) {
        std::vector<long> types, sizes;
        return e.Quorb_InitDataTable(a.Table, a.fields, a.nG, types, sizes);
    };
    // SourceTableName in the arguments replaces the scenario's input table, which is Data, for
    // this run.
    Varnello::RunScenarioArgs args;
    args.SourceTableName = "Empty";
    EXPECT_FALSE(eng.RunScenario(id, args));
    EXPECT_EQ(eng.ErrorInfo(), "No records found in Empty");

    EngineOn eng2(db);
    // eng2 gets the analysis object already replaced on eng, so the same lambda runs without being
    // set up again.
    eng2.ReplaceAnalysis("Percentiles", eng.Analysis("Percentiles"));
    // The Empty table failed on its row count; this query passes that stage and fails when its
    // parameter goes unanswered.
    args.SourceTableName = "qAsk"; // a query passes the table check, then asks for a parameter
    EXPECT_FALSE(eng2.RunScenario(id, args));
    EXPECT_EQ(eng2.ErrorInfo(), "The selected query expects parameters and cannot be used by Pelloran.");

    EngineOn eng3(db);
    std::vector<long> seenTypes;
    vtest::AnalysisOf<PercentileSettings>(eng3, "Percentiles") = [&](PercentileSettings& a, RunContext& e) {
        std::vector<long> sizes;
        return e.Quorb_InitDataTable(a.Table, a.fields, a.nG, seenTypes, sizes);
    };
    args.SourceTableName = "qData";
    EXPECT_TRUE(eng3.RunScenario(id, args)) << eng3.ErrorInfo();
    // The type vector follows the 1-based field list: slot 0 holds 0 and slot 1 holds the type of
    // Sales, dbDouble.
    EXPECT_EQ(seenTypes, (std::vector<long>{0, dbDouble}));
    // The override stays in the property after the run.
    EXPECT_EQ(eng3.SourceTableName(), "qData");
}

TEST_F(EngineTest, EventsArriveInOrderWithTheirArguments) {
    std::int32_t id = storeSales("Describe");
    EngineOn eng(db);
    // A listener that overwrites every text shows that each later message is built whole and does
    // not depend on the buffer of the previous one.
    ScribblingLog log;
    eng.SetEvents(&log);
    vtest::AnalysisOf<DescribeSettings>(eng, "Describe") = [](DescribeSettings&, RunContext& e) {
        // Record 0 with a text is shown with "..." added. With these calls, of records 1 to 11
        // only 5 and 10 produce an "Analyzing record" text. A call with true passes its text,
        // "Writing", through unchanged.
        e.Quorb_Msg(0, false, "Retrieving and sorting data");
        for (long r = 1; r <= 11; ++r) e.Quorb_Msg(r, false, "");
        e.Quorb_Msg(7, true, "Writing");
        return std::string();
    };
    Varnello::RunScenarioArgs args;
    // Progress texts are raised only when ShowProgress is on; Begin and Complete come either way.
    args.ShowProgress = true;
    EXPECT_TRUE(eng.RunScenario(id, args));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Begin", "StatStatus:Retrieving and sorting data...",
                                                     "StatStatus:Analyzing record: 5", "StatStatus:Analyzing record: 10",
                                                     "StatStatus:Writing", "Complete:True:"}));
    // Without ShowProgress no progress event is raised.
    log.events.clear();
    // A run with default arguments raises no StatStatus event, even though the previous run asked
    // for progress.
    EXPECT_TRUE(eng.RunScenario(id));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Begin", "Complete:True:"}));
}

TEST_F(EngineTest, AnEngineWithoutScenarioDatabaseCompletesWithItsMessage) {
    // Constructed without any database, so the run stops at its first check.
    VarnelloCore eng;
    EventLog log;
    eng.SetEvents(&log);
    // A new engine names no tables; a run fills in only the names still empty.
    EXPECT_EQ(eng.ScenarioTbl() + eng.OptionsTbl() + eng.FieldTbl(), "");
    // The options table is named before the run; the run then fills only the two names that are
    // still empty.
    eng.SetOptionsTbl("MyOptions");
    EXPECT_FALSE(eng.RunScenario(1));
    EXPECT_EQ(eng.ErrorInfo(), "Scenario database property not assigned or opened");
    EXPECT_EQ(log.events, (std::vector<std::string>{
                              "Begin", "Complete:False:Scenario database property not assigned or opened"}));
    EXPECT_EQ(eng.ScenarioTbl(), "USysQuorbScenarios");
    EXPECT_EQ(eng.OptionsTbl(), "MyOptions");
    EXPECT_EQ(eng.FieldTbl(), "USysQuorbFields");
}

TEST_F(EngineTest, AFailedRunShowedItsBoxWithoutShowErrorsOrBeepedWithoutAScenarioDatabase) {
    std::int32_t id = storeSales("Percentiles");
    // Message texts and title as the run's failure handling gives them; beeps:
    // one for the failure, one more from the message box.
    const std::string notFound = "Scenario Failed\r\n\r\nScenario not found";
    // number is the scenario run. 4711 is never stored, so those cases fail with "Scenario not
    // found"; id succeeds.
    struct Case { const char* why; bool scenarioDb; long number; bool showErrors; int beeps; std::string shown; };
    const Case cases[] = {
        {"no scenario database: neither beeped nor shown", false, id, true, 0, ""},
        {"failure without ShowErrors: a beep only", true, 4711, false, 1, ""},
        {"failure with ShowErrors: the box too", true, 4711, true, 2, notFound},
        {"success: nothing", true, id, true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new engine for each case, so the ShowErrors property kept by one case does not reach
        // the next.
        VarnelloCore eng;
        if (c.scenarioDb) eng.SetScenarioDatabase(db);
        vtest::AnalysisOf<PercentileSettings>(eng, "Percentiles") = [](PercentileSettings&, RunContext&) { return std::string(); };
        // The recorder lives only inside this loop pass, so it counts the beeps and boxes of this
        // case alone.
        vtest::HookRecorder boxes;
        Varnello::RunScenarioArgs args;
        args.ShowErrors = c.showErrors;
        // The result is not checked here; the case is judged by the beeps, boxes and the property
        // afterwards.
        eng.RunScenario(c.number, args);
        EXPECT_EQ(boxes.beeps, c.beeps);
        ASSERT_EQ(boxes.messages.size(), c.shown.empty() ? 0u : 1u);
        if (!c.shown.empty()) {
            EXPECT_EQ(boxes.messages[0].prompt, c.shown);
            EXPECT_EQ(boxes.messages[0].title, "Pelloran");
            // The box combines the critical icon with a single OK button.
            EXPECT_EQ(boxes.messages[0].buttons, vbCritical | vbOKOnly);
        }
        // The argument stays in the property for later runs.
        EXPECT_EQ(eng.ShowErrors(), c.showErrors);
    }
}

TEST_F(EngineTest, AnUnexpectedErrorShowedTheErrorDialogWithoutShowErrorsOrWithoutTheEnginesNames) {
    std::int32_t id = storeSales("Percentiles");
    for (bool showErrors : {false, true}) {
        SCOPED_TRACE(showErrors);
        std::vector<EngineErrorDialogInfo> shown;
        // The hook returns the previous dialog function, which is put back right after the run, so
        // other tests see the original dialog. EXPECT failures do not leave the loop, so the
        // restore is always reached.
        const EngineErrorDialogFn old = SetEngineErrorDialog([&](const EngineErrorDialogInfo& info) {
            shown.push_back(info);
            return false; // continue
        });
        EngineOn eng(db);
        const std::string report = tmp.file("errors.txt");
        // The report path given here must come back as ErrorFile in the dialog's information.
        eng.ErrHandler()->SetDestinationPath(report);
        vtest::AnalysisOf<PercentileSettings>(eng, "Percentiles") = [](PercentileSettings&, RunContext&) -> std::string {
            throw RunTimeError(11); // "Division by zero"
        };
        vtest::HookRecorder boxes;
        Varnello::RunScenarioArgs args;
        args.ShowErrors = showErrors;
        EXPECT_FALSE(eng.RunScenario(id, args));
        SetEngineErrorDialog(old);
        // The run ends with the unexpected-error text whatever the dialog's answer.
        EXPECT_EQ(eng.ErrorInfo().rfind("Unexpected error number: 11\r\nError: Division by zero\r\nOperation: ", 0), 0u)
            << eng.ErrorInfo();
        // The dialog appears only when ShowErrors is on, and then exactly once.
        ASSERT_EQ(shown.size(), showErrors ? 1u : 0u);
        if (!showErrors) continue;
        EXPECT_EQ(shown[0].AppName, "Varnello");
        EXPECT_EQ(shown[0].ErrHelpContextID, 1);
        EXPECT_EQ(shown[0].ErrorString, "Division by zero");
        EXPECT_EQ(std::filesystem::path(shown[0].Readmefile).filename(), "readme.txt");
        EXPECT_EQ(shown[0].ErrorFile, report);
        // The dialog's message must be the very text the handler built, not a copy assembled
        // separately.
        EXPECT_EQ(shown[0].ErrorMsgString, eng.ErrHandler()->ErrorText());
    }
}

TEST_F(EngineTest, AnUnexpectedErrorInsideRunScenarioStillCleansUpAndCompletes) {
    std::int32_t id = storeSales("Describe");
    EngineOn eng(db);
    EventLog log;
    eng.SetEvents(&log);
    Varnello::RunScenarioArgs args;
    // The file does not exist, so opening it for this run fails inside RunScenario with error
    // number 3024.
    args.SourceDatabase = Varnello::DatabaseArg(tmp.file("missing.db")); // cannot be opened
    EXPECT_FALSE(eng.RunScenario(id, args));
    EXPECT_NE(eng.ErrorInfo().find("Unexpected error number: 3024"), std::string::npos) << eng.ErrorInfo();
    // Only Begin and Complete are expected, so Complete is still raised after the unexpected
    // error.
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[1].rfind("Complete:False:Unexpected error number: 3024", 0), 0u);
    // A database given in the arguments lasts for this run only; the property returns to its
    // earlier empty value.
    EXPECT_EQ(eng.SourceDatabase(), nullptr); // put back as it was
}

TEST_F(EngineTest, TheErrorNumberIsClearedWhenARunStarts) {
    std::int32_t id = storeSales("Describe");
    EngineOn eng(db);
    bool fail = true;
    // The flag lets the same engine fail once and then succeed, so the empty ErrorInfo after the
    // second run shows the error state is cleared when a run starts.
    vtest::AnalysisOf<DescribeSettings>(eng, "Describe") = [&](DescribeSettings&, RunContext&) -> std::string {
        if (fail) throw RunTimeError(11, "Division by zero");
        return {};
    };
    EXPECT_FALSE(eng.RunScenario(id));
    // The operation names the step that was running: the analysis, before it named a step of its own.
    EXPECT_EQ(eng.ErrorInfo(), "Unexpected error number: 11\r\nError: Division by zero\r\nOperation: Running Describe analysis");
    fail = false;
    EXPECT_TRUE(eng.RunScenario(id)) << eng.ErrorInfo();
    EXPECT_EQ(eng.ErrorInfo(), "");
}

// An analysis step that meets an unexpected error, handles it on the engine
// handler and leaves through its normal exit, as every analysis does.
std::string meetsAnUnexpectedError() {
    // The guard works on the global handler gEngineErr. After HandleError the function still
    // returns an empty text, so the run can learn of the failure only through that handler.
    ProcGuard proc(gEngineErr, "CDescribe:Quorb_Describe");
    try {
        throw RunTimeError(6, "Overflow");
    } catch (...) {
        proc.HandleError();
    }
    return {};
}

// Two engines alive: an analysis of the older one meets an unexpected error.
// The failure must reach the engine that ran it.
TEST_F(EngineTest, AnUnexpectedErrorInTheOlderOfTwoEnginesFailsItsRun) {
    std::int32_t id = storeSales("Describe");
    EngineOn older(db);
    // newer is created after older, so the test shows where the error lands when it is not the
    // most recent engine that runs.
    EngineOn newer(db);
    vtest::AnalysisOf<DescribeSettings>(older, "Describe") = [](DescribeSettings&, RunContext&) {
        return meetsAnUnexpectedError();
    };
    EXPECT_FALSE(older.RunScenario(id));
    EXPECT_EQ(older.ErrorInfo().rfind("Unexpected error number: 6\r\nError: Overflow", 0), 0u) << older.ErrorInfo();
    // An error number of 0 shows nothing was recorded on the engine that did not run.
    EXPECT_EQ(newer.ErrHandler()->ErrNumber(), 0);
    // And the newer engine's own runs stay clean.
    vtest::AnalysisOf<DescribeSettings>(newer, "Describe") = [](DescribeSettings&, RunContext&) { return std::string(); };
    EXPECT_TRUE(newer.RunScenario(id)) << newer.ErrorInfo();
}

// A client's listener that makes an engine of its own while a run is under
// way (to compute a probability for its progress text, say): the running
// engine's analyses must go on reporting to the running engine, or their
// unexpected errors pass unseen and the broken run counts as a success.
TEST_F(EngineTest, AnEngineCreatedInAnEventOfARunLeavesTheRunsErrorsToTheRun) {
    std::int32_t id = storeSales("Describe");
    // The listener builds a Varnello of its own inside an event, at the point chosen by where; a
    // positive result shows that engine did its work.
    struct MakesAnEngine : IVarnelloEvents {
        int where = 0; // 0: at the run's begin, 1: at a progress text
        double p = 0;
        void make() { p = Varnello().Probability("Z", 1.96, 0, 0); }
        void RunScenarioBegin() override { if (where == 0) make(); }
        void StatStatus(std::string&) override { if (where == 1) make(); }
    };
    for (int where : {0, 1}) {
        SCOPED_TRACE(where == 0 ? "engine made at the run's begin" : "engine made at a progress text");
        EngineOn eng(db);
        MakesAnEngine listener;
        listener.where = where;
        eng.SetEvents(&listener);
        // Progress is switched on through the property, so StatStatus is raised and the listener
        // acts at a progress text when where is 1.
        eng.SetShowProgress(true);
        vtest::AnalysisOf<DescribeSettings>(eng, "Describe") = [](DescribeSettings&, RunContext& e) -> std::string {
            e.Quorb_Msg(0, false, "Retrieving and sorting data");
            return meetsAnUnexpectedError();
        };
        EXPECT_FALSE(eng.RunScenario(id));
        EXPECT_EQ(eng.ErrorInfo().rfind("Unexpected error number: 6\r\nError: Overflow", 0), 0u) << eng.ErrorInfo();
        EXPECT_GT(listener.p, 0.0); // the listener's engine did its work
    }
}

TEST_F(EngineTest, AGroupScenarioGoesToTheGroupRunnerWhateverItsType) {
    // The group letter G decides the runner, even though the type column says Describe.
    std::int32_t id = store(Spec("G", "Describe", {{"Region", "C"}, {"Sales", "X"}}));
    EngineOn eng(db);
    AnovaSettings seen;
    vtest::AnalysisOf<AnovaSettings>(eng, "ANOVA") = [&](AnovaSettings& a, RunContext&) { seen = a; return std::string(); };
    // Had dispatch gone to the Describe runner, the run would fail with "wrong runner" and
    // EXPECT_TRUE would report it.
    vtest::AnalysisOf<DescribeSettings>(eng, "Describe") = [](DescribeSettings&, RunContext&) { return std::string("wrong runner"); };
    EXPECT_TRUE(eng.RunScenario(id)) << eng.ErrorInfo();
    // The group runner hands the ANOVA analysis kind "A", one compare field and one X field.
    EXPECT_EQ(seen.Kind, "A");
    EXPECT_EQ(seen.nC, 1);
    EXPECT_EQ(seen.nX, 1);
    EXPECT_TRUE(seen.KeepBlankCompare); // GroupIgnoreBlanks False
}

TEST_F(EngineTest, TheFieldListFollowsTheRoleOrderAndCounts) {
    // Rows come in ordinal order; the list regroups them by role.
    XtabSettings seen = settingsOf<XtabSettings>(Spec("P", "Crosstab", {{"W", "W", 1}, {"Cost", "G", 2}, {"Region", "G", 1}}), "Crosstab");
    // Slot 0 is empty, the group fields follow by ordinal, then "*" fills the X place with no X
    // field assigned, and the weight comes last. nX counts the "*" as one field.
    EXPECT_EQ(seen.fields, (FieldList{"", "Region", "Cost", "*", "W"}));
    EXPECT_EQ(seen.nG, 2);
    EXPECT_EQ(seen.nX, 1);
    EXPECT_TRUE(seen.bW);
    // A compare field in a type that has none (left from a crosstab, say) was
    // read and named in the place of the first X field.
    DescribeSettings described = settingsOf<DescribeSettings>(
        Spec("P", "Describe", {{"Region", "C"}, {"Sales", "X"}, {"W", "W"}}, {{"Mean", Variant(true)}}), "Describe");
    // The compare field is left out of the list and nC is 0, so Sales keeps the first X place.
    EXPECT_EQ(described.fields, (FieldList{"", "Sales", "W"}));
    EXPECT_EQ(described.nC, 0);
    // So was a Y field in a type that has none, or an X field in the
    // chi-square: it summed the field as the weights.
    ChiSquareSettings counted = settingsOf<ChiSquareSettings>(
        Spec("N", "Chi-Square", {{"Region", "C"}, {"Sales", "X"}, {"Cost", "Y"}, {"W", "W"}}, {{"ChiDetail", Variant(false)}}),
        "Chi-Square");
    // The chi-square list holds only the compare field and the weight; the X and Y fields are
    // dropped and bY is false.
    EXPECT_EQ(counted.fields, (FieldList{"", "Region", "W"}));
    EXPECT_FALSE(counted.bY);
}

TEST_F(EngineTest, TheMissingValueRuleIsResolvedFromTheScenario) {
    // type is the stored missing-value type; eq, low and high are the stored values; the other
    // fields are the expected rule and values.
    struct Case { const char* type; Variant eq, low, high; const char* rule; double lowV, highV, eqV; };
    // Type "0" gives no rule even with an equal value stored. Type "2" picks its rule from the
    // bounds present: none gives "", only high gives "High", only low gives "Low", and both give
    // "Both".
    const Case cases[] = {
        {"0", Variant(5.0), Variant(), Variant(), "", 0, 0, 0},
        {"1", Variant(-99.0), Variant(), Variant(), "Equal", 0, 0, -99},
        {"2", Variant(), Variant(), Variant(), "", 0, 0, 0},
        {"2", Variant(), Variant(), Variant(50.0), "High", 0, 50, 0},
        {"2", Variant(), Variant(2.5), Variant(), "Low", 2.5, 0, 0},
        {"2", Variant(), Variant(1.0), Variant(9.0), "Both", 1, 9, 0},
    };
    for (const auto& c : cases) {
        vtest::ScenarioSpec s = Spec("P", "Percentiles", {{"Sales", "X"}});
        s.missingType = c.type;
        s.missingEqual = c.eq;
        s.missingLow = c.low;
        s.missingHigh = c.high;
        std::int32_t id = store(s);
        EngineOn eng(db);
        vtest::AnalysisOf<PercentileSettings>(eng, "Percentiles") = [](PercentileSettings&, RunContext&) { return std::string(); };
        ASSERT_TRUE(eng.RunScenario(id)) << eng.ErrorInfo();
        // The run's state stays on the engine after RunScenario, so the resolved rule can be read
        // afterwards.
        EXPECT_EQ(eng.Run().MissingRule(), c.rule) << c.type;
        std::string rule = c.rule;
        // Only the values that matter for the resolved rule are checked.
        if (rule == "Equal") { EXPECT_EQ(eng.Run().MissingEqualValue(), c.eqV); }
        if (rule == "Low" || rule == "Both") { EXPECT_EQ(eng.Run().MissingLowValue(), c.lowV); }
        if (rule == "High" || rule == "Both") { EXPECT_EQ(eng.Run().MissingHighValue(), c.highV); }
    }
}

// Another program added to the scenario table a column of the name of an
// option (its own "Mean" flag, its own "InterV"): the run read the option
// from that column of the joined row instead of the options row, and wrote
// harmonic and geometric means no one had asked for.
TEST_F(EngineTest, AnOptionIsReadFromTheOptionsRowWhenTheScenarioTableHasAColumnOfItsName) {
    // The options row stores Mean false and InterV 4. The columns added below default to 1 and 9,
    // so the values read show which row supplied them.
    const std::int32_t id = store(Spec("P", "Describe", {{"Sales", "X"}}, {{"Mean", Variant(false)}, {"InterV", Variant(std::int16_t(4))}}));
    // A separate connection changes the file's schema behind db's back.
    vtest::OtherProgram(tmp.file("scen.db"))
        .Exec("ALTER TABLE usysQuorbScenarios ADD COLUMN Mean INTEGER DEFAULT 1;"
              "ALTER TABLE usysQuorbScenarios ADD COLUMN InterV INTEGER DEFAULT 9");
    EngineOn eng(db);
    vtest::AnalysisOf<DescribeSettings>(eng, "Describe") = [](DescribeSettings&, RunContext&) { return std::string(); };
    ASSERT_TRUE(eng.RunScenario(id)) << eng.ErrorInfo();
    EXPECT_FALSE(eng.Scenario()->Mean());
    EXPECT_EQ(eng.Scenario()->InterV(), 4); // the values stored in the options row above
}

// Scenario numbers run as 64-bit numbers, but the options row was looked up
// by the number cut to 32 bits: 2^31 found no row and failed as "Scenario
// not found", and 2^32 + n ran with the options of scenario n.
TEST_F(EngineTest, AScenarioNumberedBeyond32BitsRunsWithItsOwnOptions) {
    // Stores a Describe scenario whose Mean and InterV tell its options row apart from the others.
    const auto describe = [&](bool mean, std::int16_t intervals) {
        return store(Spec("P", "Describe", {{"Sales", "X"}}, {{"Mean", Variant(mean)}, {"InterV", Variant(intervals)}}));
    };
    // other carries true and 4; the renumbered scenarios carry false and 9, so reading other's
    // options by mistake would show.
    const std::int32_t other = describe(true, 4);
    const struct {
        long number;
        const char* reason;
    } cases[] = {
        {2147483648L, "2^31: negative as a 32-bit number"},
        {4294967296L + other, "2^32 + the other scenario's number: its number as a 32-bit number"},
    };
    // Stored first, then renumbered: the save numbers no scenario beyond 2^31.
    std::vector<std::int32_t> stored;
    // One scenario per case, paired by index, so stored[i] becomes cases[i].number.
    for (std::size_t i = 0; i < std::size(cases); ++i) stored.push_back(describe(false, 9));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The same SET and WHERE text is applied to the scenario, options and field tables, so all
        // three rows of each scenario keep matching numbers.
        const std::string renumber = " SET Scenario_ID = " + std::to_string(cases[i].number) +
                                     " WHERE Scenario_ID = " + std::to_string(stored[i]) + ";";
        vtest::OtherProgram(tmp.file("scen.db"))
            .Exec("UPDATE usysQuorbScenarios" + renumber + "UPDATE usysQuorbOptions" + renumber + "UPDATE usysQuorbFields" + renumber);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EngineOn eng(db);
        vtest::AnalysisOf<DescribeSettings>(eng, "Describe") = [](DescribeSettings&, RunContext&) { return std::string(); };
        // The long number is passed to RunScenario as it is.
        EXPECT_TRUE(eng.RunScenario(c.number)) << eng.ErrorInfo();
        ASSERT_NE(eng.Scenario(), nullptr);
        EXPECT_FALSE(eng.Scenario()->Mean());
        EXPECT_EQ(eng.Scenario()->InterV(), 9); // stored for this scenario above; the other has 4
    }
}

TEST_F(EngineTest, MissingValueConditionsAndTestsKeepTheBoundsPresent) {
    // An engine with no database: these calls work only on the run's missing-value settings.
    VarnelloCore eng;
    struct Case { const char* rule; double eq, low, high; const char* where; bool at1, at5, at9; };
    // With bound 5: Equal rejects 5 alone, Low keeps 5 and above, High keeps 5 and below, and Both
    // keeps 1 through 5 inclusive, so 9 fails. With no rule the condition text is empty and every
    // value passes.
    const Case cases[] = {
        {"", 0, 0, 0, "", true, true, true},
        {"Equal", 5, 0, 0, "([X] <> 5.0)", true, false, true},
        {"Low", 0, 5, 0, "([X] >= 5.0)", false, true, true},
        {"High", 0, 0, 5, "([X] <= 5.0)", true, true, false},
        {"Both", 0, 1, 5, "([X] Between 1.0 And 5.0)", true, true, false},
    };
    for (const auto& c : cases) {
        eng.Run().SetMissingRule(c.rule);
        eng.Run().SetMissingEqualValue(c.eq);
        eng.Run().SetMissingLowValue(c.low);
        eng.Run().SetMissingHighValue(c.high);
        // The field text is inserted into the condition as given, brackets included.
        EXPECT_EQ(eng.Run().Quorb_DataWhere("[X]"), c.where) << c.rule;
        EXPECT_EQ(eng.Run().Quorb_DataOk_b(1, false), c.at1) << c.rule;
        EXPECT_EQ(eng.Run().Quorb_DataOk_b(5, false), c.at5) << c.rule;
        EXPECT_EQ(eng.Run().Quorb_DataOk_b(9, false), c.at9) << c.rule;
    }
}

TEST_F(EngineTest, MissingValueBoundsGoIntoSqlExactlyInEveryLocale) {
    VarnelloCore eng;
    eng.Run().SetMissingRule("Both");
    eng.Run().SetMissingLowValue(0.1);
    // 1e-7/3 has no short decimal form, so only a text with enough digits to read back as the same
    // double passes.
    eng.Run().SetMissingHighValue(1e-7 / 3);
    std::string where = eng.Run().Quorb_DataWhere("[Sales]");
    // The text reads back as the very same doubles, with '.' as the decimal point.
    auto pos = where.find("Between ") + 8;
    auto andPos = where.find(" And ");
    double low = 0, high = 0;
    ASSERT_TRUE(ParseDouble(where.substr(pos, andPos - pos), low));
    ASSERT_TRUE(ParseDouble(where.substr(andPos + 5, where.size() - andPos - 6), high));
    EXPECT_EQ(low, 0.1);
    EXPECT_EQ(high, 1e-7 / 3);
    // A comma anywhere would mean a decimal separator other than '.' entered the SQL.
    EXPECT_EQ(where.find(','), std::string::npos);
}

TEST_F(EngineTest, WeightsCountOnlyWhenPresentAndPositive) {
    VarnelloCore eng;
    // BeginRun prepares the run on db; OpenDataRecordset returns an empty text when it succeeds.
    vtest::BeginRun(eng.Run(), db);
    ASSERT_EQ(eng.Run().OpenDataRecordset("SELECT W FROM Data ORDER BY Sales"), "");
    FieldList f{"", "W"};
    std::vector<double> got;
    // Under rule Equal with 3, the record whose weight is 3 counts as missing and contributes 0.
    eng.Run().SetMissingRule("Equal");
    eng.Run().SetMissingEqualValue(3);
    // Each call computes the weight of the current record from field 1 of f, which is W.
    for (auto rs = eng.Run().DataRecordset(); !rs->EOF_(); rs->MoveNext()) got.push_back(eng.Run().Quorb_WeightCalc(true, f, 1));
    // Sales order 3, 6, 9, 10, 14 → weights 1, 3 (the missing value), 0, 1, 2.
    EXPECT_EQ(got, (std::vector<double>{1, 0, 0, 1, 2}));
    // With no weight field the weight is 1 whatever the record holds.
    EXPECT_EQ(eng.Run().Quorb_WeightCalc(false, f, 1), 1.0);
}

TEST_F(EngineTest, GroupBreaksFollowTheCollatingOrder) {
    VarnelloCore eng;
    // Slot 0 of both vectors is unused; slots 1 and 2 are the two group values compared.
    std::vector<Variant> prev{Variant(), Variant("North"), Variant::Null()};
    std::vector<Variant> cur{Variant(), Variant("north"), Variant::Null()};
    eng.Run().SetBinaryCompare(false);
    // Under the General order "North" and "north" fall in one group, so no break is reported; the
    // binary order reports one.
    EXPECT_FALSE(eng.Run().Quorb_SameRecords_b(2, true, prev, cur)); // General order: one group
    eng.Run().SetBinaryCompare(true);
    EXPECT_TRUE(eng.Run().Quorb_SameRecords_b(2, true, prev, cur));
    cur[1] = Variant("North");
    cur[2] = Variant(1);
    EXPECT_TRUE(eng.Run().Quorb_SameRecords_b(2, true, prev, cur)); // Null against a value
    // After a call with false, the current values are found in prev, as the check on slot 2 shows.
    eng.Run().Quorb_SameRecords_b(2, false, prev, cur);
    EXPECT_EQ(prev[2].ToLong(), 1);
}

TEST_F(EngineTest, SameValueComparedTextsByTheCollatingOrderWhereTheCallerAskedForTextComparison) {
    VarnelloCore eng;
    const Variant null = Variant::Null();
    // textCompare is the caller's request for a text comparison; binary sets the engine's
    // collating order.
    struct Case { Variant a, b; bool textCompare, binary, equal; const char* why; };
    const Case cases[] = {
        {null, null, false, true, true, "two Nulls are equal"},
        {null, Variant("x"), true, false, false, "one Null is not"},
        {Variant(2), Variant(2.0), false, true, true, "numbers compared as values"},
        {Variant("North"), Variant("north"), true, true, true, "text comparison asked for: case aside under either order"},
        {Variant("North"), Variant("north"), false, true, false, "binary order: letter case counts"},
        {Variant("North"), Variant("north"), false, false, true, "General order: case aside"},
    };
    for (const auto& c : cases) {
        eng.Run().SetBinaryCompare(c.binary);
        EXPECT_EQ(eng.Run().Quorb_SameValue(c.a, c.b, c.textCompare), c.equal) << c.why;
    }
}

TEST_F(EngineTest, DescribeArgumentsAreMarshalledFromTheOptions) {
    // The radio options are given as words; the checks below show which letters and vectors the
    // runner makes of them.
    Options options = {{"VarStd", Variant(true)}, {"VarNRadio", Variant("N")}, {"Percentile", Variant(true)},
                       {"PercentileRadio", Variant("Quartiles")}, {"CI", Variant(true)}, {"CITypeRadio", Variant("Normal")},
                       {"CIStdDev", Variant(1.5)}, {"TTestMean", Variant(true)}, {"TTestValue", Variant::Null()},
                       {"FreqN", Variant(true)}, {"FreqP", Variant(true)}, {"FreqDispRadio", Variant("Cumulative")},
                       {"FreqIncRadio", Variant("Upper")}, {"FreqGroupRadio", Variant("Specified")},
                       {"InterV", Variant(std::int16_t(4))}, {"FreqInit", Variant(2.0)}, {"FreqWidth", Variant(3.0)}};
    DescribeSettings seen = settingsOf<DescribeSettings>(
        Spec("P", "Describe", {{"Region", "G"}, {"Sales", "X"}, {"Cost", "X"}, {"W", "W"}}, options), "Describe");
    EXPECT_EQ(seen.OutputTable1, "Out1");
    EXPECT_EQ(seen.Table, "Data");
    EXPECT_EQ(seen.fields, (FieldList{"", "Region", "Sales", "Cost", "W"}));
    EXPECT_EQ(seen.nG, 1);
    EXPECT_EQ(seen.nX, 2);
    EXPECT_TRUE(seen.bW);
    // Range and Sum are not set in these options, so their values come from the defaults stored
    // with the scenario.
    EXPECT_TRUE(seen.Range);   // stored default True
    EXPECT_EQ(seen.VarMethod, "N");
    EXPECT_TRUE(seen.Sum);     // default True
    EXPECT_FALSE(seen.Mean);   // default False
    EXPECT_EQ(seen.PercentileLetter, "Q");
    // "Quartiles" becomes "Q" and the CI type "Normal" becomes "N".
    EXPECT_EQ(seen.IntervalLetter, "N");
    EXPECT_TRUE(seen.CI95);
    // One entry per X field, 1-based: both X fields get the 1.5 standard deviation and slot 0
    // holds 0.
    EXPECT_EQ(seen.CIStdDev, (std::vector<double>{0, 1.5, 1.5}));
    EXPECT_TRUE(seen.TTestMean);
    EXPECT_EQ(seen.TTestValues, (std::vector<double>{0, 0, 0})); // a Null t-test value is 0
    EXPECT_EQ(seen.FreqCode, "BCYNY");
    EXPECT_EQ(seen.Intervals, 4);
    EXPECT_EQ(seen.Start, 2.0);
    EXPECT_EQ(seen.Width, 3.0);
}

TEST_F(EngineTest, DescribeWithoutFrequencyPassesDashAndZeros) {
    DescribeSettings seen = settingsOf<DescribeSettings>(
        Spec("P", "Describe", {{"Sales", "X"}}, {{"VarStd", Variant(false)}, {"Percentile", Variant(false)}}), "Describe");
    // With frequency off the code is "-" and the interval, start and width values are all 0.
    EXPECT_EQ(seen.FreqCode, "-");
    EXPECT_EQ(seen.Intervals, 0);
    EXPECT_EQ(seen.Start, 0);
    EXPECT_EQ(seen.Width, 0);
    // With VarStd off no variance method is passed, and the letters drop to "-".
    EXPECT_EQ(seen.VarMethod, "");
    EXPECT_EQ(seen.PercentileLetter, "-");
    EXPECT_EQ(seen.IntervalLetter, "-");
}

// The default intervals over the X fields (A, or A and B) of Range after no
// group field, filled with the row's values; a NaN start or width is not checked.
TEST_F(EngineTest, DefaultFrequencyIntervals) {
    // Range is added only for this test; every case fills it anew.
    AddTable(db, "Range", {{"A", dbDouble}, {"B", dbDouble}});
    // NaN marks an expected value that is not checked, or a case with no Low rule.
    const double any = std::nan("");
    // In wide, the minimum over A and B is 1 and the maximum 1001. In small only A holds values,
    // so nX is 1.
    const std::vector<const char*> wide = {"1, 500", "300, 1001"}, small = {"0.1, Null", "0.4, Null"};
    // Worked: with the upper border included the start moves down by the pad, so in the second
    // case it becomes 1 − 100 = −99.
    const struct {
        const char* why;
        std::vector<const char*> values; // (A, B) of each record
        std::int16_t intervals, nX;
        bool roundWidth, lowerIncluded;
        double low; // a bound of the missing-value rule "Low"; NaN: no rule
        const char* result;
        double start, width;
    } cases[] = {
        // min 1, max 1001 (a range of 1000): pad 100, width (1001 + 100 - 1) / 10 = 110.
        {"a range of 1000", wide, 10, 2, true, true, any, "", 1, 110},
        {"a range of 1000, the upper border included", wide, 10, 2, true, false, any, "", -99, any},
        // 0.1 .. 0.4 gives L = log10(0.3) < 0, pad 10^(L-2) = 0.003,
        // width (0.303)/10 = 0.0303 → rounded up to two digits 0.031, or 1 without rounding.
        {"a small range, rounded", small, 10, 1, true, true, any, "", any, 0.031},
        {"a small range, not rounded", small, 10, 1, false, true, any, "", any, 1},
        // The pad shows in the start with the upper border included: 0.1 - 0.003.
        {"a small range, the upper border included", small, 10, 1, true, false, any, "", 0.097, 0.031},
        {"under rule Low the query skips the values below the bound", small, 10, 1, false, true, 0.2, "", 0.4, any},
        {"no values", {}, 10, 1, false, true, any, "No data found", any, any},
        // With the upper border included the first interval, (6, 7], holds the values.
        {"RoundedDefaultWidthOnConstantDataIsOne", {"7, Null", "7, Null"}, 5, 1, true, false, any, "", 6, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The table is emptied for each case, so only this case's records are read.
        db->Execute("DELETE * FROM Range");
        for (const char* v : c.values) db->Execute(std::string("INSERT INTO Range (A, B) VALUES (") + v + ")");
        VarnelloCore eng;
        vtest::BeginRun(eng.Run(), db);
        // The Low rule is set only when a bound is given; in that case the query skips 0.1,
        // leaving 0.4 as both minimum and maximum.
        if (!std::isnan(c.low)) {
            eng.Run().SetMissingRule("Low");
            eng.Run().SetMissingLowValue(c.low);
        }
        // Starting both at -1 makes an output that was never written visible when it is checked.
        double start = -1, width = -1;
        // The 0 is the group-field count, so the X fields start right after slot 0 of the list.
        EXPECT_EQ(CFrequency::DescFreqInit_ZUR(eng.Run(), c.roundWidth, c.intervals, c.lowerIncluded, "Range",
                                               FieldList{"", "A", "B"}, 0, c.nX, start, width),
                  c.result);
        if (!std::isnan(c.start)) { EXPECT_EQ(start, c.start); }
        if (!std::isnan(c.width)) { EXPECT_EQ(width, c.width); }
    }
}

TEST_F(EngineTest, SwitchStringsOfTheOtherRunners) {
    struct Case {
        const char* type;
        const char* group;
        std::vector<std::pair<std::string, Variant>> options;
        std::vector<vtest::ScenarioFieldRow> fields;
        std::string expected;
    };
    // Each expected text is assembled by whichever analysis lambda below runs, so it also shows
    // which runner was chosen.
    std::vector<Case> cases = {
        {"Compare", "P", {{"CountXY", Variant(true)}, {"MeanXY", Variant(false)}, {"CorrXY", Variant(true)}, {"TTest", Variant(false)}},
         {{"Sales", "X"}, {"Cost", "Y"}}, "YNYNN"},
        {"Matrix", "P", {{"MCnt", Variant(true)}, {"MProb", Variant(true)}, {"MProbTail", Variant("Two")}},
         {{"Sales", "X"}}, "T:YNNNNNNNY"},
        {"Crosstab", "P", {{"XType", Variant("S")}, {"XRowPCnt", Variant(true)}, {"XChi", Variant(true)}},
         {{"Region", "G"}, {"Sales", "X"}}, "S:YNNNNY"},
        {"Chi-Square", "N", {{"ChiDetail", Variant(true)}, {"ChiIgnoreBlanks", Variant(true)}, {"ChiAll", Variant(false)}},
         {{"Region", "C"}}, "detail keep=N all=N"},
        {"K-S Fit", "N", {{"FitUniform", Variant(false)}, {"FitNormal", Variant(true)}, {"FitPoisson", Variant(false)}, {"SignMean", Variant(true)}},
         {{"Sales", "X"}}, "fit 0,1,0 mean=N"},
        // SignValue is an Integer column: 2.5 is stored as 2 (half to even).
        {"Sign Test", "N", {{"SignCustom", Variant(true)}, {"SignValue", Variant(2.5)}}, {{"Sales", "X"}}, "sign custom 2"},
        {"Paired Fields", "N", {{"NPPair_Sign", Variant(false)}, {"NPPair_Wilcoxon", Variant(true)}}, {{"Region", "G"}, {"Sales", "X"}, {"Cost", "Y"}}, "Y at 3, W"},
        {"2 Sample", "N", {{"NPTwoType", Variant("Mann")}}, {{"Region", "C"}, {"Sales", "X"}}, "groups 1 MW KS"},
        {"2 Sample", "N", {{"NPTwoType", Variant("wald")}}, {{"Region", "C"}, {"Sales", "X"}}, "runs 1"},
        {"N Sample", "N", {}, {{"Region", "G"}, {"Cost", "C"}, {"Sales", "X"}}, "groups 2 KW"},
        {"Regression", "P", {{"RegressType", Variant("p")}, {"RPoly", Variant(std::int16_t(3))}, {"RAnova", Variant(true)}},
         {{"Sales", "X"}, {"Cost", "Y"}}, "P order 3 anova"},
    };
    // Every analysis is replaced for each case, so whichever one dispatch picks writes got.
    for (auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::int32_t id = store(Spec(c.group, c.type, c.fields, c.options));
        EngineOn eng(db);
        std::string got;
        vtest::AnalysisOf<CompareSettings>(eng, "Compare") = [&](CompareSettings& a, RunContext&) { got = a.Switches; return std::string(); };
        vtest::AnalysisOf<MatrixSettings>(eng, "Matrix") = [&](MatrixSettings& a, RunContext&) { got = a.ProbTail + ":" + a.Switches; return std::string(); };
        vtest::AnalysisOf<XtabSettings>(eng, "Crosstab") = [&](XtabSettings& a, RunContext&) { got = a.CellFunction + ":" + a.Switches; return std::string(); };
        vtest::AnalysisOf<ChiSquareSettings>(eng, "Chi-Square") = [&](ChiSquareSettings& a, RunContext&) {
            got = std::string(a.Detail ? "detail" : "none") + " keep=" + (a.KeepBlanks ? "Y" : "N") + " all=" + (a.AllCategories ? "Y" : "N");
            return std::string();
        };
        // One lambda serves both types; a.Fit tells the fit runner from the sign test.
        vtest::AnalysisOf<SignFitSettings>(eng, {"Sign Test", "K-S Fit"}) = [&](SignFitSettings& a, RunContext&) {
            if (a.Fit)
                got = "fit " + std::to_string(int(a.Distributions[1])) + "," + std::to_string(int(a.Distributions[2])) + "," +
                      std::to_string(int(a.Distributions[3])) + " mean=" + (a.AgainstMean ? "Y" : "N");
            else
                got = std::string("sign ") + (a.AgainstCustom ? "custom " : "") + FormatDouble(a.CustomValue);
            return std::string();
        };
        vtest::AnalysisOf<PairedFieldsSettings>(eng, "Paired Fields") = [&](PairedFieldsSettings& a, RunContext&) {
            // In the Paired Fields case the list is "", Region, Sales, Cost, so the Y field Cost
            // sits at position 3.
            got = "Y at " + std::to_string(a.YPosition()) + (a.Wilcoxon ? ", W" : "") + (a.Sign ? ", S" : "");
            return std::string();
        };
        vtest::AnalysisOf<MannKruskalSettings>(eng, {"2 Sample", "N Sample"}) = [&](MannKruskalSettings& a, RunContext&) {
            got = "groups " + std::to_string(a.ComparePosition()) + (a.MannWhitney ? " MW" : "") + (a.KolmogorovSmirnov ? " KS" : "") +
                  (a.KruskalWallis ? " KW" : "");
            return std::string();
        };
        // "2 Sample" is registered for two runners; the NPTwoType option decides between the
        // Mann/Kolmogorov runner and the runs runner.
        vtest::AnalysisOf<RunsSettings>(eng, "2 Sample") = [&](RunsSettings& a, RunContext&) { got = "runs " + std::to_string(a.ComparePosition()); return std::string(); };
        vtest::AnalysisOf<RegressionSettings>(eng, "Regression") = [&](RegressionSettings& a, RunContext&) {
            // The option "p" arrives as Kind 'P', so the regression letter is passed in upper
            // case.
            got = std::string(1, a.Kind) + " order " + std::to_string(a.PolyOrder) + (a.Anova ? " anova" : "");
            return std::string();
        };
        EXPECT_TRUE(eng.RunScenario(id)) << eng.ErrorInfo();
        // With "N Sample" the group field comes first, so the compare field Cost is at position 2.
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(EngineTest, DatabasePropertiesFollowTheOwnershipRule) {
    std::string path = tmp.file("scen.db");
    DatabasePtr opened;
    {
        VarnelloCore eng;
        // Given a path, the engine opens the database itself and closes it when the engine is
        // destroyed at the end of this block.
        eng.SetScenarioDatabase(path); // opened by the engine
        opened = eng.ScenarioDatabase();
        ASSERT_TRUE(opened);
        EXPECT_TRUE(opened->IsOpen());
    }
    EXPECT_FALSE(opened->IsOpen()); // and closed when the engine is released
    // The client's database is never closed by the engine.
    {
        EngineOn eng(db);
        std::int32_t id = storeSales("Percentiles");
        Varnello::RunScenarioArgs args;
        // A path in the arguments opens a second database on the same file for this run only.
        args.ScenarioDatabase = Varnello::DatabaseArg(path); // this run only, opened by the engine
        DatabasePtr during;
        vtest::AnalysisOf<PercentileSettings>(eng, "Percentiles") = [&](PercentileSettings&, RunContext&) {
            during = eng.ScenarioDatabase();
            return std::string();
        };
        EXPECT_TRUE(eng.RunScenario(id, args)) << eng.ErrorInfo();
        EXPECT_NE(during, db);
        // After the run the property holds the client's database again, and that database remains
        // open.
        EXPECT_EQ(eng.ScenarioDatabase(), db); // put back
        EXPECT_TRUE(db->IsOpen());
        ASSERT_TRUE(during);
        EXPECT_TRUE(during->IsOpen());
    }
    EXPECT_TRUE(db->IsOpen()); // after the engine is gone, the client's database is still open
}

// Values that are not databases are refused with a RunTimeError whose text names the Variant type
// number, 2 and 5 here.
TEST_F(EngineTest, ADatabasePropertyRefusesOtherValuesWithTheirTypeNumber) {
    VarnelloCore eng;
    eng.SetSourceDatabase(db);
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { eng.SetSourceDatabase(Variant(std::int16_t(3))); }, "Invalid object type: 2"},
        {[&] { eng.SetOutputDatabase(Variant(2.5)); }, "Invalid object type: 5"}};
    for (const auto& [set, expected] : cases)
        EXPECT_EQ(vtest::RunTimeErrorOf(set), (std::pair<long, std::string>{-2147220504L, expected}));
    // A refused value leaves the earlier database in place.
    EXPECT_EQ(eng.SourceDatabase(), db); // kept
}

TEST_F(EngineTest, EachRunHasItsOwnTemporaryDatabaseAndLeavesNothingBehind) {
    std::int32_t id = storeSales("Percentiles");
    std::vector<std::string> paths;
    // The entry creates the run's temporary database, records its path and adds a table, so the
    // file has content before the run ends.
    auto entry = [&](PercentileSettings&, RunContext& e) {
        EXPECT_TRUE(e.Quorb_UTIL_MakeTempDB());
        paths.push_back(e.TempDbPath());
        EXPECT_TRUE(std::filesystem::exists(e.TempDbPath()));
        auto td = e.TempDatabase()->CreateTableDef("statTemp1");
        td->Fields().Append(td->CreateField("Data", dbDouble));
        e.TempDatabase()->TableDefs().Append(td);
        return std::string();
    };
    // Two engines on the same scenario database run one after the other, each with its own
    // temporary database.
    EngineOn a(db), b(db);
    vtest::AnalysisOf<PercentileSettings>(a, "Percentiles") = entry;
    vtest::AnalysisOf<PercentileSettings>(b, "Percentiles") = entry;
    EXPECT_TRUE(a.RunScenario(id));
    EXPECT_TRUE(b.RunScenario(id));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0], paths[1]);
    for (const auto& p : paths) {
        // Every temporary file name starts with "vrl", and none of the files remains after its
        // run.
        EXPECT_EQ(std::filesystem::path(p).filename().string().rfind("vrl", 0), 0u);
        EXPECT_FALSE(std::filesystem::exists(p));
    }
}

TEST_F(EngineTest, AddTableFieldRefusesAColumnNameUsedTwice) {
    auto td = db->CreateTableDef("Out");
    std::int16_t counter = 0;
    AddTableField(td, "DataField", dbText, counter, 20);
    // The second name differs only in letter case and is refused; the table keeps its single
    // field.
    EXPECT_THROW(AddTableField(td, "datafield", dbDouble, counter, 0), RunTimeError);
    EXPECT_EQ(td->Fields().Count(), 1);
    td = db->CreateTableDef("Out2");
    const auto refused = vtest::RunTimeErrorOf([&] {
        // The field list holds a column called Observations, the same as one of the lead columns,
        // so creation is refused with the name quoted.
        CreateLeadFields(td, 1, FieldList{"", "Observations"}, {0, dbText}, {0, 10}, true, 0, 0, true, "Count", "Missing");
    });
    EXPECT_NE(refused.second.find("\"Observations\""), std::string::npos) << "a second Observations column was accepted";
}

TEST_F(EngineTest, LeadColumnsGetTheirOrderTypesAndValues) {
    auto td = db->CreateTableDef("Lead");
    FieldList f{"", "Region", "Cost", "Sales", std::string(70, 'p')};
    std::vector<long> types{0, dbText, dbLong, dbDouble, dbInteger};
    std::vector<long> sizes{0, 20, 4, 8, 2};
    // Two group columns, DataField, the two columns at ordinals 3 and 4, then Count, Observations
    // and Missing bring the next free ordinal to 8.
    std::int16_t next = CreateLeadFields(td, 2, f, types, sizes, true, 0, 4, true, "Count", "Missing");
    EXPECT_EQ(next, 8);
    AddTableField(td, "Mean", dbDouble, next, 0);
    db->TableDefs().Append(td);
    auto back = db->TableDefs()("Lead");
    const char* names[] = {"Region", "Cost", "DataField", nullptr, nullptr, "Count", "Observations", "Missing", "Mean"};
    for (int i = 0; i < 9; ++i) {
        if (names[i]) {
            EXPECT_EQ(back->Fields()(i)->Name(), names[i]);
        }
        EXPECT_EQ(back->Fields()(i)->OrdinalPosition(), i);
    }
    // The long name yields two columns of 62 characters each with "-1" and "-2" appended, 64
    // characters in all, the same as DataField's size.
    EXPECT_EQ(back->Fields()(3)->Name(), std::string(62, 'p') + "-1");
    EXPECT_EQ(back->Fields()(4)->Name(), std::string(62, 'p') + "-2");
    EXPECT_EQ(back->Fields()("DataField")->Size(), 64);
    EXPECT_EQ(back->Fields()("Missing")->Type(), dbLong);

    auto rs = db->OpenRecordset("Lead", dbOpenDynaset);
    rs->AddNew();
    // The group values are 1-based like f: slot 1 writes Region and the Null in slot 2 leaves Cost
    // unwritten.
    WriteLeadFields(*rs, 2, f, {Variant(), Variant("north"), Variant::Null()}, 3, "Count", "Missing", true, 4.5, 10, 7, 4,
                    Variant(std::int16_t(1)), Variant(std::int16_t(2)));
    rs->Fields("Mean")->SetValue(1.25);
    rs->Update();
    auto r = db->OpenRecordset("SELECT * FROM Lead", dbOpenSnapshot);
    EXPECT_EQ(r->Fields("Region")->Value().ToString(), "north");
    EXPECT_TRUE(r->Fields("Cost")->Value().IsNull()); // a Null group value is not written
    EXPECT_EQ(r->Fields("DataField")->Value().ToString(), "Sales");
    EXPECT_EQ(r->Fields("Count")->Value().ToDouble(), 4.5);
    EXPECT_EQ(r->Fields("Observations")->Value().ToDouble(), 7);
    EXPECT_EQ(r->Fields("Missing")->Value().ToLong(), 3);
}

// The lead columns found once for one output recordset must not be used for
// the next: rows written by turns into two tables each land in their own.
TEST_F(EngineTest, LeadColumnsFoundForOneRecordsetWroteIntoAnother) {
    // A single LeadColumns object is used for both tables in turn.
    FieldList f{"", "Region", "Sales"};
    std::vector<long> types{0, dbText, dbDouble};
    std::vector<long> sizes{0, 20, 8};
    for (const char* name : {"LeadA", "LeadB"}) {
        auto td = db->CreateTableDef(name);
        std::int16_t next = CreateLeadFields(td, 1, f, types, sizes, true, 0, 0, false, "Count", "");
        // LeadB gets an extra column, so the two tables' layouts differ.
        if (std::string(name) == "LeadB") AddTableField(td, "Extra", dbDouble, next, 0);
        db->TableDefs().Append(td);
    }
    auto a = db->OpenRecordset("LeadA", dbOpenDynaset), b = db->OpenRecordset("LeadB", dbOpenDynaset);
    const struct {
        const char* table;
        const char* region;
        double count;
    } rows[] = {{"LeadA", "north", 1}, {"LeadB", "south", 2}, {"LeadA", "east", 3}, {"LeadB", "west", 4}};
    LeadColumns lead;
    for (const auto& r : rows) {
        const dao::RecordsetPtr& rs = std::string(r.table) == "LeadA" ? a : b;
        rs->AddNew();
        // Each write resolves its columns on the recordset it is given, so a row meant for LeadB
        // never uses the columns found on LeadA.
        lead.Write(rs, 1, f, {Variant(), Variant(r.region)}, 2, "Count", "", false, r.count, 0, 0, 0, Variant::Null(),
                   Variant::Null());
        rs->Update();
    }
    for (const auto& r : rows) {
        // Each row is found in its own table by its Count, which is unique across all four rows.
        auto back = db->OpenRecordset(std::string("SELECT * FROM ") + r.table + " WHERE Count = " +
                                          std::to_string(static_cast<int>(r.count)),
                                      dbOpenSnapshot);
        ASSERT_FALSE(back->EOF_()) << r.table << " " << r.region;
        EXPECT_EQ(back->Fields("Region")->Value().ToString(), r.region);
        EXPECT_EQ(back->Fields("DataField")->Value().ToString(), "Sales");
    }
}

// Columns are looked for from the one found last, so each row's order may
// differ from the last row's; a column handed out stays valid as more are found.
TEST_F(EngineTest, LeadColumnsFindEveryColumnInAnyOrderAndKeepTheOnesHandedOut) {
    auto td = db->CreateTableDef("Cols");
    std::int16_t next = 0;
    // The counter advances with each column, so A through E sit at ordinals 0 to 4.
    for (const char* name : {"A", "B", "C", "D", "E"}) AddTableField(td, name, dbDouble, next, 0);
    db->TableDefs().Append(td);
    auto rs = db->OpenRecordset("Cols", dbOpenDynaset);
    LeadColumns lead;
    // The reference taken here must keep its address while later lookups add more columns.
    const dao::FieldPtr& first = lead.Column(rs, "C");
    const std::vector<std::vector<const char*>> rows = {
        {"C", "A", "E"}, {"E", "D", "C", "B", "A"}, {"A", "B", "C", "D", "E"}, {"D", "A", "E", "C"}, {"B"}};
    for (const auto& order : rows) {
        for (const char* name : order) EXPECT_EQ(lead.Column(rs, name)->Name(), name);
        // The same element is returned, not a copy, so earlier references stay valid.
        EXPECT_EQ(&lead.Column(rs, "C"), &first);
    }
    // Another recordset's columns are its own.
    const dao::Field* ofFirst = first.get();
    auto other = db->OpenRecordset("Cols", dbOpenDynaset);
    // A second recordset on the same table gets field objects of its own.
    EXPECT_NE(lead.Column(other, "C").get(), ofFirst);
    EXPECT_EQ(lead.Column(other, "E")->Name(), "E");
}

TEST_F(EngineTest, ARecordPassWithoutAnOpenInputRecordsetFailsTheRunInsteadOfCrashing) {
    // An analysis that goes on to read its input though no data service
    // opened it gets run-time error 91, and the run fails with it.
    std::int32_t id = storeSales("Percentiles");
    EngineOn eng(db);
    vtest::AnalysisOf<PercentileSettings>(eng, "Percentiles") = [](PercentileSettings&, RunContext& e) {
        // The guard records the error on the global handler; the lambda then returns an empty
        // text, yet the run must fail.
        ProcGuard proc(gEngineErr, "Quorb_Percentile");
        try {
            // No data service was called, so no input recordset was opened before this read.
            e.InputRecordset()->MoveNext();
        } catch (...) {
            proc.HandleError();
        }
        return std::string();
    };
    EXPECT_FALSE(eng.RunScenario(id));
    EXPECT_NE(eng.ErrorInfo().find("Unexpected error number: 91"), std::string::npos) << eng.ErrorInfo();
}

TEST(RoundUpToTwoDigits, RaisesAWidthToTwoSignificantDigitsAtAnyMagnitude) {
    // The expected widths are the decimal texts themselves, read as doubles.
    const struct { double width; const char* expected; const char* why; } cases[] = {
        {0.0345, "0.035", "a third digit raises the second"},
        {0.123, "0.13", "three digits"},
        {0.5, "0.5", "one digit stays"},
        {0.05, "0.05", "exactly two digits stay"},
        {0.0303, "0.031", "a zero second digit"},
        {0.099, "0.099", "two nines stay"},
        {0.0991, "0.1", "two nines raised carry into the next power"},
        {8.08e-31, "8.1e-31", "below the decimal type's 28 places"},
        {3.0277e-300, "3.1e-300", "near the bottom of the normal range"},
        {1.23e-310, "1.3e-310", "below the normal range"},
    };
    // Each result must equal exactly the double read from the decimal text, not merely come close
    // to it.
    for (const auto& c : cases) EXPECT_EQ(RoundUpToTwoDigits(c.width), std::strtod(c.expected, nullptr)) << c.why;
}

TEST_F(EngineTest, CommonFieldTypeOfARunOfFields) {
    // Cases with two fields: the same type keeps it (text at the larger size, long at size 0), and
    // mixed numeric types become text of 25.
    struct Case { std::vector<long> types, sizes; long type, size; };
    const Case cases[] = {
        {{0, dbText, dbLong}, {0, 10, 4}, dbText, 25},
        {{0, dbText, dbLong}, {0, 30, 4}, dbText, 30},
        {{0, dbText, dbDouble}, {0, 20, 8}, dbText, 20},
        {{0, dbText, dbText}, {0, 10, 15}, dbText, 15},
        {{0, dbLong, dbLong}, {0, 4, 4}, dbLong, 0},
        {{0, dbLong, dbDouble}, {0, 4, 8}, dbText, 25},
    };
    for (const auto& c : cases) {
        long type = -1, size = -1;
        // The range runs from 0 to 2, so it covers the two fields in slots 1 and 2.
        CommonFieldType(0, 2, c.types, c.sizes, type, size);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
    }
    long type = -1, size = -1;
    // A range with no fields yields text of 25.
    CommonFieldType(0, 0, {0}, {0}, type, size);
    EXPECT_EQ(type, dbText);
    EXPECT_EQ(size, 25);
}

TEST_F(EngineTest, EmptyTableNeverClosesTheCallersDatabase) {
    VarnelloCore eng;
    eng.SetOutputDatabase(db);
    AddTable(db, "Small", {{"V", dbLong}});
    for (int i = 0; i < 5; ++i) db->Execute("INSERT INTO Small (V) VALUES (" + std::to_string(i) + ")");
    // Five rows are deleted one by one, and the caller's database must remain open afterwards.
    eng.Run().Quorb_EmptyTable(false, "Small", 5, db); // row by row below 100 rows
    // An error number of 0 shows that emptying the table recorded no error on the handler.
    EXPECT_EQ(eng.ErrHandler()->ErrNumber(), 0) << eng.ErrHandler()->ErrDescription();
    EXPECT_TRUE(db->IsOpen());
    EXPECT_EQ(db->TableDefs()("Small")->RecordCount(), 0);
    for (int i = 0; i < 120; ++i) db->Execute("INSERT INTO Small (V) VALUES (" + std::to_string(i) + ")");
    // 120 rows take the single-statement path, and the table must still end up empty.
    eng.Run().Quorb_EmptyTable(false, "Small", 120, db); // one statement at 100 rows and more
    EXPECT_EQ(db->TableDefs()("Small")->RecordCount(), 0);
}

TEST_F(EngineTest, NamesFromScenarioRowsCannotChangeTheStatement) {
    // A table name that tries to close the bracket and add SQL of its own.
    vtest::ScenarioSpec s = Spec("P", "Percentiles", {{"Sales", "X"}});
    // The name holds a closing bracket and a second statement; the run must fail while the Data
    // table survives.
    s.inputTable = "Data] WHERE 1=1; DROP TABLE [Data";
    std::int32_t id = store(s);
    EngineOn eng(db);
    vtest::AnalysisOf<PercentileSettings>(eng, "Percentiles") = [](PercentileSettings& a, RunContext& e) {
        std::vector<long> t, z;
        return e.Quorb_InitDataTable(a.Table, a.fields, a.nG, t, z);
    };
    EXPECT_FALSE(eng.RunScenario(id));
    EXPECT_TRUE(db->TableDefs().Find("Data")); // untouched
    // A field name with blanks and quotes is an ordinary name.
    AddTable(db, "Odd", {{"Sales 'in' \"EUR\"", dbDouble}});
    db->Execute("INSERT INTO Odd VALUES (1.5)");
    // A RunContext is used on its own, without an engine, once BeginRun has prepared it.
    RunContext e2;
    vtest::BeginRun(e2, db);
    std::vector<long> types, sizes;
    EXPECT_EQ(e2.Quorb_InitDataTable("Odd", FieldList{"", "Sales 'in' \"EUR\""}, 0, types, sizes), "");
    // The first column of the opened recordset holds the inserted 1.5, so the odd name was
    // selected as a single column.
    EXPECT_EQ(e2.DataRecordset()->Fields(0)->Value().ToDouble(), 1.5);
}

// A work table statTemp1 (Data, Weight, Rank) in a fresh database.
class RankingAndVariance : public ::testing::Test {
protected:
    // Each test gets a fresh file whose statTemp1 has an empty Rank column for RankWithTies to
    // fill.
    void SetUp() override {
        DBEngine().Reset();
        db = DBEngine().CreateDatabase(tmp.file("r.db"), dbLangGeneral);
        AddTable(db, "statTemp1", {{"Data", dbDouble}, {"Weight", dbDouble}, {"Rank", dbDouble}});
    }
    void TearDown() override { DBEngine().Reset(); }
    // Round-trip formatting stores the values and weights exactly as the doubles given.
    void insert(double value, double weight) {
        db->Execute("INSERT INTO statTemp1 (Data, Weight) VALUES (" + FormatDoubleRoundTrip(value) + ", " +
                    FormatDoubleRoundTrip(weight) + ")");
    }

    vtest::TempDir tmp;
    DatabasePtr db;
};

TEST_F(RankingAndVariance, RanksWithTiesAgainstHandRankedData) {
    struct Case {
        std::vector<std::pair<double, double>> rows; // value, weight (sorted by value)
        std::vector<double> ranks;
        double obs, cube, groups, k1, k2, k3;
    };
    // A weight stands for that many positions: {4, 2} covers positions 1 and 2, giving rank 1.5,
    // and {2, 3} covers 1 to 3, giving rank 2. For ties of 2 and of 3 the expected cube values are
    // 6 and 24, t³ − t. A single untied record gives zeros.
    const Case cases[] = {
        {{{3, 1}, {5, 1}, {5, 1}, {8, 1}}, {1, 2.5, 2.5, 4}, 2, 6, 1, 2, 0, 18},
        {{{1, 1}, {1, 1}, {1, 1}}, {2, 2, 2}, 3, 24, 1, 6, 6, 66},
        {{{4, 2}, {7, 1}}, {1.5, 3}, 2, 6, 1, 2, 0, 18},
        {{{4, 2.7}, {7, 1}}, {1.5, 3}, 2, 6, 1, 2, 0, 18}, // 2.7 takes the positions of its whole part, 1 and 2
        {{{9, 1}}, {1}, 0, 0, 0, 0, 0, 0},
        {{{2, 3}}, {2}, 3, 24, 1, 6, 6, 66},
    };
    for (const auto& c : cases) {
        db->Execute("DELETE * FROM statTemp1");
        for (const auto& [v, w] : c.rows) insert(v, w);
        auto rs = db->OpenRecordset("SELECT * FROM statTemp1 ORDER BY Data");
        double obs, cube, groups, k1, k2, k3;
        // The ranks are written into the Rank column of the ordered recordset, and the tie sums
        // are returned through the last six arguments.
        RankWithTies(*rs, true, "Data", "Rank", obs, cube, groups, k1, k2, k3);
        std::vector<double> ranks;
        // Ordering by Data and Rank makes the order of tied records' ranks fixed, so the vectors
        // can be compared.
        auto check = db->OpenRecordset("SELECT Rank FROM statTemp1 ORDER BY Data, Rank", dbOpenSnapshot);
        for (; !check->EOF_(); check->MoveNext()) ranks.push_back(check->Fields(0)->Value().ToDouble());
        EXPECT_EQ(ranks, c.ranks);
        EXPECT_EQ((std::vector<double>{obs, cube, groups, k1, k2, k3}),
                  (std::vector<double>{c.obs, c.cube, c.groups, c.k1, c.k2, c.k3}));
    }
}

TEST_F(RankingAndVariance, RankSumsDoNotOverflowAndWeightsBelowOneAreReported) {
    // One tied run of weight 100000 after a record of weight 40000: (2p + W - 1)·W
    // = (2·40001 + 99999)·100000 ≈ 1.8e10, past 2^31.
    insert(1, 40000);
    insert(2, 100000);
    auto rs = db->OpenRecordset("SELECT * FROM statTemp1 ORDER BY Data");
    double a, b, c, d, e, f;
    RankWithTies(*rs, false, "Data", "Rank", a, b, c, d, e, f);
    auto check = db->OpenRecordset("SELECT Rank FROM statTemp1 ORDER BY Data", dbOpenSnapshot);
    // Worked: the mean of positions 1 to 40000 is (1 + 40000) / 2.
    EXPECT_DOUBLE_EQ(check->Fields(0)->Value().ToDouble(), 20000.5); // positions 1 .. 40000
    check->MoveNext();
    // Worked: the mean of positions 40001 to 140000 is (40001 + 140000) / 2 = 90000.5.
    EXPECT_DOUBLE_EQ(check->Fields(0)->Value().ToDouble(), 90000.5); // positions 40001 .. 140000

    db->Execute("DELETE * FROM statTemp1");
    insert(1, 0.5);
    auto rs2 = db->OpenRecordset("SELECT * FROM statTemp1 ORDER BY Data");
    // A weight below 1 covers no whole position, and the ranking throws a RunTimeError.
    EXPECT_THROW(RankWithTies(*rs2, false, "Data", "Rank", a, b, c, d, e, f), RunTimeError);
}

TEST_F(RankingAndVariance, CalcVarianceCases) {
    struct Case { const char* method; double n, ss, s, var, sd; };
    // Worked: with n = 2, ss = 20 and s = 6, ss − s²/n = 2, which gives 1 under "N" and 2 under
    // "N-1". The lowercase "n" gives 2, so only "N" divides by n. With n of 0 or 1 both results
    // are 0.
    const Case cases[] = {
        {"N", 0, 0, 0, 0, 0},         {"N-1", 1, 9, 3, 0, 0},          {"N", 1, 9, 3, 0, 0},
        {"N", 2, 20, 6, 1, 1},        {"N-1", 2, 20, 6, 2, std::sqrt(2.0)}, {"n", 2, 20, 6, 2, std::sqrt(2.0)},
    };
    for (const auto& c : cases) {
        double var = -1;
        // The standard deviation is returned and the variance is written through the last
        // argument.
        double sd = CalcVariance(c.method, c.n, c.ss, c.s, var);
        EXPECT_DOUBLE_EQ(var, c.var) << c.method << " n=" << c.n;
        EXPECT_DOUBLE_EQ(sd, c.sd) << c.method << " n=" << c.n;
    }
}

} // namespace
