// The error handler: its stack, its events, its message box and its
// destinations.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "db/Dao.h"
#include "errors/CErr_ZUR.h"
#include "errors/ErrorGlobals.h"
#include "errors/ErrorReport.h"
#include "errors/ProcGuard.h"
#include "platform/App.h"
#include "support/HookRecorder.h"
#include "support/RunTimeErrorOf.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A fixed, small environment so that reports do not depend on the machine.
ErrorReportEnvironment smallEnvironment() {
    ErrorReportEnvironment env;
    env.ProductVersion = "0.1.0";
    env.Date = "date";
    return env;
}

// What the handler captured of the last error: "number line 'description' procedure".
std::string Captured(const CErr_ZUR& h) {
    return std::to_string(h.ErrNumber()) + " " + std::to_string(h.ErrLine()) + " '" + h.ErrDescription() + "' " +
           h.ErrProcedure();
}

class CErrTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorReportEnvironmentProvider(smallEnvironment);
        handler.SetDestination(dir.file("error.log"));
    }
    void TearDown() override { SetErrorReportEnvironmentProvider({}); }

    vtest::TempDir dir;
    vtest::HookRecorder rec;
    CErr_ZUR handler;
};

// A handler built with no setup: 20 items, expanded info and display on, nothing captured, nothing
// reported and an empty stack.
TEST_F(CErrTest, NewHandlerHasItsDefaults) {
    // Made while $TMPDIR is our folder; read after it is restored.
    auto made = [&] { vtest::TmpdirScope tmpdir(dir.path().string()); return std::make_unique<CErr_ZUR>(); }();
    CErr_ZUR& h = *made;
    EXPECT_EQ(h.MaxItems(), 20);
    EXPECT_TRUE(h.ExpandedInfo());
    EXPECT_TRUE(h.DisplayError());
    EXPECT_EQ(h.ScenarioNumber(), 0);
    EXPECT_EQ(Captured(h), "0 0 '' ");
    EXPECT_EQ(h.ErrorText(), "");
    EXPECT_EQ(h.AppTitle(), "");
    EXPECT_EQ(h.CurrentOperation(), "");
    EXPECT_EQ(h.DestinationPath(), dir.path().string() + "/ERRORS.TXT"); // in the temporary folder
    EXPECT_FALSE(h.DestinationIsRecordset());
    // The stack always holds MaxItems + 3 slots, here 20 + 3 = 23, indexed 0 to 22. A push never
    // fills slot 0, as the next test shows.
    EXPECT_EQ(h.Stack().size(), 23u);
    EXPECT_EQ(h.StackUpperBound(), 22);
    EXPECT_EQ(h.StackPointer(), 0);
    for (const auto& s : h.Stack()) EXPECT_EQ(s, "");
}

// Each row runs its steps on a new handler of `maxItems` items ("-" pops,
// "!" handles an error, any other word is pushed), then reads the pointer,
// the slots from 0 on joined by "|" and, after "!", the procedure reported.
TEST_F(CErrTest, PushesAndPopsMoveThePointerAndFillTheSlots) {
    // A worked row: with maxItems 2 the stack has slots 0 to 4. p1 and p2 go into slots 1 and 2.
    // p3 and p4 only raise the pointer to 4, so slots 3 and 4 stay empty, and the error at pointer
    // 4 reports an empty procedure.
    const struct { int maxItems; const char* steps; int pointer; const char* slots; const char* procedure; } cases[] = {
        {20, "frmAbout:Form_Load !", 1, "|frmAbout:Form_Load", "frmAbout:Form_Load"}, // first push: slot one, reported
        {20, "a b c -", 2, "|a|b|", nullptr},                       // three pushes and one pop
        {20, "- -", 0, "", nullptr},                                // a pop on an empty stack stays at zero
        {20, "- - x", 1, "|x", nullptr},                            // and the next push goes into slot one
        {2, "p1 p2 p3 p4 !", 4, "|p1|p2||", ""},                    // past MaxItems: counted, not stored, reported empty
        {2, "p1 p2 p3 p4 ! - - - -", 0, "||||", nullptr},            // as many pops bring the pointer back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        // Each row gets a new handler with its box off and its own destination, so rows never
        // share a pointer or slots.
        CErr_ZUR h;
        h.SetDisplayError(false);
        h.SetDestination(dir.file("error.log"));
        // SetMaxItems rebuilds the stack, so it is called before any step pushes.
        h.SetMaxItems(c.maxItems);
        EXPECT_EQ(h.Stack().size(), static_cast<std::size_t>(c.maxItems) + 3);
        EXPECT_EQ(h.StackUpperBound(), c.maxItems + 2);
        std::istringstream steps(c.steps);
        // The stream splits the steps on blanks, so each word is one action.
        for (std::string step; steps >> step;) {
            if (step == "-") h.Pop();
            else if (step == "!") h.HandleError(6, "Overflow");
            else h.Push(step);
        }
        EXPECT_EQ(h.StackPointer(), c.pointer);
        const std::string want = c.slots;
        std::string slots; // as many as the row gives
        // One slot is compared for each '|' in the expected string, plus one; none when it is
        // empty. For "|a|b|" that is 3 + 1 = 4 slots, 0 to 3.
        for (long i = 0; i < (want.empty() ? 0 : std::count(want.begin(), want.end(), '|') + 1); ++i)
            slots += (i ? "|" : "") + h.Stack()[static_cast<std::size_t>(i)];
        EXPECT_EQ(slots, want);
        // Rows without a procedure check only the pointer and the slots.
        if (c.procedure) {
            EXPECT_EQ(h.ErrProcedure(), c.procedure);
        }
    }
}

TEST_F(CErrTest, PointerAboveTheUpperBoundFailsNothing) {
    handler.SetMaxItems(1); // slots 0 to 3
    handler.SetDisplayError(false);
    // Only the first push is kept, in slot 1. The other nine only raise the pointer, to 10, far
    // above the upper bound of 3.
    for (int i = 0; i < 10; ++i) handler.Push("deep" + std::to_string(i));
    EXPECT_EQ(handler.StackPointer(), 10);
    // Handling an error with the pointer outside the stack must not throw, and it reports an empty
    // procedure.
    EXPECT_NO_THROW(handler.HandleError(11, "Division by zero"));
    EXPECT_EQ(handler.ErrProcedure(), "");
    // The report still lists the one stored entry, numbered 01 and ended with CR LF.
    EXPECT_NE(vtest::ReadFileBytes(dir.file("error.log")).find("01  deep0\r\n"), std::string::npos);
}

TEST_F(CErrTest, MaxItemsRecreatesTheStackAndKeepsThePointer) {
    handler.Push("a");
    handler.Push("b");
    // SetMaxItems rebuilds the stack as 5 + 3 = 8 empty slots, losing a and b, but the pointer
    // stays at 2.
    handler.SetMaxItems(5);
    EXPECT_EQ(handler.MaxItems(), 5);
    EXPECT_EQ(handler.StackUpperBound(), 7);
    EXPECT_EQ(handler.Stack(), std::vector<std::string>(8));
    EXPECT_EQ(handler.StackPointer(), 2);
}

TEST_F(CErrTest, MaxItemsAbove32765OverflowsAndChangesNothing) {
    handler.Push("a");
    // 32765 is the largest value accepted here and gives upper bound 32767. One more raises error
    // 6 before anything changes, so the size and entry a survive.
    EXPECT_EQ(vtest::RunTimeErrorOf([&] { handler.SetMaxItems(32766); }), std::make_pair(6L, std::string("Overflow")));
    EXPECT_EQ(handler.MaxItems(), 20);
    EXPECT_EQ(handler.StackUpperBound(), 22);
    EXPECT_EQ(handler.Stack()[1], "a");
    EXPECT_NO_THROW(handler.SetMaxItems(32765));
    EXPECT_EQ(handler.StackUpperBound(), 32767);
}

TEST_F(CErrTest, DisplayErrorOffShowsNothingButReportsAndRaisesBothEvents) {
    handler.SetDisplayError(false);
    int before = 0, after = 0;
    // The subscriptions are kept in locals so the listeners stay connected for the whole test. A
    // later test shows that a dropped subscription disconnects.
    auto s1 = handler.OnBeforeHandlerCalled([&](bool&) { ++before; });
    auto s2 = handler.OnAfterHandlerCalled([&] { ++after; });
    handler.Push("Sub Main");
    handler.HandleError(13, "Type mismatch");
    // With display off there is no box and no beep, yet the report file is still written and each
    // event fires once.
    EXPECT_EQ(rec.messages.size(), 0u);
    EXPECT_EQ(rec.beeps, 0);
    EXPECT_TRUE(fs::exists(dir.file("error.log")));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
}

TEST_F(CErrTest, CancelInBeforeHandlerCalledStopsEverythingButTheCapture) {
    handler.Push("Melvar_RunScenario");
    int after = 0;
    // Setting the flag in BeforeHandlerCalled cancels every step that follows the event.
    auto s1 = handler.OnBeforeHandlerCalled([](bool& cancel) { cancel = true; });
    auto s2 = handler.OnAfterHandlerCalled([&] { ++after; });
    handler.HandleError(ErrInfo{3265, "Item not found in this collection.", "DAO", 40});
    // The capture happens before the event, so these fields are set even though handling was
    // cancelled. The line comes from the ErrInfo.
    EXPECT_EQ(Captured(handler), "3265 40 'Item not found in this collection.' Melvar_RunScenario");
    EXPECT_FALSE(fs::exists(dir.file("error.log")));
    EXPECT_EQ(rec.messages.size(), 0u);
    EXPECT_EQ(rec.beeps, 0);
    EXPECT_EQ(after, 0);
    // No report was built, so ErrorText stays empty, as on a new handler.
    EXPECT_EQ(handler.ErrorText(), "");
}

// One row of the message-box test: the current operation, the error line and the whole prompt
// expected.
struct BoxCase { const char* operation; long line; const char* expected; };

TEST_F(CErrTest, MessageBoxTextTitleAndIcon) {
    const BoxCase cases[] = {
        {"", 0,
         "The following error has occurred in procedure: \r\nfrmAbout:Form_Load on line 0\r\n"
         "Error (5) Invalid procedure call or argument"},
        {"Reading data", 120,
         "The following error has occurred in procedure: \r\nfrmAbout:Form_Load on line 120\r\n"
         "Error (5) Invalid procedure call or argument\r\nCurrent Operation: Reading data"},
    };
    // One push and one title serve both rows; only the operation and the line change between them.
    handler.Push("frmAbout:Form_Load");
    handler.SetAppTitle("Varnello");
    for (const auto& c : cases) {
        // Cleared for each row so that index 0 is always that row's box. Beeps are not cleared,
        // which is why the loop ends with 2.
        rec.messages.clear();
        // An empty operation leaves the "Current Operation" line out of the prompt; a non-empty
        // one adds it after a CR LF.
        handler.SetCurrentOperation(c.operation);
        handler.HandleError(5, "Invalid procedure call or argument", c.line);
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(rec.messages[0].prompt, c.expected);
        EXPECT_EQ(rec.messages[0].buttons, 16); // critical stop, OK only
        EXPECT_EQ(rec.messages[0].title, "Varnello");
    }
    EXPECT_EQ(rec.beeps, 2);
}

TEST_F(CErrTest, EmptyAppTitleBecomesTheApplicationTitle) {
    // The application title is set before the error because an empty AppTitle is filled from it
    // while the error is handled, and then stays filled.
    platform::App::SetTitle("Varnello");
    handler.HandleError(1, "x");
    EXPECT_EQ(handler.AppTitle(), "Varnello");
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].title, "Varnello");
    // Reset so the title does not carry into later tests.
    platform::App::SetTitle({});
}

TEST_F(CErrTest, FailingReportStillShowsTheBoxAndRaisesAfterHandlerCalled) {
    // The folder does not exist, so the file cannot be written. The text is still built, the box
    // still shown and the after event still raised.
    handler.SetDestination(dir.file("no such folder/error.log"));
    int after = 0;
    auto s = handler.OnAfterHandlerCalled([&] { ++after; });
    handler.Push("Sub Main");
    handler.HandleError(53, "File not found");
    EXPECT_FALSE(fs::exists(dir.file("no such folder/error.log")));
    // rfind at position 0 checks that the text starts with the header line.
    EXPECT_EQ(handler.ErrorText().rfind("Varnello ERROR INFORMATION\r\n", 0), 0u);
    EXPECT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(after, 1);
}

TEST_F(CErrTest, AnAfterHandlerCalledListenerThatFailsIsAbsorbed) {
    handler.SetDisplayError(false);
    int second = 0;
    // The first listener throws. The handler absorbs it and still calls the second listener.
    auto s1 = handler.OnAfterHandlerCalled([] { throw RunTimeError(-2147219504, "Action Cancelled by User"); });
    auto s2 = handler.OnAfterHandlerCalled([&] { ++second; });
    EXPECT_NO_THROW(handler.HandleError(9, "Subscript out of range"));
    EXPECT_EQ(second, 1);
}

TEST_F(CErrTest, ABeforeHandlerCalledListenerThatFailsGoesBackToTheCaller) {
    // Unlike the after event, an exception from a before listener leaves HandleError and reaches
    // the caller, and no report file is written.
    auto s = handler.OnBeforeHandlerCalled([](bool&) { throw RunTimeError(5); });
    EXPECT_THROW(handler.HandleError(9, "Subscript out of range"), RunTimeError);
    EXPECT_EQ(handler.ErrNumber(), 9); // captured before the event
    EXPECT_FALSE(fs::exists(dir.file("error.log")));
}

TEST_F(CErrTest, ADisconnectedListenerHearsNothing) {
    handler.SetDisplayError(false);
    int calls = 0;
    {
        auto s = handler.OnAfterHandlerCalled([&] { ++calls; });
        EXPECT_TRUE(s.Connected());
        // Only this call is heard. The subscription ends with its scope, and s2 is disconnected by
        // hand before the third call, so calls ends at 1.
        handler.HandleError(1, "one");
    }
    handler.HandleError(2, "two");
    auto s2 = handler.OnAfterHandlerCalled([&] { ++calls; });
    s2.Disconnect();
    EXPECT_FALSE(s2.Connected());
    handler.HandleError(3, "three");
    EXPECT_EQ(calls, 1);
}

TEST_F(CErrTest, ASubscriptionMayOutliveItsHandler) {
    CErr_ZUR::Subscription s;
    {
        CErr_ZUR h;
        s = h.OnAfterHandlerCalled([] {});
        EXPECT_TRUE(s.Connected());
    }
    // Once the handler is destroyed, the subscription reports itself disconnected, and calling
    // Disconnect on it does not fail.
    EXPECT_FALSE(s.Connected());
    s.Disconnect(); // nothing left to disconnect from
}

TEST_F(CErrTest, HandleErrorTakesTheExceptionBeingHandled) {
    handler.SetDisplayError(false);
    // HandleError with no arguments reads the exception being handled, so it is called inside the
    // catch.
    const auto handleThrown = [&](const std::function<void()>& raise) {
        try {
            raise();
        } catch (...) {
            handler.HandleError();
        }
    };
    // A dao::DaoError and a RunTimeError both give their number and description; the RunTimeError
    // also gives its line.
    handleThrown([] { throw dao::DaoError(3265, "Item not found in this collection."); });
    EXPECT_EQ(handler.ErrNumber(), 3265);
    EXPECT_EQ(handler.ErrDescription(), "Item not found in this collection.");
    handleThrown([] { throw RunTimeError(11, "Division by zero", "CDescribe", 310); });
    EXPECT_EQ(handler.ErrNumber(), 11);
    EXPECT_EQ(handler.ErrLine(), 310);
    // Outside any catch there is no current exception, so the capture is reset to zero and empty.
    handler.HandleError(); // no exception: no error
    EXPECT_EQ(handler.ErrNumber(), 0);
    EXPECT_EQ(handler.ErrDescription(), "");
}

TEST_F(CErrTest, ClearErrorForgetsTheCaptureButNotTheReportOrTheStack) {
    handler.SetDisplayError(false);
    handler.Push("RunOneScenario");
    handler.HandleError(11, "Division by zero", 12);
    const std::string text = handler.ErrorText();
    // ClearError resets only the captured number, line, description and procedure. The report text
    // and the pushed procedure remain.
    handler.ClearError();
    EXPECT_EQ(Captured(handler), "0 0 '' ");
    EXPECT_EQ(handler.ErrorText(), text);
    EXPECT_EQ(handler.TopOfStack(), "RunOneScenario");
}

// A call that passes one kind of value to SetDestination, and the description its refusal must
// carry.
struct InvalidTypeCase { std::function<void(CErr_ZUR&)> set; const char* description; };

// An object type that is not a recordset, to check that pointers to other types are refused too.
struct NotARecordset { int x = 0; };

TEST_F(CErrTest, DestinationOfAnyOtherTypeIsRefused) {
    // Every value that is neither a path nor a non-null recordset pointer is refused. A null
    // recordset pointer is refused like any other object, and the number in the message depends on
    // the kind of value.
    const InvalidTypeCase cases[] = {
        {[](CErr_ZUR& h) { h.SetDestination(short{7}); }, "Invalid object type: 2"},
        {[](CErr_ZUR& h) { h.SetDestination(7); }, "Invalid object type: 3"},
        {[](CErr_ZUR& h) { h.SetDestination(7.5f); }, "Invalid object type: 4"},
        {[](CErr_ZUR& h) { h.SetDestination(7.5); }, "Invalid object type: 5"},
        {[](CErr_ZUR& h) { h.SetDestination(true); }, "Invalid object type: 11"},
        {[](CErr_ZUR& h) { h.SetDestination(7LL); }, "Invalid object type: 20"},
        {[](CErr_ZUR& h) { h.SetDestination(std::monostate{}); }, "Invalid object type: 0"},
        {[](CErr_ZUR& h) { h.SetDestination(std::make_shared<NotARecordset>()); }, "Invalid object type: 9"},
        {[](CErr_ZUR& h) { h.SetDestination(std::shared_ptr<dao::Recordset>()); }, "Invalid object type: 9"},
    };
    for (const auto& c : cases) {
        // Each refusal raises the same error number, and the earlier file destination is kept as
        // it was.
        EXPECT_EQ(vtest::RunTimeErrorOf([&] { c.set(handler); }), std::make_pair(-2147220504L, std::string(c.description)))
            << "accepted or refused otherwise: " << c.description;
        EXPECT_EQ(handler.DestinationPath(), dir.file("error.log")); // kept
        EXPECT_FALSE(handler.DestinationIsRecordset());
    }
}

// In a shared folder (sticky, like /tmp) another user's link at the report's
// path cannot be deleted; the report must not be written through it.
TEST_F(CErrTest, ReportIsNeverWrittenThroughASymbolicLink) {
    // A world-writable sticky folder inside a folder others may enter, like a shared temporary
    // folder.
    const std::string shared = dir.file("shared");
    fs::create_directory(shared);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(shared.c_str(), 01777);
    // The target file can be written by anyone, so only the handler's own care keeps it unchanged.
    const std::string victim = dir.file("victim.txt");
    { std::ofstream(victim) << "precious\n"; }
    ::chmod(victim.c_str(), 0666);
    // The link is made before the handler runs unprivileged, so the handler cannot remove it.
    fs::create_symlink(victim, shared + "/ERRORS.TXT");
    const int result = vtest::RunUnprivileged([&] {
        CErr_ZUR h;
        h.SetDisplayError(false);
        h.SetDestination(shared + "/ERRORS.TXT");
        h.HandleError(5, "Invalid procedure call or argument");
        // Returns 1 if no report text was built. A zero result shows the report was made even
        // though the file was not written through the link.
        return h.ErrorText().empty() ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    // The target keeps its content, so nothing was written through the link.
    EXPECT_EQ(vtest::ReadFileBytes(victim), "precious\n");
    ::chmod(dir.path().c_str(), 0700);
}

TEST_F(CErrTest, ClearLogDeletesTheFileAndAcceptsAMissingOne) {
    handler.SetDisplayError(false);
    handler.HandleError(1, "x");
    ASSERT_TRUE(fs::exists(dir.file("error.log")));
    const std::string text = handler.ErrorText();
    // ClearLog returns true both when it deletes the file and when the file is already gone.
    EXPECT_TRUE(handler.ClearLog());
    EXPECT_FALSE(fs::exists(dir.file("error.log")));
    EXPECT_TRUE(handler.ClearLog());
    EXPECT_EQ(handler.ErrorText(), text); // the captured fields stay
    EXPECT_EQ(handler.ErrNumber(), 1);
}

// A folder that stands where the report file should be is none of the
// handler's: deleting the report leaves it alone.
TEST_F(CErrTest, AFolderAtTheReportsPathIsNeverDeleted) {
    // Three paths on which the handler might delete its report file. Each runs with a folder
    // standing at the report path.
    struct Row { const char* why; std::function<void(CErr_ZUR&)> act; } rows[] = {
        {"ClearLog after the user continued", [](CErr_ZUR& h) { EXPECT_TRUE(h.ClearLog()); }},
        {"a report that could not be made",
         [](CErr_ZUR& h) {
             // A provider that throws makes building the report fail. The fixed provider is put
             // back right away so the next row uses it again.
             SetErrorReportEnvironmentProvider([]() -> ErrorReportEnvironment { throw RunTimeError(7); });
             h.HandleError(11, "Division by zero");
             SetErrorReportEnvironmentProvider(smallEnvironment);
         }},
        {"a report written", [](CErr_ZUR& h) { h.HandleError(11, "Division by zero"); }},
    };
    handler.SetDisplayError(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::string folder = dir.file("error.log");
        // Made fresh for each row and removed afterwards, so every row starts with the folder in
        // place.
        fs::create_directory(folder);
        row.act(handler);
        EXPECT_TRUE(fs::is_directory(folder));
        fs::remove_all(folder);
    }
}

// The table ErrLog (Id Long, Msg Text 50), made through the object model.
void makeLogTable(dao::Database& db) {
    // Id is a long and Msg a 50-character text field, built through table definitions rather than
    // SQL.
    auto td = db.CreateTableDef("ErrLog");
    td->Fields().Append(td->CreateField("Id", dao::dbLong));
    td->Fields().Append(td->CreateField("Msg", dao::dbText, 50));
    db.TableDefs().Append(td);
}

// Opens the file read-only directly through SQLite, apart from the object model, and returns the
// row count, or -1 when the query yields no row.
long countRows(const std::string& path, const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT COUNT(*) FROM ") + table).c_str(), -1, &st, nullptr);
    long n = -1;
    if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

TEST_F(CErrTest, RecordsetDestinationGetsNoReportAndClearLogEmptiesIt) {
    // The engine is reset before the test and again before counting, and the count goes through
    // SQLite itself, so it sees what reached the file.
    dao::DBEngine().Reset();
    const std::string path = dir.file("log.db");
    {
        auto db = dao::DBEngine().CreateDatabase(path, dao::dbLangGeneral);
        makeLogTable(*db);
        for (const char* row : {"1, 'one'", "2, 'two'", "3, 'three'"})
            db->Execute(std::string("INSERT INTO ErrLog VALUES (") + row + ")");
        handler.SetDisplayError(false);
        // The first error goes to the file set in SetUp, so its text can be compared after the
        // switch.
        handler.HandleError(1, "first"); // into the file
        const std::string first = handler.ErrorText();

        auto rs = db->OpenRecordset("ErrLog", dao::dbOpenDynaset);
        // A recordset destination clears the path. Errors are still captured but no new report is
        // built, and ClearLog deletes the recordset's rows.
        handler.SetDestination(rs);
        EXPECT_TRUE(handler.DestinationIsRecordset());
        EXPECT_EQ(handler.DestinationPath(), "");
        handler.HandleError(2, "second");
        EXPECT_EQ(handler.ErrorText(), first); // nothing written for a recordset
        EXPECT_EQ(handler.ErrNumber(), 2);
        EXPECT_TRUE(handler.ClearLog());
        rs->Close();
        db->Close();
    }
    dao::DBEngine().Reset();
    // All three inserted rows are gone.
    EXPECT_EQ(countRows(path, "ErrLog"), 0);
}

TEST_F(CErrTest, ClearLogOfAnEmptyRecordsetIsFine) {
    dao::DBEngine().Reset();
    auto db = dao::DBEngine().CreateDatabase(dir.file("empty.db"), dao::dbLangGeneral);
    makeLogTable(*db);
    handler.SetDestination(db->OpenRecordset("ErrLog", dao::dbOpenDynaset));
    // ClearLog on a recordset with no rows still returns true.
    EXPECT_TRUE(handler.ClearLog());
    db->Close();
    dao::DBEngine().Reset();
}

// ---- ProcGuard and the globals ----------------------------------------------

TEST(ProcGuard, PushesAtEntryAndPopsAtEveryExit) {
    auto h = std::make_shared<CErr_ZUR>();
    auto inner = [&](bool early) {
        // Building the guard pushes the name and destroying it pops it, whichever return is taken.
        ProcGuard g(h, "Inner");
        EXPECT_EQ(h->TopOfStack(), "Inner");
        if (early) return 1;
        return 2;
    };
    {
        ProcGuard g(h, "Outer");
        EXPECT_EQ(h->StackPointer(), 1);
        inner(true);
        inner(false);
        // After two calls, one of them leaving early, the pointer is back at 1 with Outer on top.
        EXPECT_EQ(h->StackPointer(), 1);
        EXPECT_EQ(h->TopOfStack(), "Outer");
    }
    EXPECT_EQ(h->StackPointer(), 0);
}

TEST(ProcGuard, PopsTheHandlerItPushedEvenWhenTheGlobalIsReplaced) {
    gEngineErr = std::make_shared<CErr_ZUR>();
    auto first = gEngineErr;
    {
        // The guard keeps the handler the global points at now, so replacing the global later does
        // not change which handler it pops.
        ProcGuard g(gEngineErr, "Varnello:RunScenario");
        gEngineErr = std::make_shared<CErr_ZUR>(); // a new engine was created meanwhile
        EXPECT_EQ(first->StackPointer(), 1);
    }
    // The first handler was popped; the new one was never pushed.
    EXPECT_EQ(first->StackPointer(), 0);
    EXPECT_EQ(gEngineErr->StackPointer(), 0);
    // Cleared so the global does not carry into other tests.
    gEngineErr.reset();
}

TEST(ProcGuard, NullHandlerDoesNothing) {
    std::shared_ptr<CErr_ZUR> none;
    // A guard on a null pointer pushes nothing, gives back a null Handler and handles nothing.
    ProcGuard g(none, "Nothing");
    EXPECT_EQ(g.Handler(), nullptr);
    EXPECT_NO_THROW(g.HandleError());
}

TEST(ProcGuard, HandleErrorInsideACatchBlockReportsTheFailingProcedure) {
    vtest::HookRecorder rec;
    SetErrorReportEnvironmentProvider(smallEnvironment);
    vtest::TempDir dir;
    CErr_ZUR h;
    h.SetDisplayError(false);
    h.SetDestination(dir.file("error.log"));
    auto run = [&]() -> std::string {
        ProcGuard g(h, "CDescribe:Quorb_Describe");
        try {
            // A std::out_of_range is reported as error 9, "Subscript out of range".
            throw std::out_of_range("index");
        } catch (...) {
            // HandleError runs while the guard is alive, so the guard's procedure is on top and is
            // reported. The pointer only returns to 0 when run() returns.
            g.HandleError();
        }
        return {};
    };
    run();
    // Removed right after use so the provider does not stay installed for other tests.
    SetErrorReportEnvironmentProvider({});
    EXPECT_EQ(h.ErrNumber(), 9);
    EXPECT_EQ(h.ErrDescription(), "Subscript out of range");
    EXPECT_EQ(h.ErrProcedure(), "CDescribe:Quorb_Describe");
    EXPECT_EQ(h.StackPointer(), 0);
}

} // namespace
