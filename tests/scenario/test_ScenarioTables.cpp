// The scenario tables: detection, creation, the exact schema read back from
// the file, the rules the database then applies, and the scenario SQL texts.
#include "db/Dao.h"
#include "errors/ErrorGlobals.h"
#include "platform/MessageBox.h"
#include "scenario/AppDatabase.h"
#include "scenario/ScenarioTables.h"
#include "support/LockWait.h"
#include "support/OtherProgram.h"
#include "support/ScenarioFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

// Type codes of the object model.
constexpr int Boolean = 1;
// Type codes compared with what a field's Type() returns; Boolean, Long, Double, Date and Text
// follow the same scheme.
constexpr int Integer = 3;
constexpr int Long = 4;
constexpr int Double = 7;
constexpr int Date = 8;
constexpr int Text = 10;

// One column as it must read back from the file, listed in ordinal order; checkColumns matches the
// field at position i against entry i.
struct ExpectedColumn {
    const char* name;
    int type;
    // Width from Size(): for Text the longest text the column accepts, for the other types a fixed
    // width (Long 4, Integer 2, Double 8, Boolean 1, Date 8).
    long size;
    // Decides whether writing "" must succeed or fail with ZeroLengthNotAllowed in the empty-text
    // test.
    bool allowZeroLength;
    // Compared verbatim with DefaultValue(); for Booleans the test with only a Scenario_ID turns
    // "True" into -1 and "False" or "" into 0.
    const char* defaultValue; // "" for none
    // When nullptr, the Description property must not exist at all, not merely be empty;
    // checkColumns expects the lookup to fail.
    const char* description;  // nullptr for none
};

// Scenario table, 21 columns; the partial-table test relies on this count.
const ExpectedColumn kScenarios[] = {
    {"Scenario_ID", Long, 4, false, "", nullptr},
    {"SortOrder", Integer, 2, false, "", nullptr},
    {"Scenario_Description", Text, 255, false, "", nullptr},
    {"Scenario_Analysis_Type", Text, 1, false, "", nullptr},
    {"Scenario_Analysis_SubType", Text, 30, false, "", nullptr},
    {"Scenario_Input_Table_Name", Text, 64, true, "", nullptr},
    {"Scenario_Output_Table1_Name", Text, 50, true, "", nullptr},
    {"Scenario_Output_Table2_Name", Text, 64, true, "", nullptr},
    {"Scenario_Version", Text, 5, false, "", nullptr},
    {"Scenario_DateCreated", Date, 8, false, "", nullptr},
    {"Scenario_LastModified", Date, 8, false, "", nullptr},
    {"Scenario_CreatedBy", Text, 15, false, "", nullptr},
    {"Scenario_ModifiedBy", Text, 50, false, "", nullptr},
    {"MissingType", Text, 1, false, "", nullptr},
    {"MissingEqual", Double, 8, false, "", nullptr},
    {"MissingLow", Double, 8, false, "", nullptr},
    {"MissingHigh", Double, 8, false, "", nullptr},
    {"PageLockField1", Text, 255, false, "", nullptr},
    {"PageLockField2", Text, 255, false, "", nullptr},
    {"PageLockField3", Text, 255, false, "", nullptr},
    {"PageLockField4", Text, 255, false, "", nullptr},
};

// Options table; each description is compared character for character, so this text must match
// what the creation code writes, spelling included.
const ExpectedColumn kOptions[] = {
    {"Scenario_ID", Long, 4, false, "", "Scenario ID"},
    {"Range", Boolean, 1, false, "True", "Describe: Range"},
    {"VarStd", Boolean, 1, false, "True", "Describe: Stanard deviation, variance"},
    {"VarNRadio", Text, 3, false, "N-1", "Describe: N or N-1 Method"},
    {"Mean", Boolean, 1, false, "False", "Describe: Harmonic, Geometric, RMS"},
    {"Skew", Boolean, 1, false, "False", "Describe: Skewness, Kurtosis"},
    {"Sum", Boolean, 1, false, "True", "Describe: Sum, Sum Squared"},
    {"Mode", Boolean, 1, false, "False", "Describe: Mode, Mode Count"},
    {"CI", Boolean, 1, false, "False", "Describe: Confidence Intervals"},
    {"CITypeRadio", Text, 7, false, "t-Test", "Describe: t-Test or Normal CI method"},
    {"CIStdDev", Double, 8, false, "", "Describe: std. dev. for Normal calc"},
    {"CI95", Boolean, 1, false, "True", "Describe: CI 95% option"},
    {"CIUser", Integer, 2, false, "", "Describe: CI User % option"},
    {"TTestMean", Boolean, 1, false, "False", "Describe: t-Test vs. Mean"},
    {"TTestValue", Double, 8, false, "", "Describe: t-Test vs. Mean value to test"},
    {"Percentile", Boolean, 1, false, "False", "Describe: Percentile"},
    {"PercentileRadio", Text, 11, false, "Median", "Percentile type: Median, Quartiles, etc."},
    {"FreqN", Boolean, 1, false, "False", "Describe: Frequency Count"},
    {"FreqP", Boolean, 1, false, "False", "Describe: Frequency Percent"},
    {"InterV", Integer, 2, false, "10", "Frequency: Number of intervals"},
    {"FreqIncRadio", Text, 11, false, "Lower", "Frequency: Include border in lower or upper range"},
    {"FreqDispRadio", Text, 10, false, "Count", "Frequency: Count or cumulative"},
    {"FreqGroupRadio", Text, 10, false, "Default", "Frequency: Default or specified"},
    {"FreqWidth", Double, 8, false, "", "Frequency: Specified interval width"},
    {"FreqInit", Double, 8, false, "", "Frequency: Specified initial interval value"},
    {"FreqSum", Boolean, 1, false, "", "Frequency: Sum intervals"},
    {"FreqType", Text, 1, false, "", nullptr},
    {"CountXY", Boolean, 1, false, "True", "Compare: Count"},
    {"MeanXY", Boolean, 1, false, "True", "Compare: Mean X-Y"},
    {"CorrXY", Boolean, 1, false, "True", "Compare: Correlation"},
    {"TTest", Boolean, 1, false, "True", "Compare: t-Test"},
    {"Chi", Boolean, 1, false, "False", "Compare: Chi-Square"},
    {"MCnt", Boolean, 1, false, "False", "Matrix: Count"},
    {"MMis", Boolean, 1, false, "False", "Matrix: Missing"},
    {"MMean", Boolean, 1, false, "False", "Matrix: Mean X-Y"},
    {"MDev", Boolean, 1, false, "False", "Matrix: Std. Dev X-Y"},
    {"MCov", Boolean, 1, false, "False", "Matrix: Covariance"},
    {"MCor", Boolean, 1, false, "False", "Matrix: Correlation"},
    {"MR2", Boolean, 1, false, "False", "Matrix: R-Square"},
    {"MT", Boolean, 1, false, "False", "Matrix: t-Test"},
    {"MProb", Boolean, 1, false, "False", "Matrix: Probability"},
    {"MProbTail", Text, 6, false, "", "Matrix: Probability tails"},
    {"RegressType", Text, 1, false, "S", "Regression: Type"},
    {"RPoly", Integer, 2, false, "2", "Regression: Polynomial order"},
    {"RYInt", Boolean, 1, false, "True", "Regression: Y-intercept"},
    {"RANova", Boolean, 1, false, "True", "Regression: ANOVA"},
    {"Residual", Boolean, 1, false, "False", "Regression: Residual table"},
    {"XType", Text, 1, false, "C", "Crosstab: Type"},
    {"XRowPCnt", Boolean, 1, false, "", "Crosstab: % of row"},
    {"XColPcnt", Boolean, 1, false, "", "Crosstab: % of column"},
    {"xTotPcnt", Boolean, 1, false, "", "Crosstab: % of total"},
    {"xExpectPcnt", Boolean, 1, false, "", "Crosstab: % of expected"},
    {"xExpect", Boolean, 1, false, "", "Crosstab: Expected"},
    {"xChi", Boolean, 1, false, "", "Crosstab: Chi-Square"},
    {"GroupIgnoreBlanks", Boolean, 1, false, "False", "Group: Ignore blanks"},
    {"GroupDetail", Boolean, 1, false, "False", "Group: Create detail table"},
    {"ChiAll", Boolean, 1, false, "False", "Chi-Square: All groups use the compare values"},
    {"ChiIgnoreBlanks", Boolean, 1, false, "False", "Chi-Square: Ignore blanks"},
    {"ChiDetail", Boolean, 1, false, "True", "Chi-Square: Detail table"},
    {"SignMean", Boolean, 1, false, "True", "Sign Test: Mean"},
    {"SignMedian", Boolean, 1, false, "False", "Sign Test: Median"},
    {"SignCustom", Boolean, 1, false, "False", "Sign Test: Custom"},
    {"SignValue", Integer, 2, false, "", "Sign Test: Custom value"},
    {"FitUniform", Boolean, 1, false, "True", "K-S Fit: Uniform distribution"},
    {"FitNormal", Boolean, 1, false, "False", "K-S Fit: Normal distribution"},
    {"FitPoisson", Boolean, 1, false, "True", "K-S Fit: Poisson distribution"},
    {"NPPair_Sign", Boolean, 1, false, "True", "Paired: Sign Test"},
    {"NPPair_Wilcoxon", Boolean, 1, false, "True", "Paired: Wilcoxon"},
    {"NPPair_Spearman", Boolean, 1, false, "True", "Paired: Spearman"},
    {"NPPair_Tau", Boolean, 1, false, "False", "Paired: Tau - disabled"},
    {"NPFriedmanDetail", Boolean, 1, false, "True", "N Fields: Friedman Detail"},
    {"NPTwoType", Text, 4, false, "Mann", "2 Sample: Wald-Wolfowitz Runs or Mann-Whitney"},
    {"NPKruskalDetail", Boolean, 1, false, "True", "N Sample: Kruskal Wallis detail table"},
};

// Fields table; Scenario_ID here does not carry attribute bit 16, and together with FieldDef_Name
// it forms the primary key.
const ExpectedColumn kFields[] = {
    {"Scenario_ID", Long, 4, false, "", "Scenario ID"},
    {"FieldDef_Name", Text, 64, false, "", "Field Name"},
    {"FieldDef_Ordinal_Position", Integer, 2, false, "", "The field's ordinal position in the set"},
    {"FieldDef_Choice", Text, 1, false, "", "Field assignment type (X, Y, etc.)"},
};

// The number and text of the DaoError f throws; 0 and "" when it throws none.
struct Failure {
    // 0 means f returned normally, so a test expecting 0 passes only when nothing was thrown.
    long number = 0;
    std::string text;
};
// Only dao::DaoError is caught; any other exception propagates and fails the test itself.
Failure daoFailure(const std::function<void()>& f) {
    try {
        f();
    } catch (const dao::DaoError& e) {
        return {e.Number(), e.Description()};
    }
    return {};
}
// The shorthand for tests that need only the error number, for example DuplicateKey or
// FieldTooSmall.
long daoError(const std::function<void()>& f) { return daoFailure(f).number; }

// Listed in sorted order because scenarioTables() sorts its result; Fields < Options < Scenarios.
const std::vector<std::string> kAllThree = {"usysQuorbFields", "usysQuorbOptions", "usysQuorbScenarios"};

// Each test gets a fresh engine, a new user.db in a temporary folder as the current database, a
// silent error handler, and hooks that record every question and pointer value instead of showing
// anything.
class ScenarioTablesTest : public ::testing::Test {
protected:
    // The engine is reset first so no database from an earlier test is still open.
    void SetUp() override {
        dao::DBEngine().Reset();
        // Kept so TearDown can put the global handler back after freshErr replaces it.
        savedErr = gErr;
        freshErr();
        gdbCurrent = newDb("user.db");
        // Every question is recorded and answered with the member answer (vbYes unless a test
        // changes it); the previous asker is saved for TearDown.
        savedAsker = SetInitializeDatabaseAsker([this](const InitializeDatabaseQuestion& q) {
            questions.push_back(q);
            return answer;
        });
        // Collects each integer CheckQuorbTables reports, in order, so tests can compare the whole
        // sequence.
        savedPointer = SetScenarioTablesPointerHook([this](int p) { pointers.push_back(p); });
    }
    // The hooks are restored first because their lambdas capture this, which stops being valid
    // once the fixture is destroyed.
    void TearDown() override {
        SetInitializeDatabaseAsker(savedAsker);
        SetScenarioTablesPointerHook(savedPointer);
        // Released before the engine reset so the database is closed through the engine.
        gdbCurrent.reset();
        gErr = savedErr;
        dao::DBEngine().Reset();
    }

    // A new silent error handler that reports into the temporary folder.
    void freshErr() {
        // Replaced rather than cleared so each case starts with ErrNumber 0 and an empty stack.
        gErr = std::make_shared<CErr_ZUR>();
        gErr->SetDisplayError(false);
        gErr->SetDestinationPath(tmp.file("error.log"));
    }

    // Each name gets its own file in the temporary folder; the partial-table test relies on this
    // so every case starts from an empty database.
    dao::DatabasePtr newDb(const std::string& name) {
        return dao::DBEngine().CreateDatabase(tmp.file(name), dao::dbLangGeneral);
    }

    // Names of the tables of the current database whose name starts with "usys".
    std::vector<std::string> scenarioTables() {
        // A name is included when its lowercase form starts with "usys" (rfind at position 0 is a
        // prefix test); it is returned with its stored case and sorted so it can be compared with
        // kAllThree.
        std::vector<std::string> out;
        for (const auto& td : gdbCurrent->TableDefs())
            if (dao::ToLowerAscii(td->Name()).rfind("usys", 0) == 0) out.push_back(td->Name());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Reopens the current database from its file.
    void reopen() {
        // The path is read before Close; the reopen makes the tests read the schema from the file,
        // not from objects cached since creation.
        std::string path = gdbCurrent->Name();
        gdbCurrent->Close();
        gdbCurrent = dao::DBEngine().OpenDatabase(path);
    }

    // A table of the current database with Scenario_ID and, when asked, a marker column.
    void makeStubTable(const char* name, bool marker) {
        // Gives a table one column (Scenario_ID) or two (with Marker); because the full
        // definitions never have two columns, the count shows whether CheckQuorbTables left the
        // table alone.
        auto td = gdbCurrent->CreateTableDef(name);
        td->Fields().Append(td->CreateField("Scenario_ID", dao::dbLong));
        if (marker) td->Fields().Append(td->CreateField("Marker", dao::dbText, 10));
        gdbCurrent->TableDefs().Append(td);
    }

    // One value of each row the query returns, as read().
    std::vector<std::string> rowsOf(const std::string& sql,
                                    const std::function<std::string(dao::Recordset&)>& read) {
        // Rows come back in the order the SQL gives; callers sort when the SQL has no ORDER BY.
        std::vector<std::string> out;
        auto rs = gdbCurrent->OpenRecordset(sql);
        for (; !rs->EOF_(); rs->MoveNext()) out.push_back(read(*rs));
        return out;
    }

    // Adds a row to table through rs with value in column; the key columns
    // the column does not cover get a fresh Scenario_ID (from ++id) and FieldDef_Name.
    void writeRow(dao::Recordset& rs, const std::string& table, const std::string& column, const dao::Variant& value,
                  int& id) {
        // Update can throw; the caller must then call CancelUpdate before the next AddNew. id is
        // incremented even for refused rows, so keys never repeat within a test.
        rs.AddNew();
        // The scenario table is the one whose Scenario_ID carries attribute bit 16 and is left
        // unset; with id at 100, an options row gets Scenario_ID 101.
        if (table != kScenarioTableName) rs.Fields("Scenario_ID")->SetValue(++id);
        // FieldDef_Name is half of the fields key, so it gets "F" plus the same number (e.g.
        // "F101") unless it is the column under test.
        if (table == kFieldsTableName && column != "FieldDef_Name")
            rs.Fields("FieldDef_Name")->SetValue("F" + std::to_string(id));
        rs.Fields(column)->SetValue(value);
        rs.Update();
    }

    // Checks all three tables against the expected lists, in scenario, options, fields order.
    void checkAllColumns() {
        checkColumns(kScenarioTableName, kScenarios);
        checkColumns(kOptionsTableName, kOptions);
        checkColumns(kFieldsTableName, kFields);
    }

    // The count is asserted first, so the loop never indexes a field that does not exist.
    void checkColumns(const char* table, std::span<const ExpectedColumn> expected) {
        SCOPED_TRACE(table);
        auto td = gdbCurrent->TableDefs()(table);
        ASSERT_EQ(td->Fields().Count(), static_cast<int>(expected.size()));
        for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
            const ExpectedColumn& e = expected[static_cast<std::size_t>(i)];
            auto f = td->Fields()(i);
            SCOPED_TRACE(e.name);
            EXPECT_EQ(f->Name(), e.name);
            EXPECT_EQ(f->Type(), e.type);
            EXPECT_EQ(f->Size(), e.size);
            EXPECT_EQ(f->OrdinalPosition(), i);
            EXPECT_EQ(f->AllowZeroLength(), e.allowZeroLength);
            EXPECT_FALSE(f->Required());
            EXPECT_EQ(f->DefaultValue(), e.defaultValue);
            // FreqWidth is the one column with a validation rule; its rule and text are checked by
            // the schema test.
            if (std::string(e.name) != "FreqWidth") {
                EXPECT_EQ(f->ValidationRule(), "");
                EXPECT_EQ(f->ValidationText(), "");
            }
            // Bit 16 must be set exactly on Scenario_ID of the scenario and options tables and on
            // no other column.
            bool auto16 = (f->Attributes() & 16) != 0;
            EXPECT_EQ(auto16, std::string(e.name) == "Scenario_ID" && std::string(table) != kFieldsTableName);
            if (e.description) {
                EXPECT_EQ(f->Properties()("Description")->Value().ToString(), e.description);
            } else {
                // A Description that is not expected must be absent: the lookup has to throw with
                // number 3270, and returning any value fails the check.
                EXPECT_EQ(daoError([&] { f->Properties()("Description"); }), 3270) << "has a Description";
            }
        }
    }

    // Owns the temporary folder that holds every database and the error log.
    vtest::TempDir tmp;
    std::shared_ptr<CErr_ZUR> savedErr;
    InitializeDatabaseAsker savedAsker;
    ScenarioTablesPointerHook savedPointer;
    std::vector<InitializeDatabaseQuestion> questions;
    std::vector<int> pointers;
    // The answer the recording asker gives; tests set it before calling CheckQuorbTables.
    int answer = vbYes;
};

// ---- detection and creation -------------------------------------------------

TEST_F(ScenarioTablesTest, ANewDatabaseIsAskedOnceAndYesCreatesTheThreeTables) {
    // On a database with no scenario tables the check asks once, and Yes creates all three and
    // returns true.
    EXPECT_TRUE(CheckQuorbTables());
    ASSERT_EQ(questions.size(), 1u);
    const auto& q = questions[0];
    EXPECT_EQ(q.Caption, "Initialize Database");
    EXPECT_EQ(q.Message,
              "This is the first time you have opened this database for use with Varnello.\r\n\r\n"
              "The Scenario information tables must be created in your database in order for Varnello to work. "
              "\r\n\r\nWould you like to add the Varnello scenario tables to this database?");
    // Style and HelpID are compared as plain numbers, exactly as the asker receives them.
    EXPECT_EQ(q.Style, 4);
    EXPECT_TRUE(q.DisplayHelpButton);
    EXPECT_EQ(q.HelpID, 220);
    EXPECT_EQ(scenarioTables(), kAllThree);
    // The pointer hook must have received 11 and then 0, in that order, during creation.
    EXPECT_EQ(pointers, (std::vector<int>{11, 0}));
    EXPECT_EQ(gErr->ErrNumber(), 0);
    // The error handler's stack is back at 0, so each procedure that pushed its name also removed
    // it.
    EXPECT_EQ(gErr->StackPointer(), 0);
    // Now all three are there: no second question.
    EXPECT_TRUE(CheckQuorbTables());
    EXPECT_EQ(questions.size(), 1u);
}

// No creates nothing and fails; any answer but Yes counts as No.
TEST_F(ScenarioTablesTest, NoCreatesNothingAndFails) {
    // Each answer that is not vbYes is tried on the same database; because no table is ever
    // created, each round asks again.
    for (int a : {vbNo, vbCancel, vbOK, 0, -1}) {
        SCOPED_TRACE(a);
        answer = a;
        // pointers is not cleared, so its staying empty proves that no round started a creation.
        questions.clear();
        EXPECT_FALSE(CheckQuorbTables());
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_TRUE(scenarioTables().empty());
        EXPECT_TRUE(pointers.empty());
    }
}

TEST_F(ScenarioTablesTest, WithoutAnAskerTheQuestionGoesToThePlatformMessageBox) {
    // An empty asker makes CheckQuorbTables ask through the platform message box.
    SetInitializeDatabaseAsker({});
    struct Asked {
        std::string prompt;
        int buttons;
        std::string title;
    };
    std::vector<Asked> asked;
    // The handler answers vbNo, so nothing is created; it is restored right after the call, before
    // any ASSERT can leave the test early.
    auto saved = SetMessageBoxHandler([&](const std::string& p, int b, const std::string& t) {
        asked.push_back({p, b, t});
        return vbNo;
    });
    EXPECT_FALSE(CheckQuorbTables());
    SetMessageBoxHandler(saved);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Initialize Database");
    // Only the button-set bits are compared, so other style flags the caller adds do not matter.
    EXPECT_EQ(asked[0].buttons & vbButtonSetMask, vbYesNo);
    EXPECT_EQ(asked[0].prompt, InitializeDatabaseMessage());
}

TEST_F(ScenarioTablesTest, ADatabaseWithAllThreeTablesIsNotAsked) {
    // Built directly, without a question; pointers is cleared so only the check's own effects are
    // counted.
    ASSERT_TRUE(CreateScenarioTables());
    pointers.clear();
    EXPECT_TRUE(CheckQuorbTables());
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(pointers.empty());
}

// Three one-column stub tables under differently cased names satisfy the check; their columns are
// not inspected.
TEST_F(ScenarioTablesTest, TableNamesMatchWithoutRegardToCase) {
    // Tables made under the engine's spelling count as present.
    for (const char* name : {"USysQuorbScenarios", "USYSQUORBOPTIONS", "usysquorbfields"}) makeStubTable(name, false);
    EXPECT_TRUE(CheckQuorbTables());
    EXPECT_TRUE(questions.empty());
}

// The fault: a database holding only some of the tables got "Yes" and then
// failed at the first table that existed, every time it was opened.
TEST_F(ScenarioTablesTest, PartialTablesFailedAtTheFirstExistingTable_OnlyTheMissingOnesAreCreated) {
    // Every non-empty proper subset of the three tables: each single table and each pair.
    struct Case {
        std::vector<const char*> present;
    };
    const Case cases[] = {
        {{kScenarioTableName}},
        {{kOptionsTableName}},
        {{kFieldsTableName}},
        {{kScenarioTableName, kFieldsTableName}},
        {{kScenarioTableName, kOptionsTableName}},
        {{kOptionsTableName, kFieldsTableName}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a new file, so tables from one case never reach the next.
        gdbCurrent = newDb("partial" + std::to_string(++n) + ".db");
        questions.clear();
        // The existing tables carry a marker column so that we can see they were left alone.
        for (const char* name : c.present) makeStubTable(name, true);
        // Yes must create only the missing tables, without failing on one that exists.
        EXPECT_TRUE(CheckQuorbTables()) << n;
        EXPECT_EQ(questions.size(), 1u) << n;
        // gErr is not renewed between cases, so an error from any earlier case would also fail
        // this check.
        EXPECT_EQ(gErr->ErrNumber(), 0) << "an error reached the handler, case " << n;
        EXPECT_EQ(scenarioTables(), kAllThree);
        // Each table that was present still has its two stub columns, so it was neither dropped
        // nor rebuilt.
        for (const char* name : c.present) {
            auto td = gdbCurrent->TableDefs()(name);
            EXPECT_EQ(td->Fields().Count(), 2) << name;
            EXPECT_NE(td->Fields().Find("Marker"), nullptr) << name;
        }
        // The tables that were missing have their full definition.
        const std::pair<const char*, int> full[] = {{kScenarioTableName, 21}, {kOptionsTableName, 73}, {kFieldsTableName, 4}};
        for (const auto& [name, count] : full) {
            auto td = gdbCurrent->TableDefs()(name);
            if (td->Fields().Find("Marker") == nullptr) {
                EXPECT_EQ(td->Fields().Count(), count) << name;
            }
        }
        // Opened again, nothing is asked.
        EXPECT_TRUE(CheckQuorbTables());
        // Still one question from the first call: the second call found all three tables.
        EXPECT_EQ(questions.size(), 1u);
    }
}

// Two designers open a database that has no scenario tables yet: the one that
// answers Yes while the other still makes them found none, then met the
// other's tables as it made its own ("Table already exists") and failed.
TEST_F(ScenarioTablesTest, TablesAnotherDesignerMakesMeanwhileFailedTheCreation_TheyAreFoundAndUsed) {
    // A second connection to the same file stands in for the other designer; BEGIN IMMEDIATE holds
    // the write lock while it creates its first table.
    vtest::OtherProgram other(gdbCurrent->Name());
    // The other designer has made the first table, not yet the others.
    other.Exec("BEGIN IMMEDIATE");
    other.Exec("CREATE TABLE usysQuorbScenarios (Scenario_ID INTEGER, Marker TEXT)");
    // It finishes as soon as this one waits for it.
    vtest::LockWaitLimitScope limit(std::chrono::minutes(5));
    bool finished = false;
    // Runs when this side waits for the lock; on the first wait the other designer creates the
    // remaining two tables and commits, which releases the lock. finished makes later waits do
    // nothing.
    dao::LockWaitScope waiting([&](const std::string&, std::chrono::milliseconds, std::chrono::milliseconds) {
        if (finished) return;
        finished = true;
        other.Exec("CREATE TABLE usysQuorbOptions (Scenario_ID INTEGER, Marker TEXT)");
        other.Exec("CREATE TABLE usysQuorbFields (Scenario_ID INTEGER, Marker TEXT)");
        other.Exec("COMMIT");
    });
    EXPECT_TRUE(CheckQuorbTables());
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(gErr->ErrNumber(), 0) << gErr->ErrDescription();
    // If this side never waited, the other designer's work is committed here so its tables exist
    // before the schema is read.
    if (!finished) other.Exec("COMMIT");
    EXPECT_EQ(scenarioTables(), kAllThree);
    // The other designer's tables were left as it made them.
    for (const char* name : {kScenarioTableName, kOptionsTableName, kFieldsTableName}) {
        auto td = gdbCurrent->TableDefs()(name);
        EXPECT_EQ(td->Fields().Count(), 2) << name;
        EXPECT_NE(td->Fields().Find("Marker"), nullptr) << name;
    }
}

// After a full creation, each builder is called again on its own.
TEST_F(ScenarioTablesTest, ABuildOfAnExistingTableFailsToTheHandlerAndAltersNothing) {
    ASSERT_TRUE(CreateScenarioTables());
    struct Case {
        const char* what;
        bool (*build)();
        const char* procedure;
    };
    const Case cases[] = {{"scenarios", &BuildScenarioTable, "BuildScenarioTable"},
                          {"options", &BuildScenarioOptionsTable, "BuildScenarioOptionsTable"},
                          {"fields", &BuildScenarioFieldsTable, "BuildScenarioFieldsTable"}};
    for (const auto& c : cases) {
        // A new handler per case so ErrNumber, ErrProcedure and the stack describe only this call.
        freshErr();
        EXPECT_FALSE(c.build()) << c.what;
        EXPECT_EQ(gErr->ErrNumber(), dao::err::TableExists) << c.what;
        EXPECT_EQ(gErr->ErrProcedure(), c.procedure);
        EXPECT_EQ(gErr->StackPointer(), 0) << "the procedure left its name on the stack";
    }
    // Reopened and fully rechecked, so the failed builds changed nothing in the file.
    reopen();
    checkAllColumns();
}

TEST_F(ScenarioTablesTest, AnyFailureOfTheLookupCountsAsAMissingTable) {
    ASSERT_TRUE(CreateScenarioTables());
    // With the database closed, every table lookup throws, and the check must treat each one as a
    // missing table.
    gdbCurrent->Close(); // every lookup now fails
    answer = vbNo;
    EXPECT_FALSE(CheckQuorbTables());
    EXPECT_EQ(questions.size(), 1u);
    // With Yes the builds fail on the closed database, and the result is False.
    answer = vbYes;
    // With Yes the builds run against the closed database and fail; the result is false, an error
    // reaches the handler, and its stack is still unwound.
    EXPECT_FALSE(CheckQuorbTables());
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_NE(gErr->ErrNumber(), 0);
    EXPECT_EQ(gErr->StackPointer(), 0);
    // Even on failure the last value the pointer hook receives is 0.
    EXPECT_EQ(pointers.back(), 0);
}

TEST_F(ScenarioTablesTest, WithoutACurrentDatabaseNothingIsCreatedAndTheResultIsFalse) {
    // With no current database the check still asks once; with Yes the first build fails.
    gdbCurrent.reset();
    EXPECT_FALSE(CheckQuorbTables());
    EXPECT_EQ(questions.size(), 1u);
    // The handler records error 91 and names BuildScenarioTable as the procedure that raised it.
    EXPECT_EQ(gErr->ErrNumber(), 91);
    EXPECT_EQ(gErr->ErrProcedure(), "BuildScenarioTable");
}

// ---- the schema read back from the file ---------------------------------------

// The columns as defined; FreqWidth carries the only validation rule.
TEST_F(ScenarioTablesTest, ColumnsReadBackExactlyAsDefined) {
    ASSERT_TRUE(CreateScenarioTables());
    // Reopened so columns, types, defaults and properties are the ones stored in the file.
    reopen();
    checkAllColumns();
    auto f = gdbCurrent->TableDefs()(kOptionsTableName)->Fields()("FreqWidth");
    EXPECT_EQ(f->ValidationRule(), "Is Null Or >0");
    EXPECT_EQ(f->ValidationText(), "Interval Width must be greater than zero");
}

// Each table's indexes, compared in the order the definition returns them.
TEST_F(ScenarioTablesTest, IndexesReadBackAsDefined) {
    ASSERT_TRUE(CreateScenarioTables());
    reopen();
    struct Idx {
        const char* table;
        const char* name;
        bool primary;
        std::vector<std::string> fields;
    };
    const Idx expected[] = {
        {kScenarioTableName, "PrimaryKey", true, {"Scenario_ID"}},
        {kOptionsTableName, "PrimaryKey", true, {"Scenario_ID"}},
        {kFieldsTableName, "PrimaryKey", true, {"Scenario_ID", "FieldDef_Name"}},
        {kFieldsTableName, "IX_Scenario_ID", false, {"Scenario_ID"}},
    };
    // One index on the scenario and options tables and two on the fields table; counts are checked
    // before positions are used.
    const int counts[] = {1, 1, 2};
    const char* tables[] = {kScenarioTableName, kOptionsTableName, kFieldsTableName};
    for (int t = 0; t < 3; ++t) EXPECT_EQ(gdbCurrent->TableDefs()(tables[t])->Indexes().Count(), counts[t]) << tables[t];
    int fieldsPos = 0;
    for (const auto& e : expected) {
        SCOPED_TRACE(std::string(e.table) + "." + e.name);
        auto td = gdbCurrent->TableDefs()(e.table);
        // For the fields table the position advances 0, 1 through its entries in expected; the
        // other tables have only position 0.
        int pos = std::string(e.table) == kFieldsTableName ? fieldsPos++ : 0;
        auto idx = td->Indexes()(pos);
        EXPECT_EQ(idx->Name(), e.name);
        EXPECT_EQ(idx->Primary(), e.primary);
        // Unique matches Primary: both primary keys are unique, while IX_Scenario_ID allows
        // repeats.
        EXPECT_EQ(idx->Unique(), e.primary);
        EXPECT_FALSE(idx->IgnoreNulls());
        std::vector<std::string> names;
        for (const auto& f : idx->Fields()) {
            names.push_back(f->Name());
            // Attribute bit 1 must be clear on every index field; the message marks that bit as
            // descending.
            EXPECT_EQ(f->Attributes() & 1, 0) << "descending";
        }
        EXPECT_EQ(names, e.fields);
    }
}

// ---- what the database then enforces ------------------------------------------

TEST_F(ScenarioTablesTest, AnOptionsRowWithOnlyItsNumberReadsBackTheDefaults) {
    // Defaults are applied by the database, so inserting only the key must fill every other
    // column.
    ASSERT_TRUE(CreateScenarioTables());
    gdbCurrent->Execute("INSERT INTO usysQuorbOptions (Scenario_ID) VALUES (7)");
    auto rs = gdbCurrent->OpenRecordset("SELECT * FROM usysQuorbOptions WHERE Scenario_ID = 7");
    ASSERT_FALSE(rs->EOF_());
    for (const auto& c : kOptions) {
        SCOPED_TRACE(c.name);
        dao::Variant v = rs->Fields(c.name)->Value();
        std::string d = c.defaultValue;
        if (std::string(c.name) == "Scenario_ID") {
            EXPECT_EQ(v.ToLong(), 7);
        } else if (c.type == Boolean) {
            // True reads -1; a Boolean without a default is False, never Null.
            ASSERT_FALSE(v.IsNull());
            EXPECT_EQ(v.ToLong(), d == "True" ? -1 : 0);
        } else if (d.empty()) {
            EXPECT_TRUE(v.IsNull());
        } else if (c.type == Integer) {
            // Integer defaults are compared as numbers: "10" for InterV reads 10.
            EXPECT_EQ(v.ToLong(), std::stol(d));
        } else {
            EXPECT_EQ(v.ToString(), d);
        }
    }
    // The same through a recordset's AddNew.
    auto add = gdbCurrent->OpenRecordset(kOptionsTableName, dao::dbOpenDynaset);
    add->AddNew();
    add->Fields("Scenario_ID")->SetValue(8);
    add->Update();
    // Moves to the row just added before reading its values.
    add->SetBookmark(add->LastModified());
    for (const auto& [column, value] : {std::pair{"VarNRadio", "N-1"}, {"NPTwoType", "Mann"}})
        EXPECT_EQ(add->Fields(column)->Value().ToString(), value);
    for (const auto& [column, value] : {std::pair{"InterV", 10L}, {"RPoly", 2L}, {"Range", -1L}, {"Mean", 0L}})
        EXPECT_EQ(add->Fields(column)->Value().ToLong(), value) << column;
}

// The validation rule "Is Null Or >0" on FreqWidth must reject zero and negatives, accept Null and
// any positive value, and report its own text.
TEST_F(ScenarioTablesTest, FreqWidthRefusesZeroAndBelowWithItsText) {
    ASSERT_TRUE(CreateScenarioTables());
    struct Case {
        dao::Variant width;
        bool accepted;
    };
    // Three values must be refused and three accepted, including a very small positive 1e-9.
    const Case cases[] = {{dao::Variant(0.0), false}, {dao::Variant(-1.0), false}, {dao::Variant(-0.001), false},
                          {dao::Variant(0.5), true},  {dao::Variant::Null(), true}, {dao::Variant(1e-9), true}};
    auto rs = gdbCurrent->OpenRecordset(kOptionsTableName, dao::dbOpenDynaset);
    // Scenario_ID starts at 101 and rises with every attempt, refused ones included, so no write
    // collides with an earlier key.
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width.IsNull() ? std::string("Null") : c.width.ToString());
        std::function<void()> write = [&] { writeRow(*rs, kOptionsTableName, "FreqWidth", c.width, id); };
        if (c.accepted) {
            EXPECT_EQ(daoError(write), 0);
        } else {
            std::string text = daoFailure(write).text;
            // Clears the edit the refused Update left pending, so the next AddNew starts clean.
            rs->CancelUpdate();
            EXPECT_EQ(text, "Interval Width must be greater than zero");
        }
    }
    // Only the three accepted widths were stored.
    EXPECT_EQ(gdbCurrent->TableDefs()(kOptionsTableName)->RecordCount(), 3);
}

// The primary keys must refuse a second options row per scenario and a second role for the same
// field name in one scenario.
TEST_F(ScenarioTablesTest, KeysRefuseSecondRows) {
    ASSERT_TRUE(CreateScenarioTables());
    auto& db = *gdbCurrent;
    // options: one row per scenario
    db.Execute("INSERT INTO usysQuorbOptions (Scenario_ID) VALUES (1)");
    EXPECT_EQ(daoError([&] { db.Execute("INSERT INTO usysQuorbOptions (Scenario_ID) VALUES (1)"); }),
              dao::err::DuplicateKey);
    // fields: a field has at most one role per scenario; names compare without regard to case
    auto insertField = [&](const std::string& values) {
        return daoError([&] {
            db.Execute("INSERT INTO usysQuorbFields (Scenario_ID, FieldDef_Name, FieldDef_Ordinal_Position, "
                       "FieldDef_Choice) VALUES (" + values + ")");
        });
    };
    EXPECT_EQ(insertField("1, 'Sales', 1, 'X'"), 0);
    EXPECT_EQ(insertField("1, 'Sales', 2, 'Y'"), dao::err::DuplicateKey);
    // The field key compares names without regard to case, so SALES collides with Sales.
    EXPECT_EQ(insertField("1, 'SALES', 2, 'Y'"), dao::err::DuplicateKey);
    // The same name in another scenario has a different key and is accepted.
    EXPECT_EQ(insertField("2, 'Sales', 1, 'X'"), 0);
    EXPECT_EQ(db.TableDefs()(kFieldsTableName)->RecordCount(), 2);
}

// On an empty scenario table the database numbers stored scenarios from 1 upward, one by one.
TEST_F(ScenarioTablesTest, ScenarioNumbersAreGivenByTheDatabase) {
    ASSERT_TRUE(CreateScenarioTables());
    vtest::ScenarioSpec s;
    s.fields = {{"A", "X"}};
    std::int32_t first = vtest::StoreScenario(*gdbCurrent, s);
    std::int32_t second = vtest::StoreScenario(*gdbCurrent, s);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    // The options row carries the scenario's number, set explicitly.
    EXPECT_EQ(rowsOf("SELECT Scenario_ID FROM usysQuorbOptions ORDER BY Scenario_ID",
                     [](dao::Recordset& rs) { return std::to_string(rs.Fields("Scenario_ID")->Value().ToLong()); }),
              (std::vector<std::string>{"1", "2"}));
}

// Every text column of the three tables is tried with "" and with Null.
TEST_F(ScenarioTablesTest, EmptyTextsAreRefusedWhereZeroLengthIsNotAllowed) {
    ASSERT_TRUE(CreateScenarioTables());
    // Every text column of the three tables: "" is refused exactly where the
    // column does not allow a zero-length text, and Null is accepted everywhere.
    struct Tbl {
        const char* name;
        std::span<const ExpectedColumn> columns;
    };
    const Tbl tables[] = {{kScenarioTableName, kScenarios}, {kOptionsTableName, kOptions}, {kFieldsTableName, kFields}};
    // Starting at 1000 keeps these keys apart from any other writes in the test.
    int id = 1000;
    for (const auto& t : tables) {
        auto rs = gdbCurrent->OpenRecordset(t.name, dao::dbOpenDynaset);
        for (const auto& c : t.columns) {
            if (c.type != Text) continue;
            SCOPED_TRACE(std::string(t.name) + "." + c.name);
            auto write = [&](const dao::Variant& v) { writeRow(*rs, t.name, c.name, v, id); };
            // The edit is cancelled whether or not the write failed, so the recordset is never
            // left mid-edit.
            long empty = daoError([&] { write(dao::Variant("")); });
            rs->CancelUpdate();
            EXPECT_EQ(empty, c.allowZeroLength ? 0 : dao::err::ZeroLengthNotAllowed);
            // FieldDef_Name is part of the fields primary key, so a Null there is not tried.
            if (std::string(c.name) != "FieldDef_Name") { // part of the primary key
                EXPECT_EQ(daoError([&] { write(dao::Variant::Null()); }), 0);
                rs->CancelUpdate();
            }
        }
    }
}

// Each column is tried at its size, which must be accepted, and one character beyond, which must
// fail with FieldTooSmall.
TEST_F(ScenarioTablesTest, TextsLongerThanTheirColumnAreRefused) {
    ASSERT_TRUE(CreateScenarioTables());
    struct Case {
        const char* table;
        const char* column;
        std::size_t length;
        bool accepted;
    };
    // Scenario_ModifiedBy takes 16 because its size is 50, not 15 like Scenario_CreatedBy;
    // Scenario_Version at 6 and FieldDef_Choice at 2 are one past 5 and 1.
    const Case cases[] = {
        {kScenarioTableName, "Scenario_Output_Table1_Name", 50, true},
        {kScenarioTableName, "Scenario_Output_Table1_Name", 51, false},
        {kScenarioTableName, "Scenario_Output_Table2_Name", 51, true},
        {kScenarioTableName, "Scenario_Output_Table2_Name", 64, true},
        {kScenarioTableName, "Scenario_Output_Table2_Name", 65, false},
        {kScenarioTableName, "Scenario_Input_Table_Name", 64, true},
        {kScenarioTableName, "Scenario_Input_Table_Name", 65, false},
        {kScenarioTableName, "Scenario_CreatedBy", 15, true},
        {kScenarioTableName, "Scenario_CreatedBy", 16, false},
        {kScenarioTableName, "Scenario_ModifiedBy", 16, true},
        {kScenarioTableName, "Scenario_Version", 6, false},
        {kScenarioTableName, "PageLockField1", 255, true},
        {kOptionsTableName, "NPTwoType", 4, true},
        {kOptionsTableName, "NPTwoType", 5, false},
        {kOptionsTableName, "CITypeRadio", 7, true},
        {kOptionsTableName, "CITypeRadio", 8, false},
        {kOptionsTableName, "MProbTail", 6, true},
        {kOptionsTableName, "MProbTail", 7, false},
        {kFieldsTableName, "FieldDef_Choice", 2, false},
        {kFieldsTableName, "FieldDef_Name", 64, true},
        {kFieldsTableName, "FieldDef_Name", 65, false},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.length));
        // A new recordset per case, so a refused write in one case cannot affect the next.
        auto rs = gdbCurrent->OpenRecordset(c.table, dao::dbOpenDynaset);
        long e = daoError([&] { writeRow(*rs, c.table, c.column, dao::Variant(std::string(c.length, 'n')), id); });
        rs->CancelUpdate();
        EXPECT_EQ(e, c.accepted ? 0 : dao::err::FieldTooSmall);
    }
}

// ---- the SQL texts --------------------------------------------------------------

TEST_F(ScenarioTablesTest, SqlTextsCharacterForCharacter) {
    // The expected texts include the double space after SELECT and the trailing space before
    // WHERE; any whitespace change fails.
    const std::string join = "SELECT  * FROM [usysQuorbScenarios] INNER JOIN [usysQuorbOptions] ON "
                             "[usysQuorbScenarios].Scenario_ID = [usysQuorbOptions].Scenario_ID ";
    // Unlike the options SQL, the field-list SQL keeps its WHERE even for 0.
    const auto fieldList = [](const std::string& n) {
        return "SELECT * FROM [usysQuorbFields] WHERE Scenario_ID=" + n +
               " order by FieldDef_Choice, FieldDef_Ordinal_Position";
    };
    struct Case {
        std::int32_t n;
        const char* text; // the number as the SQL spells it
    };
    // 0 selects every scenario: no WHERE of its own.
    EXPECT_EQ(GetScenOptionSQL(0), join);
    EXPECT_EQ(GetFieldListSQL(0), fieldList("0"));
    // The lowest int32 is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in int; it must print as -2147483648.
    const Case cases[] = {{12, "12"}, {-3, "-3"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetScenOptionSQL(c.n), join + "WHERE [usysQuorbScenarios].Scenario_ID=" + c.text);
        EXPECT_EQ(GetFieldListSQL(c.n), fieldList(c.text));
    }
    // The SQL builders do not touch the database.
    gdbCurrent.reset();
    EXPECT_EQ(GetFieldListSQL(5), fieldList("5"));
}

// Three scenarios, one without an options row, run through the real join.
TEST_F(ScenarioTablesTest, ScenarioSqlReturnsTheJoinedRows) {
    ASSERT_TRUE(CreateScenarioTables());
    vtest::ScenarioSpec a;
    a.description = "first";
    vtest::ScenarioSpec b;
    b.description = "no options";
    b.writeOptionsRow = false;
    vtest::ScenarioSpec c;
    c.description = "third";
    c.options = {{"InterV", std::int16_t(25)}, {"NPTwoType", "Wald"}};
    std::int32_t ia = vtest::StoreScenario(*gdbCurrent, a);
    std::int32_t ib = vtest::StoreScenario(*gdbCurrent, b);
    std::int32_t ic = vtest::StoreScenario(*gdbCurrent, c);

    // Sorted because the join SQL has no ORDER BY.
    auto descriptions = [&](std::int32_t n) {
        auto out = rowsOf(GetScenOptionSQL(n),
                          [](dao::Recordset& rs) { return rs.Fields("Scenario_Description")->Value().ToString(); });
        std::sort(out.begin(), out.end());
        return out;
    };
    // 0 returns first and third but not "no options", which the inner join drops.
    EXPECT_EQ(descriptions(0), (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(descriptions(ia), (std::vector<std::string>{"first"}));
    EXPECT_TRUE(descriptions(ib).empty()); // the inner join drops a scenario without options
    // A number no scenario has returns no rows.
    EXPECT_TRUE(descriptions(-3).empty());
    auto rs = gdbCurrent->OpenRecordset(GetScenOptionSQL(ic));
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields("InterV")->Value().ToLong(), 25);
    EXPECT_EQ(rs->Fields("NPTwoType")->Value().ToString(), "Wald");
    // The options read for scenario c are the two it set (25 and Wald), plus the default N-1 for a
    // column it did not set.
    EXPECT_EQ(rs->Fields("VarNRadio")->Value().ToString(), "N-1");
}

// Rows come ordered by FieldDef_Choice text, then by ordinal, whatever the insertion order.
TEST_F(ScenarioTablesTest, FieldListSqlComesGroupedByRoleThenStoredOrder) {
    ASSERT_TRUE(CreateScenarioTables());
    vtest::ScenarioSpec s;
    // Expected order: choices sort C, G, W, X, Y, and within X ordinal 1 (c) comes before 2 (a).
    s.fields = {{"b", "Y", 1}, {"a", "X", 2}, {"c", "X", 1}, {"w", "W", 1}, {"d", "G", 1}, {"e", "C", 1}};
    std::int32_t id = vtest::StoreScenario(*gdbCurrent, s);
    // A second scenario's field zz must not appear in the first scenario's list.
    vtest::ScenarioSpec other;
    other.fields = {{"zz", "X", 1}};
    vtest::StoreScenario(*gdbCurrent, other);

    auto rows = [&](std::int32_t n) {
        return rowsOf(GetFieldListSQL(n), [](dao::Recordset& rs) {
            return rs.Fields("FieldDef_Choice")->Value().ToString() +
                   rs.Fields("FieldDef_Ordinal_Position")->Value().ToString() + ":" +
                   rs.Fields("FieldDef_Name")->Value().ToString();
        });
    };
    EXPECT_EQ(rows(id), (std::vector<std::string>{"C1:e", "G1:d", "W1:w", "X1:c", "X2:a", "Y1:b"}));
    // No stored scenario has number 0, and the field-list SQL filters on Scenario_ID=0, so it
    // returns nothing.
    EXPECT_TRUE(rows(0).empty());
}

} // namespace
