// The PostgreSQL engine behind the datasets: names and passwords, types both ways, keys the server
// makes, two sessions on one database and a session lost mid-story. Every test but the name tests
// needs the test server (ORVEL_PG, started by ./run test) and fails without it.
#include "tests/support/data/DataFixtures.h"

#include "orvel/host/core/Exceptions.h"
#include "orvel/host/core/SysUtils.h"
#include "orvel/host/data/DataSource.h"

#include <gtest/gtest.h>

using namespace orvel;
using namespace orvel::test;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(PostgresNames, ServerNamesAreToldFromFileNamesAndPasswordsAreMaskedInEveryForm) {
    EXPECT_TRUE(IsPostgresName("postgresql://localhost/shop"));
    EXPECT_TRUE(IsPostgresName("postgres://u@host:5433/shop"));
    EXPECT_TRUE(IsPostgresName("host=/tmp dbname=shop"));
    EXPECT_TRUE(IsPostgresName("  dbname = shop"));
    EXPECT_FALSE(IsPostgresName("shop.db"));
    EXPECT_FALSE(IsPostgresName(":memory:"));
    EXPECT_FALSE(IsPostgresName("/data/a=b.db"));
    EXPECT_FALSE(IsPostgresName(""));

    EXPECT_EQ(MaskPassword("postgresql://ann:s3cret@db.example/shop?sslmode=require"),
              "postgresql://ann:****@db.example/shop?sslmode=require");
    EXPECT_EQ(MaskPassword("postgresql://ann@db/shop?password=s3cret&sslmode=require"),
              "postgresql://ann@db/shop?password=****&sslmode=require");
    EXPECT_EQ(MaskPassword("host=db user=ann password=s3cret dbname=shop"),
              "host=db user=ann password=**** dbname=shop");
    EXPECT_EQ(MaskPassword("host=db PASSWORD = 'two words \\' quote' dbname=shop"),
              "host=db PASSWORD = **** dbname=shop");
    // A user name with an at sign and no password keeps its text.
    EXPECT_EQ(MaskPassword("postgresql://ann@db/shop"), "postgresql://ann@db/shop");
    EXPECT_EQ(MaskPassword("shop.db"), "shop.db");
}

TEST(PostgresEngine, AFailedConnectionNamesTheServerButNeverThePassword) {
    for (const std::string& name :
         {std::string("host=/nonexistent/orvel dbname=shop user=ann password=s3cret"),
          std::string("postgresql://ann:s3cret@/shop?host=/nonexistent/orvel")}) {
        TDatabase db(nullptr);
        db.SetDatabaseName(name);
        std::string message = DatabaseErrorOf([&] { db.Open(); });
        EXPECT_TRUE(Contains(message, "Cannot connect to the database server")) << message;
        EXPECT_TRUE(Contains(message, "****")) << message;
        EXPECT_FALSE(Contains(message, "s3cret")) << message;
        EXPECT_FALSE(db.GetConnected());
    }
}

TEST(PostgresEngine, ValuesOfEveryTypeGoThroughTablesAndQueriesUnchanged) {
    TTestDatabase db(TStorage::Server);
    db.Execute("CREATE TABLE KINDS (ID SERIAL PRIMARY KEY, I INTEGER, B BIGINT, N NUMERIC(10,2), "
               "F DOUBLE PRECISION, FLAG BOOLEAN, D DATE, TS TIMESTAMP, T TEXT, V VARCHAR(20), "
               "PIC BYTEA)");
    auto t = db.OpenTable("KINDS");
    EXPECT_EQ(t->FieldByName("I")->DataType(), ftInteger);
    EXPECT_EQ(t->FieldByName("B")->DataType(), ftLargeint);
    EXPECT_EQ(t->FieldByName("N")->DataType(), ftFloat);
    EXPECT_EQ(t->FieldByName("FLAG")->DataType(), ftBoolean);
    EXPECT_EQ(t->FieldByName("D")->DataType(), ftDate);
    EXPECT_EQ(t->FieldByName("TS")->DataType(), ftDateTime);
    EXPECT_EQ(t->FieldByName("V")->Size(), 20);
    EXPECT_EQ(t->FieldByName("PIC")->DataType(), ftBlob);
    // The serial key is the server's to give: not required.
    EXPECT_FALSE(t->FieldByName("ID")->GetRequired());

    std::string bytes("\x00\x01\xff\x89PNG\r\n\x1a\n\\x", 13);
    t->Insert();
    t->FieldByName("I")->SetAsInteger(-42);
    t->FieldByName("B")->SetAsLargeInt(5000000000LL);
    t->FieldByName("N")->SetAsFloat(12.5);
    t->FieldByName("F")->SetAsFloat(0.1);
    t->FieldByName("FLAG")->SetAsBoolean(true);
    t->FieldByName("D")->SetAsString("2024-02-29");
    t->FieldByName("TS")->SetValue(Variant(std::string("2024-02-29 13:45:10")));
    t->FieldByName("T")->SetAsString("Grüße, 'quoted' \"and\" ?");
    t->FieldByName("V")->SetAsString("short");
    t->FieldByName("PIC")->SetValue(Variant(bytes));
    t->Post();
    // RETURNING told the key the server gave.
    EXPECT_EQ(t->FieldByName("ID")->GetAsInteger(), 1);

    t->Close();
    t->Open();
    EXPECT_EQ(t->FieldByName("I")->GetAsInteger(), -42);
    EXPECT_EQ(t->FieldByName("B")->GetAsLargeInt(), 5000000000LL);
    EXPECT_DOUBLE_EQ(t->FieldByName("N")->GetAsFloat(), 12.5);
    EXPECT_DOUBLE_EQ(t->FieldByName("F")->GetAsFloat(), 0.1);
    EXPECT_TRUE(t->FieldByName("FLAG")->GetAsBoolean());
    EXPECT_EQ(db.Scalar("SELECT D FROM KINDS").AsString(), "2024-02-29");
    EXPECT_EQ(db.Scalar("SELECT TS FROM KINDS").AsString(), "2024-02-29 13:45:10");
    EXPECT_EQ(t->FieldByName("T")->GetAsString(), "Grüße, 'quoted' \"and\" ?");
    EXPECT_EQ(t->FieldByName("PIC")->GetValue().AsString(), bytes);
    EXPECT_EQ(db.Scalar("SELECT length(PIC) FROM KINDS").AsInt64(), 13);

    // Booleans are found by the numbers the host keeps them as.
    EXPECT_TRUE(t->Locate("FLAG", Variant(true)));
    auto q = db.OpenQuery("SELECT FLAG, B, PIC FROM KINDS");
    EXPECT_EQ(q->FieldByName("FLAG")->DataType(), ftBoolean);
    EXPECT_TRUE(q->FieldByName("FLAG")->GetAsBoolean());
    EXPECT_EQ(q->FieldByName("PIC")->GetValue().AsString(), bytes);
}

// A column made with quotes in capitals only ("SD") is quoted back as it is, beside one made
// without quotes (shown in capitals, folded back) and one with capitals of its own.
TEST(PostgresEngine, NamesInCapitalsMadeWithQuotesAreReadAndWrittenAsTheyAre) {
    TTestDatabase db(TStorage::Server);
    db.Execute("CREATE TABLE \"Dated\" (ID INTEGER PRIMARY KEY, \"SD\" INTEGER, \"Name\" "
               "VARCHAR(20))");
    auto t = db.OpenTable("Dated");
    ASSERT_NE(t->FindField("SD"), nullptr);
    t->Insert();
    t->FieldByName("ID")->SetAsInteger(1);
    t->FieldByName("SD")->SetAsInteger(7);
    t->FieldByName("Name")->SetAsString("first");
    t->Post();
    t->Close();
    t->Open();
    ASSERT_TRUE(t->Locate("SD", Variant(7)));
    t->Edit();
    t->FieldByName("SD")->SetAsInteger(8);
    t->Post();
    EXPECT_EQ(db.Scalar("SELECT \"SD\" FROM \"Dated\" WHERE ID = 1").AsInt64(), 8);
    auto q = db.OpenQuery("SELECT \"SD\", ID FROM \"Dated\"");
    EXPECT_EQ(q->FieldByName("SD")->GetAsInteger(), 8);
}

TEST(PostgresEngine,
     LocateMatchesCaseAndPrefixesAsOnEveryEngineAndValuesOfAnotherTypeMatchNothing) {
    TTestDatabase db(TStorage::Server);
    auto t = db.OpenTable("ITEMS", "CODE");
    EXPECT_TRUE(t->Locate("NAME", Variant("ITEM 3"), loCaseInsensitive));
    EXPECT_EQ(t->FieldByName("CODE")->GetAsInteger(), 30);
    EXPECT_FALSE(t->Locate("NAME", Variant("ITEM 4"), 0));
    EXPECT_TRUE(t->Locate("NAME", Variant("item 4"),
                          static_cast<TLocateOptions>(loCaseInsensitive | loPartialKey)));
    EXPECT_EQ(t->FieldByName("CODE")->GetAsInteger(), 40);
    // A pattern character in the text is plain text.
    EXPECT_FALSE(t->Locate("NAME", Variant("Item_"), loPartialKey));
    // Text for an integer column finds nothing (and the cursor stays).
    EXPECT_FALSE(t->Locate("CODE", Variant("not a number")));
    EXPECT_EQ(t->FieldByName("CODE")->GetAsInteger(), 40);
}

// Two sessions on one database: each sees the other's changes when it reads again, and two edits
// of one record never write another record or vanish without a word.
TEST(PostgresSessions, TwoEditsOfOneRecordEndOnThatRecordOrWithAClearError) {
    TTestDatabase db(TStorage::Server);
    TDatabase second(nullptr);
    second.SetDatabaseName(db.FileName());
    second.Open();
    auto first = db.OpenTable("ORGANIZATION", "PARENT_ID");
    TOwned<TTable> other(new TTable(nullptr));
    other->SetDatabase(&second);
    other->SetTableName("ORGANIZATION");
    other->SetIndexFieldNames("PARENT_ID");
    other->Open();

    ASSERT_TRUE(first->Locate("ID", Variant(3)));
    ASSERT_TRUE(other->Locate("ID", Variant(3)));
    first->Edit();
    first->FieldByName("NAME")->SetAsString("North (first)");
    other->Edit();
    other->FieldByName("NAME")->SetAsString("North (second)");
    first->Post();
    other->Post();
    // The later post wins on the same record; no other record changed.
    EXPECT_EQ(db.Scalar("SELECT NAME FROM ORGANIZATION WHERE ID = 3").AsString(), "North (second)");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM ORGANIZATION WHERE NAME LIKE 'North%'").AsInt64(), 1);
    first->Refresh();
    EXPECT_EQ(first->FieldByName("NAME")->GetAsString(), "North (second)");

    // A record the other session deleted cannot be written: a clear error, nothing written.
    ASSERT_TRUE(first->Locate("ID", Variant(4)));
    second.Execute("DELETE FROM ORGANIZATION WHERE ID = 4");
    // Edit reads the record again, or the post finds it gone: either way a clear error.
    std::string message = DatabaseErrorOf([&] {
        first->Edit();
        first->FieldByName("NAME")->SetAsString("South again");
        first->Post();
    });
    EXPECT_TRUE(Contains(message, "not found")) << message;
    if (first->State() == dsEdit) first->Cancel();
    EXPECT_EQ(db.Count("ORGANIZATION"), 7);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM ORGANIZATION WHERE NAME = 'South again'").AsInt64(),
              0);

    // A row inserted by the other session is seen after the next read, and its bookmark holds.
    second.Execute("INSERT INTO ORGANIZATION (PARENT_ID, NAME) VALUES (2, 'West')");
    first->SetRange({Variant(2)}, {Variant(2)});
    EXPECT_EQ(first->RecordCount(), 2);
    ASSERT_TRUE(first->Locate("NAME", Variant("West")));
    TBookmark west = first->GetBookmark();
    second.Execute("UPDATE ORGANIZATION SET NAME = 'Westward' WHERE NAME = 'West'");
    ASSERT_TRUE(first->BookmarkValid(west));
    first->GotoBookmark(west);
    EXPECT_EQ(first->FieldByName("NAME")->GetAsString(), "Westward");
    second.Execute("DELETE FROM ORGANIZATION WHERE NAME = 'Westward'");
    EXPECT_FALSE(first->BookmarkValid(west));
    other->Close();
}

// The server ends a session: a clear error, nothing half written, and the next open works.
TEST(PostgresSessions, ALostSessionRaisesAClearErrorWritesNothingAndReconnectsOnTheNextOpen) {
    TTestDatabase db(TStorage::Server);
    auto t = db.OpenTable("ORGANIZATION", "PARENT_ID");
    auto terminate = [&db] {
        int64_t pid = db.Scalar("SELECT pg_backend_pid()").AsInt64();
        auto killer = OpenSqlConnection(TestServer());
        killer->Execute("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    };

    // A post reads before it writes: the read finds the session gone and opens it again, so the
    // record is written once, on the new session.
    ASSERT_TRUE(t->Locate("ID", Variant(3)));
    t->Edit();
    t->FieldByName("NAME")->SetAsString("Lost");
    terminate();
    t->Post();
    EXPECT_EQ(db.Scalar("SELECT NAME FROM ORGANIZATION WHERE ID = 3").AsString(), "Lost");

    // A write that meets the lost session is not repeated (it might have been stored): it fails
    // clearly, and the next statement runs on a new session.
    terminate();
    std::string message =
        DatabaseErrorOf([&] { db.Execute("UPDATE ORGANIZATION SET NAME = 'Gone' WHERE ID = 4"); });
    EXPECT_TRUE(Contains(message, "connection to the database server was lost")) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_EQ(db.Scalar("SELECT NAME FROM ORGANIZATION WHERE ID = 4").AsString(), "South");

    // Lost inside a transaction: nothing of it is kept, and writing on refuses until rolled back.
    db.Execute("BEGIN");
    db.Execute("UPDATE ORGANIZATION SET NAME = 'Half' WHERE ID = 5");
    terminate();
    EXPECT_TRUE(Contains(
        DatabaseErrorOf([&] { db.Execute("UPDATE ORGANIZATION SET NAME = 'Rest'"); }), "lost"));
    EXPECT_TRUE(Contains(DatabaseErrorOf([&] { db.Execute("COMMIT"); }), "roll it back"));
    db.Execute("ROLLBACK");
    EXPECT_EQ(db.Scalar("SELECT NAME FROM ORGANIZATION WHERE ID = 5").AsString(), "Engineering");
    EXPECT_EQ(
        db.Scalar("SELECT COUNT(*) FROM ORGANIZATION WHERE NAME IN ('Half', 'Rest')").AsInt64(), 0);

    // The view reopens on the new session.
    terminate();
    t->Close();
    t->Open();
    EXPECT_EQ(t->RecordCount(), 8);
    EXPECT_TRUE(t->Locate("NAME", Variant("Lost")));
}

TEST(PostgresEngine, RoundTripsAreCountedAndStatementsAreReused) {
    TTestDatabase db(TStorage::Server);
    auto t = db.OpenTable("ORGANIZATION", "PARENT_ID");
    TSqlConnection& connection = db.Database().Connection();
    auto twoRanges = [&] {
        int64_t before = connection.RoundTrips();
        t->SetRange({Variant(2)}, {Variant(2)});
        EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "North");
        t->SetRange({Variant(5)}, {Variant(5)});
        EXPECT_EQ(t->FieldByName("NAME")->GetAsString(), "Research");
        return connection.RoundTrips() - before;
    };
    auto prepared = [&] {
        return db.Scalar("SELECT COUNT(*) FROM pg_prepared_statements").AsInt64();
    };
    twoRanges();
    int64_t statements = prepared();
    // The same statements run again without being prepared again, one round trip per range (the
    // count asked for above is one statement more).
    EXPECT_EQ(twoRanges(), 2);
    EXPECT_EQ(prepared(), statements + 1);
    // A statement's first run is one round trip too: it is prepared on the way.
    auto fresh = connection.Prepare("SELECT NAME FROM ORGANIZATION WHERE ID = ?");
    fresh->BindInt64(0, 7);
    int64_t before = connection.RoundTrips();
    ASSERT_TRUE(fresh->Step());
    EXPECT_EQ(fresh->ColumnText(0), "Branch office");
    EXPECT_EQ(connection.RoundTrips() - before, 1);
}

TEST(PostgresEngine, AStatementThatFailsOnItsFirstRunLeavesTheSessionUsable) {
    TTestDatabase db(TStorage::Server);
    TSqlConnection& connection = db.Database().Connection();
    auto broken = connection.Prepare("SELECT NO_SUCH_COLUMN FROM ORGANIZATION");
    std::string message = DatabaseErrorOf([&] { broken->Step(); });
    EXPECT_TRUE(Contains(message, "no_such_column")) << message;
    // The failure is reported again, not taken for a prepared statement.
    EXPECT_TRUE(Contains(DatabaseErrorOf([&] { broken->Step(); }), "no_such_column"));
    // A write that breaks a rule on its first run writes nothing, and the session goes on.
    auto insert = connection.Prepare("INSERT INTO ORGANIZATION (ID, NAME) VALUES (?, ?)");
    insert->BindInt64(0, 1);
    insert->BindText(1, "Twice");
    EXPECT_NE(DatabaseErrorOf([&] { insert->Step(); }), "(no error)");
    auto read = connection.Prepare("SELECT NAME FROM ORGANIZATION WHERE ID = ?");
    read->BindInt64(0, 1);
    ASSERT_TRUE(read->Step());
    EXPECT_EQ(read->ColumnText(0), "Head office");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM ORGANIZATION").AsInt64(), 8);
}

// Reads run together go out in one round trip; where they cannot, or one fails, each still
// gives its own rows or its own error at its first step.
TEST(PostgresEngine, StatementsRunTogetherInOneRoundTripAndEachKeepsItsRowsAndErrors) {
    TTestDatabase db(TStorage::Server);
    TSqlConnection& connection = db.Database().Connection();
    auto names =
        connection.Prepare("SELECT NAME FROM ORGANIZATION WHERE PARENT_ID = ? ORDER BY ID");
    auto one = connection.Prepare("SELECT NAME FROM ORGANIZATION WHERE ID = ?");
    auto together = [&](int64_t parent, int64_t id) {
        names->Reset();
        one->Reset();
        names->BindInt64(0, parent);
        one->BindInt64(0, id);
        int64_t before = connection.RoundTrips();
        connection.RunTogether({names.get(), one.get()});
        std::string read;
        while (names->Step())
            read += std::string(names->ColumnText(0)) + ";";
        while (one->Step())
            read += "|" + std::string(one->ColumnText(0));
        return std::pair{read, connection.RoundTrips() - before};
    };
    // Prepared on the way the first time, then run as prepared: one round trip each time.
    EXPECT_EQ(together(2, 7), std::pair(std::string("North;South;|Branch office"), int64_t{1}));
    EXPECT_EQ(together(1, 8), std::pair(std::string("Sales;Engineering;|Depot"), int64_t{1}));

    // Inside a transaction each runs on its own.
    db.Execute("BEGIN");
    EXPECT_EQ(together(5, 1), std::pair(std::string("Research;|Head office"), int64_t{2}));
    db.Execute("ROLLBACK");

    // A statement that fails on the server fails at its own first step, with the server's
    // message; the one beside it reads its rows, and the session goes on.
    auto failing = connection.Prepare("SELECT 1 / (ID - ?) FROM ORGANIZATION WHERE ID = 3");
    failing->BindInt64(0, 3);
    one->Reset();
    one->BindInt64(0, 6);
    connection.RunTogether({failing.get(), one.get()});
    EXPECT_TRUE(Contains(DatabaseErrorOf([&] { failing->Step(); }), "division by zero"));
    ASSERT_TRUE(one->Step());
    EXPECT_EQ(one->ColumnText(0), "Research");
    EXPECT_FALSE(one->Step());
    EXPECT_EQ(together(7, 4), std::pair(std::string("Depot;|South"), int64_t{1}));

    // A write is never sent ahead of its step.
    auto insert = connection.Prepare("INSERT INTO ORGANIZATION (ID, NAME) VALUES (?, 'Late')");
    insert->BindInt64(0, 9);
    one->Reset();
    one->BindInt64(0, 9);
    connection.RunTogether({one.get(), insert.get()});
    EXPECT_EQ(db.Count("ORGANIZATION"), 8);
    EXPECT_FALSE(one->Step());
}

// Rows handed over as the server sends them: read through, cut short, interleaved with other
// statements, failing half way or losing the session, the rows come in order and whole, and the
// session serves the next statement.
TEST(PostgresEngine, RowsHandedOverAsTheyComeKeepTheSessionUsableOnEveryPath) {
    TTestDatabase db(TStorage::Server);
    TSqlConnection& connection = db.Database().Connection();
    auto series = connection.Prepare(
        "SELECT x, 'Row ' || x, CASE WHEN x % 7 = 0 THEN NULL ELSE -x END "
        "FROM generate_series(1, ?) x");
    auto one = connection.Prepare("SELECT NAME FROM ORGANIZATION WHERE ID = ?");
    auto nameOf = [&](int64_t id) {
        one->Reset();
        one->BindInt64(0, id);
        return one->Step() ? std::string(one->ColumnText(0)) : std::string("(none)");
    };
    // Reads the rest of the series, checking each row follows the one before.
    auto readOn = [&](int64_t from) {
        int64_t x = from;
        while (series->Step()) {
            EXPECT_EQ(series->ColumnInt64(0), x + 1);
            EXPECT_EQ(series->ColumnText(1), "Row " + std::to_string(x + 1));
            if ((x + 1) % 7 == 0)
                EXPECT_EQ(series->ColumnType(2), TSqlType::Null);
            else
                EXPECT_EQ(series->ColumnInt64(2), -(x + 1));
            ++x;
        }
        return x;
    };
    auto stream = [&](int64_t rows) {
        series->Reset();
        series->BindInt64(0, rows);
        series->StreamNextRun();
    };

    // Another statement between the rows: the rest are read first, then the series goes on.
    stream(5000);
    EXPECT_EQ(readOn(0), 5000);
    stream(5000);
    for (int64_t x = 1; x <= 10; ++x) {
        ASSERT_TRUE(series->Step());
        EXPECT_EQ(series->ColumnInt64(0), x);
    }
    EXPECT_EQ(nameOf(2), "Sales");
    EXPECT_EQ(readOn(10), 5000);
    EXPECT_FALSE(series->Step());

    // Cut short by a reset, or by the statement's end: the session goes on at once.
    stream(100000);
    ASSERT_TRUE(series->Step());
    series->Reset();
    EXPECT_EQ(nameOf(3), "North");
    {
        auto dropped = connection.Prepare("SELECT x FROM generate_series(1, 100000) x");
        dropped->StreamNextRun();
        ASSERT_TRUE(dropped->Step());
    }
    EXPECT_EQ(nameOf(4), "South");
    // A run without rows, and a run that asks for nothing: the same rows as ever.
    stream(0);
    EXPECT_FALSE(series->Step());
    series->Reset();
    series->BindInt64(0, 3);
    EXPECT_EQ(readOn(0), 3);

    // Last in a pipeline: the statements before it keep their rows, one round trip in all, and
    // the session leaves the pipeline when the rows are read (a transaction then works).
    one->Reset();
    one->BindInt64(0, 5);
    stream(3000);
    int64_t before = connection.RoundTrips();
    connection.RunTogether({one.get(), series.get()});
    ASSERT_TRUE(one->Step());
    EXPECT_EQ(one->ColumnText(0), "Engineering");
    EXPECT_EQ(readOn(0), 3000);
    EXPECT_EQ(connection.RoundTrips() - before, 1);
    db.Execute("BEGIN");
    db.Execute("UPDATE ORGANIZATION SET NAME = 'Piped' WHERE ID = 6");
    db.Execute("COMMIT");
    EXPECT_EQ(nameOf(6), "Piped");
    // Left half read in the pipeline, then another statement: the same.
    one->Reset();
    one->BindInt64(0, 7);
    stream(3000);
    connection.RunTogether({one.get(), series.get()});
    ASSERT_TRUE(series->Step());
    EXPECT_EQ(nameOf(8), "Depot");
    EXPECT_EQ(readOn(1), 3000);

    // A failure after rows were handed over raises the server's message at the step that meets
    // it; the rows before it came in order.
    auto failing =
        connection.Prepare("SELECT 1000 / (x - 4000), x FROM generate_series(1, 8000) x");
    failing->StreamNextRun();
    int64_t reached = 0;
    std::string message = DatabaseErrorOf([&] {
        while (failing->Step())
            EXPECT_EQ(failing->ColumnInt64(1), ++reached);
    });
    EXPECT_TRUE(Contains(message, "division by zero")) << message;
    EXPECT_LT(reached, 4000);
    EXPECT_EQ(nameOf(2), "Sales");

    // The session lost while rows still come: a clear error, and the next read reconnects.
    int64_t pid = db.Scalar("SELECT pg_backend_pid()").AsInt64();
    stream(2000000);
    ASSERT_TRUE(series->Step());
    OpenSqlConnection(TestServer())
        ->Execute("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    message = DatabaseErrorOf([&] { readOn(1); });
    EXPECT_TRUE(Contains(message, "lost")) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_EQ(nameOf(2), "Sales");
}

} // namespace
