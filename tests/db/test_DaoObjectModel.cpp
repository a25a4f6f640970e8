// The data-access layer against real database files in a temporary folder.
#include "DaoTestTables.h"
#include "db/Dao.h"
#include "support/OtherProgram.h"
#include "support/ReadOnlyPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

using namespace dao;

namespace {

class DaoTest : public daotest::FreshEngine {
protected:
    DatabasePtr newDb(const std::string& name = "test.db") { return DBEngine().CreateDatabase(tmp.file(name), dbLangGeneral); }

    // A new database with a table of one column of each common type.
    DatabasePtr typesDb() {
        auto db = newDb();
        auto td = daotest::NewTableDef(*db, "Types",
                                       {{"ID", dbLong}, {"B", dbBoolean}, {"I", dbInteger}, {"L", dbLong}, {"D", dbDouble},
                                        {"S", dbSingle}, {"C", dbCurrency}, {"Dt", dbDate}, {"T", dbText, 5}, {"M", dbMemo}});
        td->Fields()("ID")->SetAttributes(dbAutoIncrField);
        td->Fields()("T")->SetAllowZeroLength(false);
        daotest::AddIndex(*td, "PrimaryKey", {"ID"}, true);
        db->TableDefs().Append(td);
        return db;
    }

    static void makeIntTable(Database& db, const std::string& name, int type = dbLong) {
        daotest::MakeTable(db, name, {{"V", type}});
    }

    // Table `name` (V Long), made if it is not there, holding 1 to n and nothing else.
    static void numbers(Database& db, const std::string& name, int n) {
        if (!db.TableDefs().Find(name)) makeIntTable(db, name);
        db.Execute("DELETE FROM " + name);
        for (int i = 1; i <= n; ++i) db.Execute("INSERT INTO " + name + " (V) VALUES (" + std::to_string(i) + ")");
    }

    static long expectError(const std::function<void()>& f) { return daotest::ErrorNumberOf(f); }
};

TEST_F(DaoTest, TableDefinitionReadsBackWithTypesSizesOrderAndProperties) {
    auto db = newDb();
    auto td = db->CreateTableDef("usysThing");
    struct Col { const char* name; int type; long size; int ordinal; };
    const Col cols[] = {{"Scenario_ID", dbLong, 0, 0}, {"Flag", dbBoolean, 0, 1}, {"Small", dbInteger, 0, 2},
                        {"Name", dbText, 64, 3}, {"Value", dbDouble, 0, 5}, {"When", dbDate, 0, 6}};
    for (const auto& c : cols) {
        auto f = td->CreateField(c.name, c.type);
        f->SetOrdinalPosition(c.ordinal);
        if (c.size) f->SetSize(c.size);
        td->Fields().Append(f);
    }
    td->Fields()("Scenario_ID")->SetAttributes(dbAutoIncrField);
    td->Fields()("Flag")->SetDefaultValue("True");
    td->Fields()("Name")->SetDefaultValue("N-1");
    td->Fields()("Value")->SetValidationRule("Is Null Or >0");
    td->Fields()("Value")->SetValidationText("Interval Width must be greater than zero");
    daotest::AddIndex(*td, "PrimaryKey", {"Scenario_ID"}, true);
    daotest::AddIndex(*td, "IX_Name", {"Name", "Small"});
    db->TableDefs().Append(td);

    auto back = db->TableDefs()("USYSTHING"); // names match without regard to case
    back->Fields()("name")->Properties().Append(back->Fields()("name")->CreateProperty("Description", dbText, "Field Name"));
    db->Close();

    auto db2 = DBEngine().OpenDatabase(tmp.file("test.db"));
    auto t = db2->TableDefs()("usysThing");
    ASSERT_EQ(t->Fields().Count(), 6);
    const long sizes[] = {4, 1, 2, 64, 8, 8};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t->Fields()(i)->Name(), cols[i].name);
        EXPECT_EQ(t->Fields()(i)->Type(), cols[i].type);
        EXPECT_EQ(t->Fields()(i)->Size(), sizes[i]) << cols[i].name;
        EXPECT_EQ(t->Fields()(i)->OrdinalPosition(), cols[i].ordinal); // the gap at 4 stays
        EXPECT_EQ(t->Fields()(i)->CollatingOrder(), 1033);
    }
    EXPECT_TRUE(t->Fields()("Scenario_ID")->Attributes() & dbAutoIncrField);
    EXPECT_EQ(t->Fields()("Flag")->DefaultValue(), "True");
    EXPECT_EQ(t->Fields()("Value")->ValidationRule(), "Is Null Or >0");
    EXPECT_EQ(t->Fields()("Name")->Properties()("Description")->Value().ToString(), "Field Name");
    EXPECT_EQ(expectError([&] { t->Fields()("Flag")->Properties()("Description"); }), 3270);
    ASSERT_EQ(t->Indexes().Count(), 2);
    EXPECT_EQ(t->Indexes()(0)->Name(), "PrimaryKey");
    EXPECT_TRUE(t->Indexes()(0)->Primary());
    EXPECT_EQ(t->Indexes()(1)->Fields().Count(), 2);
    EXPECT_EQ(t->Indexes()(1)->Fields()(1)->Name(), "Small");
    EXPECT_FALSE(t->Indexes()(1)->Unique());

    // Defaults and validation apply to new rows.
    auto rs = db2->OpenRecordset("usysThing");
    rs->AddNew();
    EXPECT_EQ(rs->Fields("Flag")->Value().RawInt(), -1);
    EXPECT_EQ(rs->Fields("Name")->Value().ToString(), "N-1");
    rs->Update();
    rs->AddNew();
    rs->Fields("Value")->SetValue(-1.0);
    EXPECT_EQ(expectError([&] { rs->Update(); }), err::FieldValidation);
}

// A Date field's default written as a date literal was taken for no value:
// new rows, of a recordset and of an INSERT that leaves the field out, got
// Null. 2024-01-15 is day 45306 (Python's datetime: 45306 days after
// 1899-12-30), read back by another program's connection.
TEST_F(DaoTest, ADateFieldsDefaultWrittenAsADateLiteralIsThatDayForANewRowNotNull) {
    auto db = newDb();
    auto td = daotest::NewTableDef(*db, "D", {{"ID", dbLong}, {"When", dbDate}});
    td->Fields()("When")->SetDefaultValue("#1/15/2024#");
    db->TableDefs().Append(td);
    auto rs = db->OpenRecordset("D", dbOpenDynaset);
    rs->AddNew();
    rs->Fields("ID")->SetValue(Variant(1));
    rs->Update();
    rs->Close();
    db->Execute("INSERT INTO D (ID) VALUES (2)");
    vtest::OtherProgram other(tmp.file("test.db"));
    EXPECT_EQ(other.Text("SELECT group_concat(\"When\", ',') FROM (SELECT \"When\" FROM D ORDER BY ID)"), "45306,45306");
}

// A value a field's rule refuses fails with that field's validation text.
// Fields of one name in several tables: the first text found was taken, so
// Beta's refusal said Alpha's text, and Gamma's field, which has none, said
// Alpha's too instead of naming its rule.
TEST_F(DaoTest, AFieldsRuleRefusalSaysItsOwnTablesValidationTextNotAnotherTablesOfTheSameFieldName) {
    auto db = newDb();
    for (const char* table : {"Alpha", "Beta", "Gamma"}) {
        auto td = db->CreateTableDef(table);
        auto f = td->CreateField("Width", dbDouble);
        f->SetValidationRule(">0");
        if (std::string(table) != "Gamma") f->SetValidationText(std::string(table) + "'s width must be positive");
        td->Fields().Append(f);
        db->TableDefs().Append(td);
    }
    db->Execute("INSERT INTO Alpha (Width) VALUES (1)");
    const struct { const char* table; const char* text; } cases[] = {
        {"Alpha", "Alpha's width must be positive"},
        {"Beta", "Beta's width must be positive"},
        {"Gamma", "One or more values are prohibited by the validation rule set for 'Width'."},
    };
    for (const auto& c : cases) {
        auto rs = db->OpenRecordset(c.table);
        rs->AddNew();
        rs->Fields("Width")->SetValue(-1.0);
        const auto e = daotest::ErrorOf([&] { rs->Update(); });
        ASSERT_TRUE(e.has_value()) << c.table;
        EXPECT_EQ(e->Number(), err::FieldValidation) << c.table;
        EXPECT_EQ(e->Description(), c.text) << c.table;
        rs->CancelUpdate();
    }
    const auto e = daotest::ErrorOf([&] { db->Execute("UPDATE Alpha SET Width = -1", dbFailOnError); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Description(), "Alpha's width must be positive");
}

TEST_F(DaoTest, APropertyOfAStoredTableOrFieldDeletedStaysDeletedAndOneTheFileRefusesKeepsItsValue) {
    daotest::MakeTable(*newDb("p.db"), "T", {{"S", dbText, 10}});
    auto open = [&] { return DBEngine().OpenDatabase(tmp.file("p.db")); };
    // Where the property lives: the table itself, or one of its fields.
    const struct { std::function<Properties&(TableDef&)> of; const char* why; } owners[] = {
        {[](TableDef& t) -> Properties& { return t.Properties(); }, "the table's"},
        {[](TableDef& t) -> Properties& { return t.Fields()("S")->Properties(); }, "a field's"},
    };
    for (const auto& o : owners) {
        {
            auto db = open();
            auto t = db->TableDefs()("T");
            o.of(*t).Append(t->CreateProperty("Description", dbText, Variant("kept")));
            db->Close();
        }
        {
            // Opened read-only, the file refuses a new value: the property keeps the one it has.
            auto db = DBEngine().OpenDatabase(tmp.file("p.db"), false, true);
            auto property = o.of(*db->TableDefs()("T"))("Description");
            EXPECT_EQ(expectError([&] { property->SetValue(Variant("changed")); }), err::ReadOnly) << o.why;
            EXPECT_EQ(property->Value().ToString(), "kept") << o.why;
            db->Close();
        }
        {
            auto db = open();
            auto t = db->TableDefs()("T");
            EXPECT_EQ(o.of(*t)("Description")->Value().ToString(), "kept") << o.why;
            o.of(*t).Delete("Description");
            db->Close();
        }
        auto db = open();
        EXPECT_EQ(expectError([&] { o.of(*db->TableDefs()("T"))("Description"); }), 3270) << o.why;
        db->Close();
    }
}

TEST_F(DaoTest, CatalogueTablesAreNamedMSysAndSQLitesOwnAreNeverListed) {
    auto db = typesDb();
    std::vector<std::string> names;
    for (const auto& td : db->TableDefs()) names.push_back(td->Name());
    for (const auto& n : names) EXPECT_TRUE(n == "Types" || n.rfind("MSys", 0) == 0) << n;
    for (const auto& n : names) EXPECT_NE(n.rfind("sqlite_", 0), 0u) << n;
    EXPECT_TRUE(db->TableDefs().Find("Types"));
}

TEST_F(DaoTest, TheCatalogueTablesCannotBeDeletedOrRenamedSoTheFileKeepsItsQueriesDefinitionsAndPassword) {
    {
        auto db = typesDb();
        db->CreateQueryDef("qKeep", "SELECT L FROM Types");
        db->TableDefs()("Types")->Fields()("T")->Properties().Append(
            db->TableDefs()("Types")->Fields()("T")->CreateProperty("Description", dbText, Variant("kept")));
        db->NewPassword("", "pw");
        const struct { std::function<void()> action; const char* why; } cases[] = {
            {[&] { db->TableDefs().Delete("msysdb"); }, "the password and the locale"},
            {[&] { db->TableDefs().Delete("MSysQueries"); }, "the saved queries"},
            {[&] { db->TableDefs().Delete("MSysColumns"); }, "the fields' definitions"},
            {[&] { db->TableDefs()("MSysProperties")->SetName("Mine"); }, "the descriptions, renamed away"},
            {[&] { db->TableDefs()("MSysIndexes")->SetName("MSysIndexes2"); }, "the indexes, renamed away"},
        };
        for (const auto& c : cases) EXPECT_EQ(expectError(c.action), 3033) << c.why;
        db->Close();
    }
    auto db = DBEngine().Workspaces(0)->OpenDatabase(tmp.file("test.db"), false, false, ";pwd=pw");
    EXPECT_TRUE(db->QueryDefs().Find("qKeep"));
    auto types = db->TableDefs()("Types");
    EXPECT_EQ(types->Fields()("T")->Size(), 5);
    EXPECT_EQ(types->Fields()("T")->Properties()("Description")->Value().ToString(), "kept");
    EXPECT_EQ(types->Indexes()("PrimaryKey")->Fields()(0)->Name(), "ID");
}

TEST_F(DaoTest, AFieldAppendedToAStoredTableKeepsItsSizeZeroLengthAndRuleAsOneMadeWithTheTable) {
    auto db = newDb();
    daotest::MakeTable(*db, "T", {{"V", dbLong}});
    db->Execute("INSERT INTO T (V) VALUES (1)"); // a row there before the fields
    auto td = db->TableDefs()("T");
    td->Fields().Append(td->CreateField("R", dbText, 3));
    auto z = td->CreateField("Z", dbText, 5);
    z->SetAllowZeroLength(false);
    td->Fields().Append(z);
    auto p = td->CreateField("P", dbDouble);
    p->SetValidationRule(">0");
    td->Fields().Append(p);
    struct Case {
        const char* values; // (V, R, Z, P)
        long error;
        const char* why;
    } cases[] = {
        {"(2, 'abcd', 'x', 1)", err::FieldTooSmall, "four characters in a field of three"},
        {"(3, 'x', '', 1)", err::ZeroLengthNotAllowed, "a zero-length text where none is allowed"},
        {"(4, 'x', 'x', -1)", err::FieldValidation, "breaks the rule"},
        {"(5, 'abc', 'abcde', 2)", 0, "every value fits"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expectError([&] { db->Execute(std::string("INSERT INTO T (V, R, Z, P) VALUES ") + c.values); }), c.error)
            << c.why;
    EXPECT_EQ(daotest::ColumnOf(*db, "SELECT V FROM T ORDER BY V"), (std::vector<long>{1, 5}));
}

TEST_F(DaoTest, ValuesRoundTripWithTheirTypes) {
    auto db = typesDb();
    auto rs = db->OpenRecordset("Types", dbOpenDynaset);
    rs->AddNew();
    const std::pair<const char*, Variant> written[] = {
        {"B", Variant(true)}, {"I", Variant(-123)}, {"L", Variant(2000000000)}, {"D", Variant(1000000.1)},
        {"S", Variant(1.5)}, {"C", Variant(12.34565)},
        {"Dt", Variant::Date(DateSerial(2024, 2, 29) + TimeSerial(13, 5, 0))}, {"T", Variant("abcde")},
        {"M", Variant(std::string(1000, 'x'))}};
    for (const auto& [field, value] : written) rs->Fields(field)->SetValue(value);
    rs->Update();
    rs->Close();

    auto r2 = db->OpenRecordset("SELECT * FROM Types", dbOpenSnapshot);
    ASSERT_FALSE(r2->EOF_());
    EXPECT_EQ(r2->Fields("ID")->Value().ToLong(), 1);
    struct Expect { const char* name; int varType; int daoType; };
    const Expect ex[] = {{"B", vbBoolean, dbBoolean}, {"I", vbInteger, dbInteger}, {"L", vbLong, dbLong},
                         {"D", vbDouble, dbDouble}, {"S", vbSingle, dbSingle}, {"C", vbCurrency, dbCurrency},
                         {"Dt", vbDate, dbDate}, {"T", vbString, dbText}, {"M", vbString, dbMemo}};
    for (const auto& e : ex) {
        EXPECT_EQ(r2->Fields(e.name)->Value().Type(), e.varType) << e.name;
        EXPECT_EQ(r2->Fields(e.name)->Type(), e.daoType) << e.name;
    }
    EXPECT_EQ(r2->Fields("B")->Value().RawInt(), -1);
    EXPECT_EQ(r2->Fields("I")->Value().ToLong(), -123);
    EXPECT_EQ(r2->Fields("D")->Value().ToDouble(), 1000000.1);
    EXPECT_DOUBLE_EQ(r2->Fields("C")->Value().ToDouble(), 12.3456); // half to even at 4 decimals
    EXPECT_EQ(r2->Fields("Dt")->Value().ToString(), "2024-02-29 13:05:00");
    EXPECT_EQ(r2->Fields("T")->Value().ToString(), "abcde");
    EXPECT_EQ(r2->Fields("M")->Value().ToString().size(), 1000u);
}

TEST_F(DaoTest, WritesAreCoercedAndRefusedLikeTheDesktopEngine) {
    auto db = typesDb();
    auto rs = db->OpenRecordset("Types");
    struct Case { const char* field; Variant value; Variant stored; };
    const Case cases[] = {
        {"I", Variant(2.5), Variant(2)},          // half to even
        {"I", Variant(3.5), Variant(4)},
        {"I", Variant(-2.5), Variant(-2)},
        {"L", Variant(1234567.5), Variant(1234568)},
        {"L", Variant("42"), Variant(42)},        // numeric text converts
        {"B", Variant(7), Variant(true)},         // any non-zero is True (-1)
        {"B", Variant::Null(), Variant(false)},   // a Boolean is never Null
        {"T", Variant(12.5), Variant("12.5")},
        {"C", Variant(-922337203685477.0), Variant(-922337203685477.0)}, // within Currency's +-922,337,203,685,477.5807
    };
    for (const auto& c : cases) {
        rs->AddNew();
        rs->Fields(c.field)->SetValue(c.value);
        rs->Update();
        rs->SetBookmark(rs->LastModified());
        Variant got = rs->Fields(c.field)->Value();
        EXPECT_TRUE(got.Equals(c.stored, false)) << c.field << " got " << got.ToString();
    }
    // Refusals leave the row unwritten.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Bad { const char* field; Variant value; long error; };
    const Bad bad[] = {
        {"I", Variant(40000), 3349},                 // numeric field overflow
        {"T", Variant("abcdef"), err::FieldTooSmall},  // longer than the field's size
        {"T", Variant(""), err::ZeroLengthNotAllowed}, // AllowZeroLength False
        {"L", Variant("abc"), 3421},                 // not a number
        {"B", Variant("abc"), 3421},                 // no Boolean: was "Type mismatch" (13)
        {"I", Variant(kNaN), 3349},                  // NaN was stored as 0
        {"L", Variant(kNaN), 3349},                  // NaN was stored as -2147483648
        {"C", Variant(kNaN), 3349},                  // NaN was stored as Null
        {"C", Variant(1e15), 3349},                  // beyond Currency: was stored as it was
        {"Dt", Variant(-kInf), 3349},                // no date
    };
    long before = db->TableDefs()("Types")->RecordCount();
    for (const auto& b : bad) {
        rs->AddNew();
        EXPECT_EQ(expectError([&] { rs->Fields(b.field)->SetValue(b.value); }), b.error) << b.field;
        rs->CancelUpdate();
    }
    EXPECT_EQ(db->TableDefs()("Types")->RecordCount(), before);
    // A Null is accepted where AllowZeroLength is False.
    rs->AddNew();
    rs->Fields("T")->SetValue(Variant::Null());
    rs->Update();
    // The same rules hold for SQL written against the table.
    EXPECT_EQ(expectError([&] { db->Execute("INSERT INTO Types (T) VALUES ('')"); }), err::ZeroLengthNotAllowed);
    EXPECT_EQ(expectError([&] { db->Execute("INSERT INTO Types (T) VALUES ('toolong')"); }), err::FieldTooSmall);
}

// UPDATE and INSERT INTO a table this layer made store what a recordset
// would: the runs read such a table without looking at what it holds. Each
// case starts from the two rows (1, 1, 1, 1, 2.5, 0, 'a') and (2, ...), and
// the column is read back as SQLite holds it, by another connection.
TEST_F(DaoTest, ActionQueriesStoredValuesBeyondTheirFieldsTypeOrSizeIntoATableThisLayerMade) {
    auto db = newDb();
    daotest::MakeTable(*db, "Store", {{"ID", dbLong}, {"K", dbLong}, {"Y", dbByte}, {"I", dbInteger}, {"D", dbDouble},
                                      {"Dt", dbDate}, {"T", dbText, 20}});
    vtest::OtherProgram other(tmp.file("test.db"));
    other.Exec("CREATE TABLE Theirs (ID INTEGER, X INTEGER)"); // no field the layer made
    const std::string longText(300, 'x');
    struct Case {
        std::string sql;
        const char* column;
        long error;        // 0: none
        const char* after; // the column's values in ID order, "type:value"
        const char* why;
    };
    const Case cases[] = {
        {"UPDATE Store SET K = 2.5", "K", 0, "integer:2,integer:2", "2.5 rounds half to even"},
        {"UPDATE Store SET K = 3.5", "K", 0, "integer:4,integer:4", "3.5 rounds half to even"},
        {"UPDATE Store SET K = 1e20", "K", 3349, "integer:1,integer:1", "beyond a Long: was stored as 1e+20"},
        {"UPDATE Store SET K = 'xyz'", "K", 3421, "integer:1,integer:1", "no number: was stored as 'xyz'"},
        {"UPDATE Store SET K = IIf(ID = 2, 'xyz', 5)", "K", 3421, "integer:1,integer:1", "the first row is kept too"},
        {"UPDATE Store SET Y = 300", "Y", 3349, "integer:1,integer:1", "a Byte holds 0 to 255"},
        {"UPDATE Store SET Y = 254.5", "Y", 0, "integer:254,integer:254", "half to even, within a Byte"},
        {"UPDATE Store SET I = 40000", "I", 3349, "integer:1,integer:1", "an Integer holds -32768 to 32767"},
        {"UPDATE Store SET D = 'n/a'", "D", 3421, "real:2.5,real:2.5", "no number"},
        {"UPDATE Store SET D = D * 1e308", "D", 3349, "real:2.5,real:2.5", "2.5e308 is beyond a Double: was inf"},
        {"UPDATE Store SET Dt = 'soon'", "Dt", 3421, "integer:0,integer:0", "no date"},
        // 1900 to 1999 are 36,524 days (24 leap years), 1899-12-30 to 1900-01-01 two more; SQLite
        // keeps a whole day number in a DATETIME column as an integer.
        {"UPDATE Store SET Dt = '2000-01-02'", "Dt", 0, "integer:36527,integer:36527", "a date text is its day number"},
        {"UPDATE Store SET T = '" + longText + "'", "T", 3163, "text:a,text:a", "300 characters into a Text(20)"},
        {"INSERT INTO Store (ID, K) VALUES (3, 2.5)", "K", 0, "integer:1,integer:1,integer:2", "VALUES: half to even"},
        {"INSERT INTO Store VALUES (3, 1e20, 1, 1, 1, 0, 'b')", "K", 3349, "integer:1,integer:1", "all columns, in order"},
        {"INSERT INTO Store (ID, Y) VALUES (3, 'xyz')", "Y", 3421, "integer:1,integer:1", "VALUES: no number"},
        {"INSERT INTO Store (ID, K) SELECT ID + 2, D FROM Store", "K", 0,
         "integer:1,integer:1,integer:2,integer:2", "SELECT: 2.5 rounds half to even"},
        {"INSERT INTO Store (ID, Y) SELECT ID + 2, ID * 200 FROM Store", "Y", 3349, "integer:1,integer:1",
         "SELECT: 400 fails, so 200 is not added either"},
        {"UPDATE Theirs SET X = 2.5", "X", 0, "real:2.5", "another program's table keeps what it is given"},
        // Two values for seven fields: refused by their count, not by a name inside the statement.
        {"INSERT INTO Store SELECT * FROM Theirs", "K", 3346, "integer:1,integer:1", "the query's two columns"},
        {"INSERT INTO Store SELECT ID FROM Theirs", "K", 3346, "integer:1,integer:1", "the query's one column"},
        {"INSERT INTO Store (ID, K) VALUES (3)", "K", 3346, "integer:1,integer:1", "one value for two fields"},
    };
    for (const Case& c : cases) {
        other.Exec("DELETE FROM Store; INSERT INTO Store VALUES (1, 1, 1, 1, 2.5, 0, 'a'), (2, 1, 1, 1, 2.5, 0, 'a');"
                   "DELETE FROM Theirs; INSERT INTO Theirs VALUES (1, 1)");
        EXPECT_EQ(expectError([&] { db->Execute(c.sql); }), c.error) << c.why;
        const std::string table = c.column == std::string("X") ? "Theirs" : "Store";
        EXPECT_EQ(other.Text("SELECT group_concat(v, ',') FROM (SELECT typeof(" + std::string(c.column) + ") || ':' || " +
                             c.column + " AS v FROM " + table + " ORDER BY ID)"),
                  c.after)
            << c.why;
    }
}

// A text is bound with its end marked for SQLite; one that holds a zero byte
// must still keep the bytes after it, and the size check counts characters.
TEST_F(DaoTest, WrittenTextsKeepEveryByteAfterAZeroByteAndTheSizeCheckCountsCharacters) {
    auto db = typesDb();
    struct Case { std::string t, m; };
    const Case cases[] = {
        {"abcde", "x"},
        {"h\xC3\xA9llo", "w\xC3\xB6rld"},              // five characters in six bytes
        {std::string("a\0b", 3), std::string("end\0", 4)}, // zero bytes inside and at the end
        {std::string("\0", 1), std::string(3000, 'y')},
    };
    auto rs = db->OpenRecordset("Types", dbOpenDynaset);
    for (const Case& c : cases) {
        rs->AddNew();
        rs->Fields("T")->SetValue(Variant(c.t));
        rs->Fields("M")->SetValue(Variant(c.m));
        rs->Update();
    }
    rs->Close();
    auto back = db->OpenRecordset("SELECT T, M, Len(M) AS N FROM Types ORDER BY ID", dbOpenSnapshot);
    for (const Case& c : cases) {
        ASSERT_FALSE(back->EOF_());
        EXPECT_EQ(back->Fields("T")->Value().RawString(), c.t);
        EXPECT_EQ(back->Fields("M")->Value().RawString(), c.m);
        back->MoveNext();
    }
    EXPECT_TRUE(back->EOF_());
}

// A binary field's value, read and written into another binary field, is
// the same bytes. It was written back as a text with each byte that is no
// UTF-8 turned into a character: 00 FF 41 became the text 00 C3 BF 41.
// The bytes are those another program stored, read by its own connection;
// a text an UPDATE gives a binary field is its bytes, as a recordset's.
TEST_F(DaoTest, ABinaryValueCopiedThroughARecordsetKeepsItsBytesInsteadOfBecomingATextOfOtherBytes) {
    auto db = newDb();
    for (const char* table : {"Src", "Dst"})
        daotest::MakeTable(*db, table, {{"ID", dbLong}, {"B", dbLongBinary}, {"V", dbBinary, 10}});
    vtest::OtherProgram other(tmp.file("test.db"));
    const struct { const char* field; std::string bytes; const char* update; const char* stored; const char* why; } cases[] = {
        {"B", std::string("\x00\xFF\x41", 3), nullptr, "blob:00FF41", "a zero byte and a byte no UTF-8 text has"},
        {"V", "\xC3", nullptr, "blob:C3", "half of a UTF-8 character, in a fixed-size binary field"},
        {"B", "abc", nullptr, "blob:616263", "bytes that spell a text stay bytes"},
        {"B", "", "UPDATE Dst SET B = 'abc'", "blob:616263", "a text an action query stores"},
    };
    for (const auto& c : cases) {
        other.Exec("DELETE FROM Src; DELETE FROM Dst; INSERT INTO Src (ID) VALUES (1)");
        other.Exec("UPDATE Src SET " + std::string(c.field) + " = ?1", vtest::Stored::Blob(c.bytes));
        auto src = db->OpenRecordset("Src", dbOpenDynaset);
        auto dst = db->OpenRecordset("Dst", dbOpenDynaset);
        dst->AddNew();
        dst->Fields("ID")->SetValue(Variant(1));
        if (!c.update) dst->Fields(c.field)->SetValue(src->Fields(c.field)->Value());
        dst->Update();
        if (c.update) db->Execute(c.update);
        EXPECT_EQ(other.Text("SELECT typeof(" + std::string(c.field) + ") || ':' || hex(" + c.field + ") FROM Dst"), c.stored)
            << c.why;
    }
}

// A binary field reads as a text of its bytes, and so does a value given to
// it through a recordset, read back before and after Update. In a recordset
// of a query it read back as bytes of another type, which the same text read
// from the file did not equal, until the recordset was opened again.
// The expected value is the one given; the bytes stored are read by another
// program's connection.
TEST_F(DaoTest, ABinaryValueGivenThroughARecordsetReadsBackAsTheTextOfItsBytesNotAsBytesOfAnotherType) {
    auto db = newDb();
    daotest::MakeTable(*db, "Dst", {{"ID", dbLong}, {"B", dbLongBinary}, {"V", dbBinary, 10}});
    vtest::OtherProgram other(tmp.file("test.db"));
    const Variant given(std::string("a\x00\xFF", 3));
    enum class Read { Pending, AfterAddNew, AfterEdit };
    const struct { const char* field; Read read; const char* why; } cases[] = {
        {"B", Read::Pending, "the value given, before Update"},
        {"B", Read::AfterAddNew, "a new record's Long Binary value"},
        {"V", Read::AfterEdit, "an edited record's Binary value"},
    };
    for (const auto& c : cases) {
        db->Execute("DELETE FROM Dst");
        auto rs = db->OpenRecordset("SELECT * FROM Dst ORDER BY ID", dbOpenDynaset);
        rs->AddNew();
        rs->Fields("ID")->SetValue(Variant(1));
        if (c.read != Read::AfterEdit) rs->Fields(c.field)->SetValue(given);
        Variant back = rs->Fields(c.field)->Value();
        rs->Update();
        if (c.read == Read::AfterEdit) {
            rs->MoveFirst();
            rs->Edit();
            rs->Fields(c.field)->SetValue(given);
            rs->Update();
        }
        if (c.read != Read::Pending) {
            rs->MoveFirst();
            back = rs->Fields(c.field)->Value();
        }
        EXPECT_EQ(back.Type(), vbString) << c.why;
        EXPECT_EQ(back.RawString(), given.RawString()) << c.why;
        EXPECT_EQ(other.Text("SELECT typeof(" + std::string(c.field) + ") || ':' || hex(" + c.field + ") FROM Dst"), "blob:6100FF")
            << c.why;
    }
}

TEST_F(DaoTest, AutoNumberIsReadThroughLastModifiedAndNeverReused) {
    auto db = typesDb();
    auto rs = db->OpenRecordset("Types", dbOpenDynaset);
    auto lastId = [&] {
        rs->SetBookmark(rs->LastModified());
        return rs->Fields("ID")->Value().ToLong();
    };
    daotest::AddRows(*rs, "L", {0, 1, 2});
    EXPECT_EQ(lastId(), 3);
    rs->Delete();
    // An explicit value is accepted ...
    daotest::AddRows(*rs, "ID", {10});
    // ... and the next number follows the largest ever given; a deleted number is not reused.
    rs->AddNew();
    rs->Update();
    EXPECT_EQ(lastId(), 11);
    db->Execute("DELETE * FROM Types WHERE ID >= 10");
    rs->AddNew();
    rs->Update();
    EXPECT_EQ(lastId(), 12);
}

// An append-only recordset is a writer: every row it adds is in the table,
// LastModified finds the row written last, and it holds no other (it kept
// the key of every row written, memory growing with the rows).
TEST_F(DaoTest, AppendOnlyRecordsetKeepsOnlyTheRowItWroteLast) {
    auto db = newDb();
    makeIntTable(*db, "N");
    db->Execute("INSERT INTO N (V) VALUES (-1)");
    for (int type : {int(dbOpenDynaset), int(dbOpenTable)}) {
        SCOPED_TRACE(type);
        auto rs = db->OpenRecordset("N", type, dbAppendOnly);
        TransactionGuard tx(*DBEngine().Workspaces(0));
        for (int i = 1; i <= 1000; ++i) {
            rs->AddNew();
            rs->Fields("V")->SetValue(i);
            rs->Update();
        }
        tx.Commit();
        EXPECT_EQ(rs->RecordCount(), 1);
        rs->SetBookmark(rs->LastModified());
        EXPECT_EQ(rs->Fields("V")->Value().ToLong(), 1000);
        rs->Close();
        auto check = db->OpenRecordset("SELECT Count(*) AS C, Sum(V) AS S FROM N WHERE V > 0", dbOpenSnapshot);
        EXPECT_EQ(check->Fields("C")->Value().ToLong(), 1000);
        EXPECT_EQ(check->Fields("S")->Value().ToLong(), 500500);
        db->Execute("DELETE * FROM N WHERE V > 0");
    }
}

TEST_F(DaoTest, NavigationRecordCountAndMoveBackFromEOF) {
    auto db = newDb();
    numbers(*db, "N", 5);
    makeIntTable(*db, "E");

    // By SQL text and by table name, updatable and read-only.
    for (int type : {int(dbOpenDynaset), int(dbOpenSnapshot), int(dbOpenTable), -int(dbOpenSnapshot), -int(dbOpenDynaset)}) {
        SCOPED_TRACE(type);
        bool byName = type == dbOpenTable || type < 0;
        if (type < 0) type = -type;
        auto empty = byName ? db->OpenRecordset("E", type) : db->OpenRecordset("SELECT V FROM E", type);
        EXPECT_TRUE(empty->EOF_());
        EXPECT_TRUE(empty->BOF());
        EXPECT_EQ(empty->RecordCount(), 0);
        EXPECT_EQ(expectError([&] { empty->MoveNext(); }), err::NoCurrentRecord);

        // Moving past the last record stops at the end of file (a read-only
        // set still streaming failed on it); only a move from there fails.
        auto far = byName ? db->OpenRecordset("N", type) : db->OpenRecordset("SELECT V FROM N ORDER BY V", type);
        EXPECT_EQ(expectError([&] { far->Move(10); }), 0);
        EXPECT_TRUE(far->EOF_());
        EXPECT_EQ(expectError([&] { far->Move(1); }), err::NoCurrentRecord);

        auto rs = byName ? db->OpenRecordset("N", type) : db->OpenRecordset("SELECT V FROM N ORDER BY V", type);
        EXPECT_GE(rs->RecordCount(), 1);
        std::vector<long> seen;
        while (!rs->EOF_()) {
            seen.push_back(rs->Fields("V")->Value().ToLong());
            rs->MoveNext();
        }
        EXPECT_EQ(seen, (std::vector<long>{1, 2, 3, 4, 5}));
        rs->Move(-2); // back from the end of file
        EXPECT_EQ(rs->Fields("V")->Value().ToLong(), 4);
        rs->MoveLast();
        EXPECT_EQ(rs->RecordCount(), 5);
        EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 5);
        rs->MovePrevious();
        rs->MovePrevious();
        EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 3);
        auto bm = rs->GetBookmark();
        rs->MoveFirst();
        EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 1);
        rs->MovePrevious();
        EXPECT_TRUE(rs->BOF());
        rs->SetBookmark(bm);
        EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 3);
        rs->Move(10);
        EXPECT_TRUE(rs->EOF_());
    }
}

TEST_F(DaoTest, ABookmarkSetBeforeRequeryIsRefusedInsteadOfLandingOnAnotherRecord) {
    auto db = newDb();
    struct Case { const char* source; int type; };
    const Case cases[] = {
        {"N", dbOpenDynaset},                           // keys of a table
        {"SELECT V FROM N ORDER BY V", dbOpenDynaset},  // rows of an SQL text
        {"SELECT V FROM N ORDER BY V", dbOpenSnapshot}, // read-only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + std::string(" ") + std::to_string(c.type));
        numbers(*db, "N", 3);
        auto rs = db->OpenRecordset(c.source, c.type);
        rs->MoveNext();
        auto onTwo = rs->GetBookmark();
        db->Execute("DELETE FROM N WHERE V = 1");
        rs->Requery(); // V = 2 is now the first record, where V = 3 was the second
        EXPECT_EQ(expectError([&] { rs->SetBookmark(onTwo); }), 3159);
        EXPECT_EQ(rs->Fields("V")->Value().ToLong(), 2); // still the first record
        rs->MoveNext();
        auto onThree = rs->GetBookmark();
        rs->MoveFirst();
        rs->SetBookmark(onThree);
        EXPECT_EQ(rs->Fields("V")->Value().ToLong(), 3);
    }
}

TEST_F(DaoTest, UpdatingARecordAnotherRecordsetDeletedFailsInsteadOfPassingForSaved) {
    auto db = newDb();
    for (const char* source : {"N", "SELECT V FROM N ORDER BY V"}) {
        SCOPED_TRACE(source);
        numbers(*db, "N", 2);
        auto editor = db->OpenRecordset(source, dbOpenDynaset);
        auto other = db->OpenRecordset("N", dbOpenDynaset);
        editor->Edit();
        editor->Fields("V")->SetValue(10);
        other->Delete(); // the record being edited
        EXPECT_EQ(expectError([&] { editor->Update(); }), 3167);
        editor->CancelUpdate();
        editor->MoveNext();
        EXPECT_EQ(editor->Fields("V")->Value().ToLong(), 2);
        EXPECT_EQ(daotest::ColumnOf(*db, "SELECT V FROM N"), (std::vector<long>{2}));
    }
}

TEST_F(DaoTest, FindFirstAndNoMatch) {
    auto db = typesDb();
    auto rs = db->OpenRecordset("Types", dbOpenDynaset);
    const char* names[] = {"Alpha", "beta", "Gamma", "Beta"};
    for (int i = 0; i < 4; ++i) {
        rs->AddNew();
        rs->Fields("T")->SetValue(names[i]);
        rs->Fields("L")->SetValue(i * 10);
        rs->Update();
    }
    rs->MoveFirst();
    rs->FindFirst("T = 'BETA'"); // General order: case does not matter
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields("L")->Value().ToLong(), 10);
    rs->FindNext("[T] = \"beta\"");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields("L")->Value().ToLong(), 30);
    rs->FindFirst("L > 15 And T Like 'G*'");
    EXPECT_EQ(rs->Fields("T")->Value().ToString(), "Gamma");
    rs->FindFirst("L = 99");
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(rs->Fields("T")->Value().ToString(), "Gamma"); // position unchanged
    // A record deleted since the recordset was opened is passed over, not a failed search.
    db->Execute("DELETE FROM Types WHERE T = 'Alpha'");
    rs->FindFirst("L >= 0");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields("T")->Value().ToString(), "beta");
}

TEST_F(DaoTest, ASearchOrPositionDuringAnEditDropsThePendingChangeInsteadOfWritingItOntoTheRecordFound) {
    auto db = newDb();
    numbers(*db, "N", 3);
    // The record at `start` is edited to V = 99 and not updated; then the move.
    struct Case { long start; std::function<void(Recordset&)> move; long current; bool noMatch; const char* why; };
    const Case cases[] = {
        {0, [](Recordset& r) { r.FindFirst("V = 1"); }, 1, false, "the record's own value is searched, not the pending 99"},
        {0, [](Recordset& r) { r.FindNext("V = 99"); }, 1, true, "only the pending value is 99"},
        {2, [](Recordset& r) { r.FindPrevious("V = 1"); }, 1, false, "backwards to the first"},
        {0, [](Recordset& r) { r.FindLast("V = 2"); }, 2, false, "from the end"},
        {0, [](Recordset& r) { r.SetAbsolutePosition(2); }, 3, false, "to the third record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto rs = db->OpenRecordset("N", dbOpenDynaset);
        rs->SetAbsolutePosition(c.start);
        rs->Edit();
        rs->Fields("V")->SetValue(99);
        c.move(*rs);
        EXPECT_EQ(rs->NoMatch(), c.noMatch);
        EXPECT_EQ(rs->Fields("V")->Value().ToLong(), c.current);
        EXPECT_EQ(expectError([&] { rs->Update(); }), err::UpdateWithoutAddNew); // the change was dropped
        EXPECT_EQ(daotest::ColumnOf(*db, "SELECT V FROM N ORDER BY V"), (std::vector<long>{1, 2, 3}));
    }
}

TEST_F(DaoTest, EditAddAndDeleteWhileWalkingTheSameTable) {
    auto db = typesDb();
    daotest::AddRows(*db->OpenRecordset("Types"), "L", {1, 2, 3, 4, 5, 6});
    auto rs = db->OpenRecordset("Types");
    int visited = 0;
    while (!rs->EOF_()) {
        ++visited;
        long v = rs->Fields("L")->Value().ToLong();
        if (v < 0) {
            // a row added during this walk
        } else if (v % 2 == 0) {
            rs->Delete();
        } else {
            rs->Edit();
            rs->Fields("L")->SetValue(v * 100);
            rs->Update();
            rs->AddNew(); // rows added while walking go to the end
            rs->Fields("L")->SetValue(-v);
            rs->Update();
        }
        rs->MoveNext();
        if (visited > 20) break;
    }
    EXPECT_EQ(visited, 9); // rows added during the walk appear at its end
    EXPECT_EQ(daotest::ColumnOf(*db, "SELECT L FROM Types ORDER BY L"), (std::vector<long>{-5, -3, -1, 100, 300, 500}));
}

TEST_F(DaoTest, RecordsAffectedCountsTheLastStatementAndAFailedOneChangesNothing) {
    auto db = newDb();
    daotest::MakeTable(*db, "T", {{"V", dbLong}, {"S", dbText, 5}});
    db->CreateQueryDef("qAsk", "SELECT V FROM T WHERE V > [Lowest]");
    db->CreateQueryDef("qPurge", "DELETE FROM T WHERE V < 0");
    db->CreateQueryDef("qAskUnused", "PARAMETERS P Long; SELECT V FROM T");
    struct Case {
        const char* sql;
        long error;
        long affected; // counted by hand on the rows the statements before leave
        const char* reason;
    } cases[] = {
        {"INSERT INTO T (V, S) VALUES (1, 'a')", 0, 1, "one row added"},
        {"INSERT INTO T (V, S) SELECT V + 1, S FROM T", 0, 1, "one row copied: 1, 2"},
        {"INSERT INTO T (V, S) SELECT V + 2, S FROM T", 0, 2, "two rows copied: 1, 2, 3, 4"},
        {"UPDATE T SET V = V * 10 WHERE V > 1", 0, 3, "2, 3 and 4"},
        {"UPDATE T SET S = 'longer than five' WHERE V = 1", err::FieldTooSmall, 0, "refused: no row written"},
        {"DELETE FROM T WHERE V = 99", 0, 0, "no row matches"},
        {"SELECT V INTO T2 FROM T WHERE V >= 30", 0, 2, "30 and 40 into a new table"},
        {"SELECT V INTO T2 FROM T", err::TableExists, 0, "refused: the table exists"},
        {"SELECT V INTO qask FROM T", err::ObjectExists, 0, "refused: a saved query asking for a parameter has the name"},
        {"SELECT V INTO qPurge FROM T", err::ObjectExists, 0, "refused: a saved action query has the name"},
        {"PARAMETERS P Long; DELETE FROM T", err::ParametersExpected, 0, "refused: a declared parameter is unset"},
        {"PARAMETERS [Low Bound] Long; UPDATE T SET V = 0", err::ParametersExpected, 0, "refused: unset, though unused"},
        {"PARAMETERS P Text (5); INSERT INTO T (V) SELECT V FROM T", err::ParametersExpected, 0, "refused: unset"},
        {"DELETE FROM T WHERE V IN (SELECT V FROM qAskUnused)", err::ParametersExpected, 0, "refused: reads a query asking"},
        {"DELETE FROM T WHERE V < 25", 0, 2, "1 and 20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expectError([&] { db->Execute(c.sql, dbFailOnError); }), c.error) << c.reason;
        EXPECT_EQ(db->RecordsAffected(), c.affected) << c.reason;
    }
    EXPECT_EQ(daotest::ColumnOf(*db, "SELECT V FROM T ORDER BY V"), (std::vector<long>{30, 40}));
    EXPECT_EQ(daotest::ColumnOf(*db, "SELECT V FROM T2 ORDER BY V"), (std::vector<long>{30, 40}));
    EXPECT_EQ(db->QueryDefs()("qPurge")->Type(), dbQDelete);
    EXPECT_EQ(expectError([&] { db->OpenRecordset("qAsk"); }), err::ParametersExpected);
    EXPECT_EQ(expectError([&] { db->OpenRecordset("SELECT V FROM qAskUnused"); }), err::ParametersExpected);
}

// A make-table query gives each field it shows as it is the type and size
// of that field, as the desktop engine does; a date it computes is a date.
TEST_F(DaoTest, MakeTableKeepsTheTypesOfTheFieldsItShows) {
    auto db = newDb();
    daotest::MakeTable(*db, "Src", {{"D", dbDate}, {"B", dbBoolean}, {"C", dbCurrency}, {"Y", dbByte}, {"I", dbInteger},
                                    {"L", dbLong}, {"X", dbDouble}, {"S", dbText, 20}});
    db->Execute("INSERT INTO Src (D, B, C, Y, I, L, X, S) VALUES (#2024-03-01#, True, 2.5, 7, 300, 70000, 0.5, 'x')",
                dbFailOnError);
    db->Execute("SELECT D, B, C, Y, I, L, X, S, CVDate('2024-03-02') AS CD, Src.S AS Named INTO Made FROM Src",
                dbFailOnError);
    db->TableDefs().Refresh();
    auto made = db->TableDefs()("Made");
    const struct { const char* field; int type; long size; } cases[] = {
        {"D", dbDate, 8},      {"B", dbBoolean, 1}, {"C", dbCurrency, 8}, {"Y", dbByte, 1},
        {"I", dbInteger, 2},   {"L", dbLong, 4},    {"X", dbDouble, 8},   {"S", dbText, 20},
        {"CD", dbDate, 8},     // CVDate gives a date
        {"Named", dbText, 20}, // a field shown under another name keeps its type
    };
    for (const auto& c : cases) {
        EXPECT_EQ(made->Fields()(c.field)->Type(), c.type) << c.field;
        EXPECT_EQ(made->Fields()(c.field)->Size(), c.size) << c.field;
    }
    // The values are the ones the query shows: 2024-03-01 is day 45352.
    auto rs = db->OpenRecordset("SELECT D, B, C FROM Made", dbOpenSnapshot);
    EXPECT_EQ(rs->Fields("D")->Value().Type(), vbDate);
    EXPECT_EQ(rs->Fields("D")->Value().ToDouble(), 45352.0);
    EXPECT_EQ(rs->Fields("B")->Value().Type(), vbBoolean);
    EXPECT_EQ(rs->Fields("C")->Value().ToDouble(), 2.5);
}

// A grouped query that shows a field it neither groups by nor sums would
// show the value of some record of each group: it is refused, as the
// desktop engine refuses it (3122).
TEST_F(DaoTest, AGroupedQueryShowingAFieldItDoesNotGroupByIsRefused) {
    auto db = newDb();
    daotest::MakeTable(*db, "T", {{"City", dbText, 10}, {"Name", dbText, 10}, {"Amt", dbDouble}});
    daotest::ExecuteEach(*db, {"INSERT INTO T (City, Name, Amt) VALUES ('Oslo', 'Ann', 1)",
                               "INSERT INTO T (City, Name, Amt) VALUES ('Oslo', 'Bob', 2)"}, dbFailOnError);
    const struct { const char* sql; long error; const char* why; } cases[] = {
        {"SELECT Name, Count(*) FROM T", 3122, "Name is neither grouped nor counted"},
        {"SELECT City, Name, Count(*) FROM T GROUP BY City", 3122, "Name is not grouped"},
        {"SELECT City, Sum(Amt) FROM T GROUP BY City HAVING Name = 'Bob'", 3122, "Name in HAVING is not grouped"},
        {"SELECT T.City, Count(*), Max(Name) FROM T GROUP BY City", 0, "City grouped, Name inside an aggregate"},
        {"SELECT City & '!', Count(*) FROM T GROUP BY T.City HAVING City <> 'Rome'", 0, "grouped City in an expression"},
        {"SELECT City, Name FROM T GROUP BY City, Name", 0, "both grouped"},
        {"SELECT Count(*) FROM T HAVING Count(*) > [Lowest]", err::ParametersExpected, "a parameter is no field"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expectError([&] { db->OpenRecordset(c.sql, dbOpenSnapshot); }), c.error) << c.why;
}

// A subquery used as a value that finds more than one record gave the
// first one; it is refused, as the desktop engine refuses it (3354).
TEST_F(DaoTest, ASubqueryUsedAsAValueThatFindsSeveralRecordsIsRefused) {
    auto db = newDb();
    daotest::MakeTable(*db, "C", {{"ID", dbLong}, {"Name", dbText, 10}});
    daotest::MakeTable(*db, "O", {{"CID", dbLong}, {"Amt", dbDouble}});
    daotest::ExecuteEach(*db, {"INSERT INTO C (ID, Name) VALUES (1, 'Ann')", "INSERT INTO C (ID, Name) VALUES (2, 'Bob')",
                               "INSERT INTO C (ID, Name) VALUES (3, 'Cid')", "INSERT INTO O (CID, Amt) VALUES (1, 5)",
                               "INSERT INTO O (CID, Amt) VALUES (1, 7)", "INSERT INTO O (CID, Amt) VALUES (2, 1)"},
                         dbFailOnError);
    const struct {
        const char* sql;
        long error;
        std::vector<double> values; // the first column, when it runs
    } cases[] = {
        // Ann has two orders: no one amount to show.
        {"SELECT (SELECT Amt FROM O WHERE O.CID = C.ID) FROM C ORDER BY ID", 3354, {}},
        {"SELECT ID FROM C WHERE ID = (SELECT CID FROM O)", 3354, {}},
        // One or no order: its amount, or Null (0 through Nz).
        {"SELECT Nz((SELECT Amt FROM O WHERE O.CID = C.ID), 0) FROM C WHERE ID > 1 ORDER BY ID", 0, {1, 0}},
        // One value for each customer: a total, the first of several, or one group.
        {"SELECT (SELECT Sum(Amt) FROM O WHERE O.CID = C.ID) FROM C WHERE ID = 1", 0, {12}},
        {"SELECT (SELECT TOP 1 Amt FROM O WHERE O.CID = C.ID ORDER BY Amt DESC) FROM C WHERE ID = 1", 0, {7}},
        {"SELECT (SELECT DISTINCT CID FROM O WHERE CID = 1) FROM C WHERE ID = 1", 0, {1}},
        {"SELECT ID FROM C WHERE ID IN (SELECT CID FROM O) ORDER BY ID", 0, {1, 2}},
    };
    for (const auto& c : cases) {
        std::vector<double> got;
        EXPECT_EQ(expectError([&] { got = daotest::ColumnOf<double>(*db, c.sql); }), c.error) << c.sql;
        EXPECT_EQ(got, c.values) << c.sql;
    }
}

// And, Or, Xor and Not between numbers compare their bits, as the desktop
// engine's do ("([Flags] And 2) <> 0" tests one bit); between truth values
// they stay the logical ones. Expected values by two's complement: 12 is
// 1100 and 3 is 0011, Not n is -n - 1.
TEST_F(DaoTest, AndOrXorNotBetweenNumbersCompareTheirBits) {
    auto db = newDb();
    daotest::MakeTable(*db, "Bits", {{"K", dbLong}, {"F", dbLong}});
    for (int k = 1; k <= 4; ++k)
        db->Execute("INSERT INTO Bits (K, F) VALUES (" + std::to_string(k) + ", " + std::to_string(k == 4 ? 0 : k) + ")",
                    dbFailOnError);
    const struct { const char* sql; std::vector<long> values; } cases[] = {
        {"SELECT 5 And 3 FROM Bits WHERE K = 1", {1}},   // 0101 and 0011
        {"SELECT 12 Or 3 FROM Bits WHERE K = 1", {15}},  // 1111
        {"SELECT 5 Xor 3 FROM Bits WHERE K = 1", {6}},   // 0110
        {"SELECT Not 5 FROM Bits WHERE K = 1", {-6}},
        {"SELECT Not 0, Not -1 FROM Bits WHERE K = 1", {-1}},
        {"SELECT Nz(Null And 0, 99), Nz(Null And 5, 99) FROM Bits WHERE K = 1", {0}}, // 0 whatever Null holds
        {"SELECT Nz(Null And 5, 99) FROM Bits WHERE K = 1", {99}},                   // unknown
        {"SELECT (3 > 2) And (2 > 1) FROM Bits WHERE K = 1", {-1}},                  // truth values: True
        {"SELECT K FROM Bits WHERE (F And 2) <> 0 ORDER BY K", {2, 3}},               // F = 1, 2, 3, 0
        {"SELECT K FROM Bits WHERE F And 1 ORDER BY K", {1, 3}},
        {"SELECT K FROM Bits WHERE Not F ORDER BY K", {1, 2, 3, 4}},                 // Not 1 is -2, Not 0 is -1
        {"SELECT K FROM Bits WHERE Not (F > 1) ORDER BY K", {1, 4}},
    };
    for (const auto& c : cases) EXPECT_EQ(daotest::ColumnOf(*db, c.sql), c.values) << c.sql;
}

TEST_F(DaoTest, TransactionsCoverEveryDatabaseAndRollBackWhole) {
    auto a = newDb("a.db");
    auto b = newDb("b.db");
    makeIntTable(*a, "T");
    makeIntTable(*b, "T");
    auto ws = DBEngine().Workspaces(0);
    ws->BeginTrans();
    a->Execute("INSERT INTO T (V) VALUES (1)");
    ws->BeginTrans(); // nested
    b->Execute("INSERT INTO T (V) VALUES (2)");
    ws->CommitTrans();
    ws->Rollback();
    EXPECT_EQ(a->TableDefs()("T")->RecordCount(), 0);
    EXPECT_EQ(b->TableDefs()("T")->RecordCount(), 0);

    {
        TransactionGuard guard(*ws);
        a->Execute("INSERT INTO T (V) VALUES (3)");
        b->Execute("INSERT INTO T (V) VALUES (4)");
        guard.Commit();
    }
    {
        TransactionGuard guard(*ws); // leaves without Commit: rolled back
        a->Execute("INSERT INTO T (V) VALUES (5)");
    }
    EXPECT_EQ(a->TableDefs()("T")->RecordCount(), 1);
    EXPECT_EQ(b->TableDefs()("T")->RecordCount(), 1);
    EXPECT_EQ(expectError([&] { ws->CommitTrans(); }), 3034);
}

TEST_F(DaoTest, LogOnAgainstTheWorkgroupFile) {
    std::string mdw = tmp.file("system.mdw");
    Workgroup::Create(mdw);
    // The password is stored as a salted hash, never in clear.
    Workgroup::SetUser(mdw, "Clerk", "s3cret;'\"x");
    std::ifstream in(mdw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos);

    DBEngine().SetSystemDB(mdw);
    EXPECT_EQ(DBEngine().CreateWorkspace("w", "Admin", "")->UserName(), "Admin");
    EXPECT_EQ(DBEngine().CreateWorkspace("w", "clerk", "s3cret;'\"x")->UserName(), "clerk");
    EXPECT_EQ(expectError([&] { DBEngine().CreateWorkspace("w", "Clerk", "wrong"); }), err::NoPermission);
    EXPECT_EQ(expectError([&] { DBEngine().CreateWorkspace("w", "Nobody", ""); }), err::NoPermission);
    DBEngine().SetSystemDB(tmp.file("missing.mdw"));
    EXPECT_EQ(expectError([&] { DBEngine().CreateWorkspace("w", "Admin", ""); }), err::CannotOpenWorkgroup);
    DBEngine().SetSystemDB("");
    EXPECT_NO_THROW(DBEngine().CreateWorkspace("w", "admin", ""));
}

TEST_F(DaoTest, DatabasePasswordThroughConnectOrItsOwnArgument) {
    {
        auto db = newDb("p.db");
        db->NewPassword("", "pa;ss'word");
    }
    auto ws = DBEngine().Workspaces(0);
    EXPECT_EQ(expectError([&] { ws->OpenDatabase(tmp.file("p.db")); }), err::NotValidPassword);
    EXPECT_EQ(expectError([&] { ws->OpenDatabase(tmp.file("p.db"), false, false, ";pwd=wrong"); }), err::NotValidPassword);
    ConnectOptions opts;
    opts.password = "pa;ss'word";
    opts.hasPassword = true;
    EXPECT_NO_THROW(ws->OpenDatabase(tmp.file("p.db"), false, false, opts));
    // A database without a password ignores one given.
    newDb("plain.db")->Close();
    EXPECT_NO_THROW(ws->OpenDatabase(tmp.file("plain.db"), false, false, ";pwd=anything"));
}

TEST_F(DaoTest, ANewPasswordThatFailsHalfWayLeavesTheOldOneNotAFileNoPasswordOpens) {
    // The old password's rows were deleted, and the new salt stored, each
    // at once: when storing the new hash failed, the file kept a salt
    // without a hash, and neither password opened it any more.
    newDb("p.db")->NewPassword("", "old");
    {
        vtest::OtherProgram other(tmp.file("p.db"));
        other.Exec("CREATE TRIGGER NoHash BEFORE INSERT ON MSysDb WHEN NEW.Name = 'PasswordHash' "
                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    auto ws = DBEngine().Workspaces(0);
    {
        auto db = ws->OpenDatabase(tmp.file("p.db"), false, false, ";pwd=old");
        EXPECT_NE(expectError([&] { db->NewPassword("old", "new"); }), 0);
    }
    EXPECT_NO_THROW(ws->OpenDatabase(tmp.file("p.db"), false, false, ";pwd=old")->Close());
    EXPECT_EQ(expectError([&] { ws->OpenDatabase(tmp.file("p.db"), false, false, ";pwd=new"); }), err::NotValidPassword);
}

TEST_F(DaoTest, BadInputGivesNumberedErrorsAndLeavesTheFileAsItWas) {
    auto ws = DBEngine().Workspaces(0);
    EXPECT_EQ(expectError([&] { ws->OpenDatabase(tmp.file("nope.db")); }), err::FileNotFound);
    {
        std::ofstream f(tmp.file("text.db"));
        f << "this is not a database, just some text that is long enough to look like a header........";
    }
    EXPECT_EQ(expectError([&] { ws->OpenDatabase(tmp.file("text.db")); }), err::NotADatabase);
    auto db = typesDb();
    EXPECT_EQ(expectError([&] { db->OpenRecordset("NoSuchTable"); }), err::InputTableNotFound);
    EXPECT_EQ(expectError([&] { db->OpenRecordset("SELECT * FROM NoSuchTable"); }), err::InputTableNotFound);
    EXPECT_EQ(expectError([&] { db->OpenRecordset("SELECT Nope FROM Types"); }), err::ParametersExpected);
    EXPECT_NE(expectError([&] { db->OpenRecordset("SELECT FROM WHERE"); }), 0);
    EXPECT_EQ(expectError([&] { db->TableDefs()("Nope"); }), err::ItemNotFound);
    EXPECT_EQ(expectError([&] { db->TableDefs().Delete("Nope"); }), err::ItemNotFound);
    auto dup = db->CreateTableDef("Types");
    dup->Fields().Append(dup->CreateField("X", dbLong));
    EXPECT_EQ(expectError([&] { db->TableDefs().Append(dup); }), err::TableExists);
    EXPECT_EQ(db->TableDefs()("Types")->Fields().Count(), 10); // unchanged
    auto rs = db->OpenRecordset("Types");
    EXPECT_EQ(expectError([&] { rs->Fields("Nope"); }), err::ItemNotFound);
}

TEST_F(DaoTest, AFileLockedByAnotherConnectionIsReported) {
    newDb("lock.db")->Close();
    auto first = DBEngine().Workspaces(0)->OpenDatabase(tmp.file("lock.db"), true);
    auto ws2 = DBEngine().CreateWorkspace("second", "admin", "");
    EXPECT_EQ(expectError([&] { ws2->OpenDatabase(tmp.file("lock.db")); }), err::FileLocked);
}

TEST_F(DaoTest, ADatabaseInAFolderNobodyMayWriteToIsReadOnlyOrCannotBeOpenedInsteadOfAFileThatCannotBeFound) {
    // A change needs a journal file beside the database, which that folder
    // refuses; the database itself is there.
    std::filesystem::create_directory(tmp.file("shelf"));
    const std::string path = tmp.file("shelf/kept.db");
    {
        auto db = DBEngine().CreateDatabase(path, dbLangGeneral);
        makeIntTable(*db, "Kept");
        db->Execute("INSERT INTO Kept (V) VALUES (7)");
        db->Close();
        // Another program's file in WAL mode, read through a shared-memory
        // file beside it that the folder then refuses.
        vtest::OtherProgram other(tmp.file("shelf/wal.db"));
        other.Exec("PRAGMA journal_mode = WAL");
        other.Exec("CREATE TABLE Kept (V INTEGER)");
    }
    vtest::ReadOnlyPath folder(tmp.file("shelf"));
    if (!folder.Effective()) GTEST_SKIP() << "this system cannot make a folder read-only";
    EXPECT_EQ(expectError([&] { DBEngine().Workspaces(0)->OpenDatabase(tmp.file("shelf/wal.db")); }), 3051)
        << "a file that cannot be opened, not one that cannot be found";
    auto db = DBEngine().Workspaces(0)->OpenDatabase(path);
    const struct { std::function<void()> act; const char* why; } cases[] = {
        {[&] { db->Execute("INSERT INTO Kept (V) VALUES (8)"); }, "an SQL statement"},
        {[&] { makeIntTable(*db, "More"); }, "a new table"},
        {[&] { daotest::AddRows(*db->OpenRecordset("Kept", dbOpenDynaset), "V", {Variant(9L)}); }, "a recordset's new row"},
    };
    for (const auto& c : cases) EXPECT_EQ(expectError(c.act), err::ReadOnly) << c.why;
    // Read as before.
    auto rs = db->OpenRecordset("SELECT Count(*) AS n, Max(V) AS m FROM Kept", dbOpenSnapshot);
    EXPECT_EQ(rs->Fields("n")->Value().ToString() + " " + rs->Fields("m")->Value().ToString(), "1 7");
    rs->Close();
    db->Close();
}

TEST_F(DaoTest, AFileMadeByTheSqliteToolOpensWithMappedTypes) {
    std::string path = tmp.file("foreign.sqlite");
    vtest::OtherProgram(path).Exec(
        "CREATE TABLE sales (id INTEGER PRIMARY KEY, region TEXT, city VARCHAR(30), amount REAL, qty INT, note CLOB,"
        " sold DATE, b BYTE, i2 INT2, i8 INT8, ll LONGLONG, tally COUNTER, cash MONEY, uid UNIQUEIDENTIFIER, tm TIME,"
        " f24 FLOAT(24), r4 REAL4, pic IMAGE, memo MEMO, raw BINARY, price DECIMAL(10, 2), tag UUID);"
        " INSERT INTO sales (region, city, amount, qty, note, sold) VALUES ('north', 'Oslo', 10.5, 2, 'x',"
        " '2021-03-04'), ('North', 'Bergen', 4.5, 1, NULL, NULL), ('south', 'Rome', 7.25, 3, NULL, NULL);"
        " UPDATE sales SET price = 'n/a', tag = '1b4e28ba-2fa1-11d2-883f-0016d3cca427' WHERE city = 'Rome';");
    auto db = DBEngine().OpenDatabase(path);
    auto td = db->TableDefs()("SALES");
    // The kind of value each type name (this engine's, or another engine's
    // for the same kind) stands for, and the bytes it takes; a text or bytes
    // of no declared length may take the most a Text or Binary field holds, 255.
    const struct { const char* field; int type; long size; } types[] = {
        {"id", dbLong, 4},          {"region", dbText, 255}, {"city", dbText, 30},    {"amount", dbDouble, 8},
        {"qty", dbLong, 4},         {"note", dbMemo, 0},     {"sold", dbDate, 8},     {"b", dbByte, 1},
        {"i2", dbInteger, 2},       {"i8", dbBigInt, 8},     {"ll", dbBigInt, 8},     {"tally", dbLong, 4},
        {"cash", dbCurrency, 8},    {"uid", dbGUID, 16},     {"tm", dbDate, 8},       {"f24", dbSingle, 4},
        {"r4", dbSingle, 4},        {"pic", dbLongBinary, 0}, {"memo", dbMemo, 0},
        {"raw", dbBinary, 255},
        {"price", dbDouble, 8}, // a number type: a text stored in it does not make it a Text field
        {"tag", dbText, 255},   // a name no kind of value here has: the texts it holds
    };
    for (const auto& t : types) {
        EXPECT_EQ(td->Fields()(t.field)->Type(), t.type) << t.field;
        EXPECT_EQ(td->Fields()(t.field)->Size(), t.size) << t.field;
    }
    EXPECT_TRUE(td->Fields()("id")->Attributes() & dbAutoIncrField);
    // Grouping and sorting follow the General order there too: north and North are one group.
    auto rs = db->OpenRecordset("SELECT region, Sum(amount) AS total FROM sales GROUP BY region ORDER BY region", dbOpenSnapshot);
    ASSERT_FALSE(rs->EOF_());
    EXPECT_TRUE(NamesEqual(rs->Fields("region")->Value().ToString(), "north"));
    EXPECT_DOUBLE_EQ(rs->Fields("total")->Value().ToDouble(), 15.0);
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("region")->Value().ToString(), "south");
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    auto d = db->OpenRecordset("SELECT sold FROM sales WHERE city = 'oslo'", dbOpenSnapshot);
    EXPECT_EQ(d->Fields(0)->Value().Type(), vbDate);
    EXPECT_EQ(d->Fields(0)->Value().ToString(), "2021-03-04");
}

TEST_F(DaoTest, SavedQueriesAreSourcesLikeTablesAndParameterQueriesFail) {
    auto db = typesDb();
    daotest::ExecuteEach(*db, {"INSERT INTO Types (L, D, T) VALUES (1, 2.5, 'a')", "INSERT INTO Types (L, D, T) VALUES (2, 3.5, 'b')"});
    db->CreateQueryDef("qBig", "SELECT [T], [D] * 2 AS Twice, L FROM Types WHERE L > 1;");
    db->CreateQueryDef("qAsk", "SELECT * FROM Types WHERE L > [Enter the minimum]");
    auto q = db->QueryDefs()("QBIG");
    EXPECT_EQ(q->Type(), dbQSelect);
    EXPECT_EQ(q->Fields()("T")->Type(), dbText);
    EXPECT_EQ(q->Fields()("L")->Type(), dbLong);
    auto rs = db->OpenRecordset("qBig");
    ASSERT_FALSE(rs->EOF_());
    EXPECT_DOUBLE_EQ(rs->Fields("Twice")->Value().ToDouble(), 7.0);
    // Other SQL can read the stored query like a table.
    auto rs2 = db->OpenRecordset("SELECT Count(*) AS n FROM qBig", dbOpenSnapshot);
    EXPECT_EQ(rs2->Fields(0)->Value().ToLong(), 1);
    EXPECT_EQ(expectError([&] { db->OpenRecordset("qAsk"); }), err::ParametersExpected);
    EXPECT_EQ(expectError([&] { db->OpenRecordset("qAsk", dbOpenDynaset, dbReadOnly | dbSeeChanges); }), err::ParametersExpected);
    db->QueryDefs().Delete("qBig");
    EXPECT_EQ(expectError([&] { db->OpenRecordset("qBig"); }), err::InputTableNotFound);
}

TEST_F(DaoTest, ExternalDatabaseClauseReadsAnotherFile) {
    auto other = newDb("other.db");
    makeIntTable(*other, "Src", dbDouble);
    daotest::ExecuteEach(*other, {"INSERT INTO Src (V) VALUES (1.5)", "INSERT INTO Src (V) VALUES (2.5)"});
    auto db = newDb();
    auto rs = db->OpenRecordset("SELECT Sum(V) AS s FROM Src IN '" + tmp.file("other.db") + "'", dbOpenSnapshot);
    EXPECT_DOUBLE_EQ(rs->Fields("s")->Value().ToDouble(), 4.0);
}

TEST_F(DaoTest, TwoExternalDatabasesStayApartOnOneConnection) {
    for (const char* name : {"x.db", "y.db"}) {
        auto other = newDb(name);
        makeIntTable(*other, "Src");
        other->Execute(std::string("INSERT INTO Src (V) VALUES (") + (name[0] == 'x' ? "1" : "2") + ")");
    }
    auto db = newDb();
    auto fromX = db->OpenRecordset("SELECT V FROM Src IN '" + tmp.file("x.db") + "'", dbOpenSnapshot);
    auto fromY = db->OpenRecordset("SELECT V FROM Src IN '" + tmp.file("y.db") + "'", dbOpenSnapshot);
    auto againX = db->OpenRecordset("SELECT V FROM Src IN '" + tmp.file("x.db") + "'", dbOpenSnapshot);
    EXPECT_EQ(fromX->Fields(0)->Value().ToLong(), 1);
    EXPECT_EQ(fromY->Fields(0)->Value().ToLong(), 2);
    EXPECT_EQ(againX->Fields(0)->Value().ToLong(), 1);
}

TEST_F(DaoTest, ARecordsetOfAClosedDatabaseFailsCleanly) {
    auto db = typesDb();
    db->Execute("INSERT INTO Types (L) VALUES (1)");
    auto rs = db->OpenRecordset("SELECT * FROM Types", dbOpenSnapshot);
    auto field = rs->Fields("L");
    // Pending values: of a row being added in a recordset closed, of an edit in one whose database is closed.
    auto closed = db->OpenRecordset("Types", dbOpenDynaset);
    closed->AddNew();
    closed->Fields("L")->SetValue(5);
    closed->Close();
    auto editing = db->OpenRecordset("Types", dbOpenDynaset);
    editing->Edit();
    editing->Fields("L")->SetValue(5);
    db->Close();
    EXPECT_EQ(expectError([&] { rs->MoveNext(); }), err::ObjectClosed);
    EXPECT_EQ(expectError([&] { field->Value(); }), err::ObjectClosed);
    EXPECT_EQ(expectError([&] { closed->Fields("L")->Value(); }), err::ObjectClosed);
    EXPECT_EQ(expectError([&] { editing->Fields("L")->Value(); }), err::ObjectClosed);
    EXPECT_EQ(expectError([&] { db->TableDefs(); }), err::ObjectClosed);
}

TEST_F(DaoTest, DuplicateKeysAreRefused) {
    auto db = newDb();
    auto td = daotest::NewTableDef(*db, "F", {{"Scenario_ID", dbLong}, {"FieldDef_Name", dbText, 64}});
    daotest::AddIndex(*td, "PrimaryKey", {"Scenario_ID", "FieldDef_Name"}, true);
    db->TableDefs().Append(td);
    daotest::ExecuteEach(*db, {"INSERT INTO F VALUES (1, 'x')", "INSERT INTO F VALUES (2, 'x')"});
    EXPECT_EQ(expectError([&] { db->Execute("INSERT INTO F VALUES (1, 'X')"); }), err::DuplicateKey);
}

TEST_F(DaoTest, AnIndexAppendedToOrDeletedFromAStoredTableChangesTheFileInsteadOfOnlyTheList) {
    const std::string path = tmp.file("idx.db");
    newDb("idx.db")->Close();
    // Another program's table, with a unique index of its own: V repeats, S does not.
    vtest::OtherProgram(path).Exec("CREATE TABLE T (V INT, S TEXT); CREATE UNIQUE INDEX own ON T (S);"
                                   "INSERT INTO T VALUES (1, 'a'), (1, 'b');");
    auto indexNames = [&] {
        std::string names;
        auto db = DBEngine().OpenDatabase(path);
        for (const auto& ix : db->TableDefs()("T")->Indexes()) names += ix->Name() + ";";
        db->Close();
        return names;
    };
    auto append = [&](const char* name, const char* field, bool unique, bool primary) {
        auto db = DBEngine().OpenDatabase(path);
        auto td = db->TableDefs()("T");
        auto ix = td->CreateIndex(name);
        ix->Fields().Append(ix->CreateField(field));
        ix->SetUnique(unique);
        ix->SetPrimary(primary);
        return expectError([&] { td->Indexes().Append(ix); });
    };
    struct Case {
        const char* name;
        const char* field;
        bool unique, primary;
        long error;
        const char* listed; // the indexes a reopened file lists
        const char* reason;
    } cases[] = {
        {"UV", "V", true, false, err::DuplicateKey, "own;", "V repeats: no unique index is made"},
        {"PV", "V", false, true, err::DuplicateKey, "own;", "a primary key is unique too"},
        {"IV", "V", false, false, 0, "own;IV;", "a plain index takes repeats; the other program's stays listed"},
        {"PS", "S", false, true, 0, "own;IV;PS;", "S repeats nothing"},
        {"P2", "V", false, true, 3283, "own;IV;PS;", "a second primary key"},
        {"X", "Nope", false, false, err::ItemNotFound, "own;IV;PS;", "no such field"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(append(c.name, c.field, c.unique, c.primary), c.error) << c.reason;
        EXPECT_EQ(indexNames(), c.listed) << c.reason;
    }
    auto db = DBEngine().OpenDatabase(path);
    EXPECT_EQ(expectError([&] { db->Execute("INSERT INTO T VALUES (2, 'b')"); }), err::DuplicateKey);
    db->TableDefs()("T")->Indexes().Delete("PS");
    db->TableDefs()("T")->Indexes().Delete("own");
    db->Execute("INSERT INTO T VALUES (2, 'b')"); // neither key holds any more
    db->Close();
    EXPECT_EQ(indexNames(), "IV;");
}

} // namespace

// Last of a grouped query took a group's rows in the order SQLite's sorter
// threads merged them, which timing decides: over 2,000,000 records Last
// gave a record some 50,000 before a group's end, another from run to run.
// So did a saved query read as a table and an action query that writes one.
// Record i of the table has G = 7i mod 3 and X = i, so a group's first X is
// its G (0, 1, 2) and its last the largest i below 2,000,000 of that G.
TEST_F(DaoTest, FirstAndLastOfALargeGroupedQueryAreTheGroupsFirstAndLastRecords) {
    const long n = 2000000;
    newDb()->Close();
    vtest::OtherProgram(tmp.file("test.db"))
        .Exec("CREATE TABLE T (G LONG, X LONG); WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < " +
              std::to_string(n - 1) + ") INSERT INTO T SELECT (i * 7) % 3, i FROM c; CREATE TABLE R (G LONG, F LONG, L LONG);");
    auto db = DBEngine().OpenDatabase(tmp.file("test.db"));
    db->CreateQueryDef("qFirstLast", "SELECT G, First(X) AS F, Last(X) AS L FROM T GROUP BY G");
    const struct {
        const char* action; // run first, then R read
        const char* read;
        const char* why;
    } rows[] = {
        {nullptr, "SELECT G, First(X) AS F, Last(X) AS L FROM T GROUP BY G", "the grouped query itself"},
        {nullptr, "SELECT G, F, L FROM qFirstLast", "the saved query read as a table"},
        {"INSERT INTO R SELECT * FROM qFirstLast", "SELECT G, F, L FROM R ORDER BY G", "an append of its groups"},
        {"SELECT G, First(X) AS F, Last(X) AS L INTO S FROM T GROUP BY G", "SELECT G, F, L FROM S ORDER BY G", "a make-table query"},
    };
    for (int run = 0; run < 2; ++run) {
        for (const auto& row : rows) {
            if (row.action) {
                db->Execute("DELETE FROM R");
                if (db->TableDefs().Find("S")) db->TableDefs().Delete("S");
                db->Execute(row.action);
            }
            auto rs = db->OpenRecordset(row.read, dbOpenDynaset, dbReadOnly);
            for (long g = 0; g < 3; ++g, rs->MoveNext()) {
                ASSERT_FALSE(rs->EOF_()) << row.why;
                long last = n - 1;
                while (last * 7 % 3 != g) --last;
                EXPECT_EQ(rs->Fields("G")->Value().ToLong(), g) << row.why;
                EXPECT_EQ(rs->Fields("F")->Value().ToLong(), g) << row.why << ' ' << run;
                EXPECT_EQ(rs->Fields("L")->Value().ToLong(), last) << row.why << ' ' << run;
            }
        }
    }
}
