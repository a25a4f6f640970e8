// What the layer writes when SQLite's memory or the file fails at each call
// in turn: the write fails, or it stores what it was given, never another
// value or half of it, and leaves no transaction open.
#include "DaoTestTables.h"
#include "db/Dao.h"
#include "support/InjectedFailure.h"
#include "support/OtherProgram.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace dao;

namespace {

class InjectedFailureTest : public daotest::FreshEngine {};

// Makes `attempt(n)` for n = 1, 2, ... (each arms the failure of its nth
// call when it is ready) until the failure armed last did not happen: the
// number of attempts that met their failure.
template <typename Attempt>
long EachFailure(vtest::InjectedFailure& inject, Attempt attempt) {
    long hits = 0;
    for (long n = 1; n < 100000; ++n) {
        attempt(n);
        inject.Disarm();
        if (!inject.Hit()) break;
        ++hits;
    }
    return hits;
}

// With each of SQLite's allocations failed in turn, `list` of the file at
// `path` fails or gives `whole`, never a part of it. The number of attempts
// that met their failure.
template <typename List>
long EachFailureListsWhole(vtest::InjectedFailure& inject, const std::string& path, List list,
                           const std::vector<std::string>& whole) {
    return EachFailure(inject, [&](long n) {
        auto db = DBEngine().OpenDatabase(path);
        std::vector<std::string> seen;
        inject.Arm(vtest::InjectedFailure::Memory, n);
        const bool failed = daotest::ErrorOf([&] { seen = list(*db); }).has_value();
        inject.Disarm();
        if (!failed) {
            EXPECT_EQ(seen, whole) << "allocation " << n;
        }
        db->Close();
        DBEngine().Reset();
    });
}

// With each of SQLite's allocations failed in turn, `act` on a dynaset of
// table T of the file at `path`, readied by `ready`: every attempt fails,
// the last one, which meets no failure, too (the act is one the file
// refuses). The number of attempts that met their failure.
template <typename Ready, typename Act>
long EachFailureFails(vtest::InjectedFailure& inject, const std::string& path, Ready ready, Act act) {
    return EachFailure(inject, [&](long n) {
        auto db = DBEngine().OpenDatabase(path);
        auto rs = db->OpenRecordset("T", dbOpenDynaset);
        ready(*rs);
        inject.Arm(vtest::InjectedFailure::Memory, n);
        const bool failed = daotest::ErrorOf([&] { act(*rs); }).has_value();
        inject.Disarm();
        EXPECT_TRUE(failed) << "allocation " << n;
        rs->Close();
        db->Close();
        DBEngine().Reset();
    });
}

TEST_F(InjectedFailureTest, ATextWrittenWhileSQLiteHasNoMemoryForItsCopyIsNeverStoredAsNull) {
    const std::string path = tmp.file("t.db");
    {
        auto db = DBEngine().CreateDatabase(path, dbLangGeneral);
        daotest::MakeTable(*db, "T", {{"Name", dbText, 20}});
        db->Close();
    }
    DBEngine().Reset();
    vtest::InjectedFailure inject;
    const long hits = EachFailure(inject, [&](long n) {
        auto db = DBEngine().OpenDatabase(path);
        db->Execute("DELETE FROM T");
        bool failed = false;
        inject.Arm(vtest::InjectedFailure::Memory, n);
        try {
            auto rs = db->OpenRecordset("T", dbOpenDynaset);
            rs->AddNew();
            rs->Fields("Name")->SetValue(Variant("alpha"));
            rs->Update();
            rs->Close();
        } catch (const DaoError&) {
            failed = true;
        }
        inject.Disarm();
        // The row as written, or no row; a Null reads as the text "<Null>".
        std::vector<std::string> names;
        auto rs = db->OpenRecordset("SELECT Name FROM T", dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const Variant v = rs->Fields(0)->Value();
            names.push_back(v.IsNull() ? "<Null>" : v.ToString());
        }
        rs->Close();
        db->Close();
        DBEngine().Reset();
        EXPECT_EQ(names, failed ? std::vector<std::string>{} : std::vector<std::string>{"alpha"}) << "allocation " << n;
    });
    EXPECT_GT(hits, 0);
}

TEST_F(InjectedFailureTest, ATransactionThatCouldNotBeginForWantOfMemoryLeavesTheWorkspaceOutsideAnyTransaction) {
    for (const char* name : {"a.db", "b.db"}) {
        auto db = DBEngine().CreateDatabase(tmp.file(name), dbLangGeneral);
        daotest::MakeTable(*db, "T", {{"X", dbDouble}});
        db->Close();
    }
    DBEngine().Reset();
    vtest::InjectedFailure inject;
    const long hits = EachFailure(inject, [&](long n) {
        auto ws = DBEngine().Workspaces(0);
        auto a = ws->OpenDatabase(tmp.file("a.db")), b = ws->OpenDatabase(tmp.file("b.db"));
        bool began = true;
        inject.Arm(vtest::InjectedFailure::Memory, n);
        try {
            ws->BeginTrans();
        } catch (const DaoError&) {
            began = false;
        }
        inject.Disarm();
        if (began) ws->Rollback();
        // Left at level 1, every database opened later would begin inside
        // a transaction that nothing ends.
        EXPECT_EQ(ws->TransactionLevel(), 0) << "allocation " << n;
        for (const auto& db : {a, b}) {
            EXPECT_EQ(db->conn()->TransactionDepth(), 0) << "allocation " << n;
            EXPECT_TRUE(sqlite3_get_autocommit(db->conn()->handle())) << "allocation " << n;
        }
        a->Close();
        b->Close();
        DBEngine().Reset();
    });
    EXPECT_GT(hits, 0);
}

TEST_F(InjectedFailureTest, RowsAddedAfterALookAtTheirTableFailedForWantOfMemoryAreNotCommittedOutsideTheirTransaction) {
    const std::string path = tmp.file("t.db"), before = tmp.file("before.db");
    {
        auto db = DBEngine().CreateDatabase(before, dbLangGeneral);
        daotest::MakeTable(*db, "T", {{"Name", dbText, 20}, {"X", dbDouble}});
        daotest::ExecuteEach(*db, {"INSERT INTO T (Name, X) VALUES ('a', 1)", "INSERT INTO T (Name, X) VALUES ('b', 2)"});
        db->Close();
    }
    DBEngine().Reset();
    vtest::InjectedFailure inject;
    const long hits = EachFailure(inject, [&](long n) {
        std::filesystem::copy_file(before, path, std::filesystem::copy_options::overwrite_existing);
        auto ws = DBEngine().Workspaces(0);
        auto db = ws->OpenDatabase(path);
        bool committed = false;
        try {
            TransactionGuard tx(*ws, *db);
            inject.Arm(vtest::InjectedFailure::Memory, n);
            auto rs = db->OpenRecordset("T", dbOpenDynaset);
            for (int i = 0; i < 4; ++i) {
                rs->AddNew();
                rs->Fields("Name")->SetValue(Variant("new"));
                rs->Fields("X")->SetValue(Variant(double(i)));
                rs->Update();
            }
            rs->Close();
            inject.Disarm();
            tx.Commit();
            committed = true;
        } catch (const DaoError&) {
        }
        inject.Disarm();
        // All four rows of the transaction, or none of them.
        const auto count = daotest::ColumnOf<long>(*db, "SELECT Count(*) FROM T");
        EXPECT_EQ(count, std::vector<long>{committed ? 6 : 2}) << "allocation " << n;
        db->Close();
        DBEngine().Reset();
    });
    EXPECT_GT(hits, 0);
}

TEST_F(InjectedFailureTest, CodesOfAnUntypedColumnAreNotTakenForNumbersAfterALookAtTheirTableHadNoMemoryForItsName) {
    // Another program's table whose column declares no type and holds codes:
    // a Text field, as the look at the file finds. A look that could not
    // bind the table's name found no such table and described the column as
    // a number field for as long as the connection kept the description.
    const std::string path = tmp.file("t.db");
    vtest::OtherProgram(path).Exec("CREATE TABLE T (Code, X REAL); INSERT INTO T VALUES ('a', 1), (2, 2), ('B', 3)");
    DBEngine().Reset();
    vtest::InjectedFailure inject;
    const long hits = EachFailure(inject, [&](long n) {
        auto db = DBEngine().OpenDatabase(path);
        inject.Arm(vtest::InjectedFailure::Memory, n);
        try {
            db->OpenRecordset("T", dbOpenDynaset)->Close();
        } catch (const DaoError&) {
        }
        inject.Disarm();
        // The open failed or it succeeded: either way the field is the codes' Text.
        auto rs = db->OpenRecordset("T", dbOpenDynaset);
        EXPECT_EQ(rs->Fields("Code")->Type(), dbText) << "allocation " << n;
        rs->Close();
        db->Close();
        DBEngine().Reset();
    });
    EXPECT_GT(hits, 0);
}

TEST_F(InjectedFailureTest, ATableIsNotMadeUnderASavedQuerysNameWhenTheLookForThatNameHadNoMemory) {
    // A table under a query's name hides the query from every lookup by
    // that name; a look for the name that could not bind it found none.
    const std::string path = tmp.file("t.db"), before = tmp.file("before.db");
    {
        auto db = DBEngine().CreateDatabase(before, dbLangGeneral);
        daotest::MakeTable(*db, "T", {{"X", dbDouble}});
        db->CreateQueryDef("Purge", "DELETE FROM T WHERE X > 5");
        db->Close();
    }
    DBEngine().Reset();
    vtest::InjectedFailure inject;
    const long hits = EachFailure(inject, [&](long n) {
        std::filesystem::copy_file(before, path, std::filesystem::copy_options::overwrite_existing);
        auto db = DBEngine().OpenDatabase(path);
        auto td = daotest::NewTableDef(*db, "Purge", {{"Y", dbDouble}});
        inject.Arm(vtest::InjectedFailure::Memory, n);
        const bool appended = !daotest::ErrorOf([&] { db->TableDefs().Append(td); });
        inject.Disarm();
        EXPECT_FALSE(appended) << "allocation " << n;
        db->Close();
        DBEngine().Reset();
        // The file holds no table of that name.
        EXPECT_EQ(vtest::OtherProgram(path).Text("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Purge'"), "0")
            << "allocation " << n;
    });
    EXPECT_GT(hits, 0);
}

TEST_F(InjectedFailureTest, AMakeTableQueryWhoseLookAtItsSourceFailsMakesNoTableOfOtherTypes) {
    const std::string path = tmp.file("t.db"), before = tmp.file("before.db");
    {
        auto db = DBEngine().CreateDatabase(before, dbLangGeneral);
        daotest::MakeTable(*db, "T", {{"G", dbText, 10}, {"X", dbDouble}});
        daotest::ExecuteEach(*db, {"INSERT INTO T (G, X) VALUES ('a', 1)", "INSERT INTO T (G, X) VALUES ('b', 2)"});
        db->Close();
    }
    DBEngine().Reset();
    vtest::InjectedFailure inject;
    for (auto kind : {vtest::InjectedFailure::Read, vtest::InjectedFailure::FileSize}) {
        const long hits = EachFailure(inject, [&](long n) {
            std::filesystem::copy_file(before, path, std::filesystem::copy_options::overwrite_existing);
            auto db = DBEngine().OpenDatabase(path);
            bool made = true;
            inject.Arm(kind, n);
            try {
                db->Execute("SELECT G, X INTO Made FROM T");
            } catch (const DaoError&) {
                made = false;
            }
            inject.Disarm();
            db->Close();
            DBEngine().Reset();
            // Made as T's fields are, Text(10) and Double, or not made.
            db = DBEngine().OpenDatabase(path);
            auto td = db->TableDefs().Find("Made");
            EXPECT_EQ(static_cast<bool>(td), made) << "call " << n;
            if (td && made) {
                EXPECT_EQ(td->Fields().Item("G")->Type(), dbText) << "call " << n;
                EXPECT_EQ(td->Fields().Item("G")->Size(), 10) << "call " << n;
            }
            db->Close();
            DBEngine().Reset();
        });
        EXPECT_GT(hits, 0);
    }
}

TEST_F(InjectedFailureTest, ATablesIndexesAndPropertiesAreNeverListedInPartAfterALookThatHadNoMemory) {
    // A look at the catalogue that failed between two rows ended as if the
    // rows had all been read: the table listed some of its indexes or
    // properties, and a caller took the rest for absent.
    const std::string path = tmp.file("t.db");
    {
        auto db = DBEngine().CreateDatabase(path, dbLangGeneral);
        daotest::MakeTable(*db, "T", {{"A", dbLong}, {"B", dbLong}, {"C", dbLong}});
        auto td = db->TableDefs()("T");
        for (const char* field : {"A", "B", "C"}) {
            auto ix = td->CreateIndex(std::string("I") + field);
            ix->Fields().Append(ix->CreateField(field));
            td->Indexes().Append(ix);
        }
        td->Properties().Append(td->CreateProperty("Description", dbText, Variant("the table")));
        td->Properties().Append(td->CreateProperty("Owner", dbText, Variant("survey")));
        db->Close();
    }
    DBEngine().Reset();
    // The indexes, then the properties.
    auto list = [](Database& db) {
        std::vector<std::string> out;
        auto td = db.TableDefs()("T");
        for (int i = 0; i < td->Indexes().Count(); ++i) out.push_back("index " + td->Indexes()(i)->Name());
        for (int i = 0; i < td->Properties().Count(); ++i) out.push_back(td->Properties()(i)->Name());
        return out;
    };
    std::vector<std::string> whole;
    {
        auto db = DBEngine().OpenDatabase(path);
        whole = list(*db);
        db->Close();
        DBEngine().Reset();
    }
    ASSERT_GE(whole.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(whole.begin(), whole.begin() + 3),
              (std::vector<std::string>{"index IA", "index IB", "index IC"}));
    EXPECT_NE(std::find(whole.begin(), whole.end(), "Owner"), whole.end());
    vtest::InjectedFailure inject;
    EXPECT_GT(EachFailureListsWhole(inject, path, list, whole), 0);
}

TEST_F(InjectedFailureTest, TheSavedQueriesAndViewsAreNeverListedInPartAfterALookThatHadNoMemory) {
    // A look at the saved queries or at the views that failed between two
    // rows ended as if all had been read: the file listed some of them, and
    // a saved query missed among its own was listed as a view.
    const std::string path = tmp.file("t.db");
    {
        auto db = DBEngine().CreateDatabase(path, dbLangGeneral);
        daotest::MakeTable(*db, "T", {{"X", dbDouble}});
        for (const char* name : {"qA", "qB", "qC"}) db->CreateQueryDef(name, "SELECT X FROM T");
        db->Close();
        vtest::OtherProgram(path).Exec("CREATE VIEW vD AS SELECT X FROM T; CREATE VIEW vE AS SELECT X FROM T");
    }
    DBEngine().Reset();
    // The saved queries, then the views, each in the order of their letters.
    auto list = [](Database& db) {
        std::vector<std::string> queries, views;
        for (const auto& q : db.QueryDefs())
            if (q->SQL().rfind("SELECT * FROM", 0) == 0)
                views.push_back("view " + q->Name());
            else
                queries.push_back(q->Name());
        queries.insert(queries.end(), views.begin(), views.end());
        return queries;
    };
    vtest::InjectedFailure inject;
    EXPECT_GT(EachFailureListsWhole(inject, path, list, {"qA", "qB", "qC", "view vD", "view vE"}), 0);
}

TEST_F(InjectedFailureTest, ADeleteThatARuleOfTheTableRefusesIsNeverReportedDoneAfterALookThatHadNoMemory) {
    // Another program's table keeps its records by a trigger: a delete
    // changes nothing, and the look whether the record is still there tells
    // a record kept from one deleted already. A look that failed was taken
    // for a record gone, and the delete reported success.
    const std::string path = tmp.file("t.db");
    vtest::OtherProgram(path).Exec("CREATE TABLE T (X INTEGER); INSERT INTO T VALUES (1), (2);"
                                   "CREATE TRIGGER Keep BEFORE DELETE ON T BEGIN SELECT RAISE(IGNORE); END");
    DBEngine().Reset();
    vtest::InjectedFailure inject;
    const long hits = EachFailureFails(inject, path, [](Recordset&) {}, [](Recordset& rs) { rs.Delete(); });
    EXPECT_GT(hits, 0);
    EXPECT_EQ(vtest::OtherProgram(path).Text("SELECT count(*) FROM T"), "2");
}

TEST_F(InjectedFailureTest, ANewRecordNeverLeavesARequiredFieldNullAfterALookAtItsTableHadNoMemory) {
    // A field added to a table that has records, and marked required: the
    // file has no NOT NULL on its column (its records hold Null there), so
    // the layer refuses a new record that leaves it Null. The look at what
    // the file gives an omitted column, failed, took every column for one
    // the file fills, and the record was added with the field Null.
    const std::string path = tmp.file("t.db");
    {
        auto db = DBEngine().CreateDatabase(path, dbLangGeneral);
        daotest::MakeTable(*db, "T", {{"A", dbLong}});
        auto td = db->TableDefs()("T");
        auto f = td->CreateField("R", dbLong);
        f->SetRequired(true);
        td->Fields().Append(f);
        db->Close();
    }
    DBEngine().Reset();
    vtest::InjectedFailure inject;
    const long hits = EachFailureFails(
        inject, path,
        [](Recordset& rs) {
            rs.AddNew();
            rs.Fields("A")->SetValue(Variant(1L));
        },
        [](Recordset& rs) { rs.Update(); });
    EXPECT_GT(hits, 0);
    EXPECT_EQ(vtest::OtherProgram(path).Text("SELECT count(*) FROM T"), "0");
}

TEST_F(InjectedFailureTest, ARightPasswordIsNeverRefusedAfterALookForItsAccountHadNoMemory) {
    // The account's name bound as Null for want of memory found no account:
    // the right password was refused as a wrong one, with no error.
    const std::string path = tmp.file("system.mdw");
    Workgroup::Create(path);
    Workgroup::SetUser(path, "Ann", "secret");
    vtest::InjectedFailure inject;
    const long hits = EachFailure(inject, [&](long n) {
        bool accepted = false;
        inject.Arm(vtest::InjectedFailure::Memory, n);
        const bool failed = daotest::ErrorOf([&] { accepted = Workgroup::Verify(path, "Ann", "secret"); }).has_value();
        inject.Disarm();
        EXPECT_TRUE(failed || accepted) << "allocation " << n;
    });
    EXPECT_GT(hits, 0);
}

TEST_F(InjectedFailureTest, AValueAStatementStoresIsNeverLeftUnconvertedForItsFieldAfterALookAtTheTableHadNoMemory) {
    // INSERT INTO and UPDATE convert what they store into a field this layer
    // made as the field holds it: a date as its day number (2 January 2020
    // is day 43832, counting 30 December 1899 as day 0). The look at which
    // fields the layer made, whose table's name could not be bound, found
    // none, and the text was stored as it was written.
    const std::string path = tmp.file("t.db");
    {
        auto db = DBEngine().CreateDatabase(path, dbLangGeneral);
        daotest::MakeTable(*db, "T", {{"K", dbLong}, {"D", dbDate}});
        daotest::ExecuteEach(*db, {"INSERT INTO T (K) VALUES (1)"});
        db->Close();
    }
    DBEngine().Reset();
    vtest::InjectedFailure inject;
    const long hits = EachFailure(inject, [&](long n) {
        auto db = DBEngine().OpenDatabase(path);
        db->Execute("UPDATE T SET D = Null");
        for (const char* sql : {"INSERT INTO T (K, D) VALUES (2, '2020-01-02')", "UPDATE T SET D = '2020-01-02' WHERE K = 1"}) {
            inject.Arm(vtest::InjectedFailure::Memory, n);
            const bool failed = daotest::ErrorOf([&] { db->Execute(sql); }).has_value();
            inject.Disarm();
            if (failed) continue;
            // The one date stored is the number 43832 (SQLite may keep it as a whole number).
            EXPECT_EQ(vtest::OtherProgram(path).Text("SELECT group_concat(typeof(D) IN ('integer', 'real') AND D = 43832, ' ') "
                                                     "FROM T WHERE D IS NOT NULL"),
                      "1")
                << sql << ", allocation " << n;
            db->Execute("DELETE FROM T WHERE K = 2");
            db->Execute("UPDATE T SET D = Null");
        }
        db->Close();
        DBEngine().Reset();
    });
    EXPECT_GT(hits, 0);
}

TEST_F(InjectedFailureTest, AReadOfASavedQueryThatTakesLastSortsOnOneThreadAfterALookAtItsProgramHadNoMemory) {
    // Last takes a group's records in the order they come; sorted on
    // SQLite's helper threads they come in an order timing decides (over two
    // million records, a record some 50,000 before the group's end: the
    // test of First and Last of a large grouped query). A statement that
    // reads a saved query calling Last is found by a look at its program,
    // and sorts on one thread; a look that failed was taken for one that
    // calls neither. The records that show it take too long to make here:
    // the connection's sorter threads after the open are asked instead.
    const std::string path = tmp.file("t.db");
    {
        auto db = DBEngine().CreateDatabase(path, dbLangGeneral);
        daotest::MakeTable(*db, "T", {{"G", dbLong}, {"X", dbLong}});
        db->CreateQueryDef("qLast", "SELECT G, Last(X) AS L FROM T GROUP BY G");
        db->Close();
    }
    DBEngine().Reset();
    vtest::InjectedFailure inject;
    const long hits = EachFailure(inject, [&](long n) {
        auto db = DBEngine().OpenDatabase(path);
        inject.Arm(vtest::InjectedFailure::Memory, n);
        const bool failed = daotest::ErrorOf([&] { db->OpenRecordset("SELECT G, L FROM qLast", dbOpenSnapshot)->Close(); }).has_value();
        inject.Disarm();
        if (!failed) {
            EXPECT_EQ(sqlite3_limit(db->conn()->handle(), SQLITE_LIMIT_WORKER_THREADS, -1), 0) << "allocation " << n;
        }
        db->Close();
        DBEngine().Reset();
    });
    EXPECT_GT(hits, 0);
}

TEST_F(InjectedFailureTest, AYesNoFieldOfAnotherFileIsNeverSummedAsItsStoredOnesAfterALookAtItHadNoMemory) {
    // A Yes/No field's Yes is -1, whatever another program stored for it (1):
    // two Yes and one No sum to -2. A look at the declared types of a table
    // read through IN that failed (no memory to open its file, to bind the
    // table's name or to step) was taken for a table of no Yes/No field, and
    // the sum was 2.
    const std::string path = tmp.file("t.db"), other = tmp.file("other.db");
    daotest::MakeTable(*DBEngine().CreateDatabase(path, dbLangGeneral), "Ours", {{"X", dbDouble}});
    vtest::OtherProgram(other).Exec("CREATE TABLE T (Flag BOOLEAN); INSERT INTO T VALUES (1), (1), (0)");
    DBEngine().Reset();
    const std::string sql = "SELECT Sum(Flag) AS S FROM T IN '" + other + "'";
    vtest::InjectedFailure inject;
    const long hits = EachFailure(inject, [&](long n) {
        auto db = DBEngine().OpenDatabase(path);
        std::optional<long> sum;
        inject.Arm(vtest::InjectedFailure::Memory, n);
        try {
            auto rs = db->OpenRecordset(sql, dbOpenSnapshot);
            sum = rs->Fields("S")->Value().ToLong();
            rs->Close();
        } catch (const DaoError&) {
        }
        inject.Disarm();
        if (sum) {
            EXPECT_EQ(*sum, -2) << "allocation " << n;
        }
        db->Close();
        DBEngine().Reset();
    });
    EXPECT_GT(hits, 0);
}

} // namespace
