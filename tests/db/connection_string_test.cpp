#include "db/connection_string.h"

#include <gtest/gtest.h>

#include "actions/db_connect.h"
#include "db/access.h"
#include "db/data_source.h"
#include "support/message_of.h"

namespace kadrum {
namespace {

TEST(ConnectionString, ReadsBackAsItsEighteenSettings) {
  const auto settings = parse_connection_string(build_connection_string("/d/a b.db"));
  const std::vector<ConnectionSetting> expected = {
      {"Provider", "Microsoft.Jet.OLEDB.4.0"},
      {"User ID", "Admin"},
      {"Data Source", "/d/a b.db "},
      {"Mode", "Share Deny None"},
      {"Jet OLEDB:System database", ""},
      {"Jet OLEDB:Registry Path", ""},
      {"Jet OLEDB:Database Password", ""},
      {"Jet OLEDB:Engine Type", "4"},
      {"Jet OLEDB:Database Locking Mode", "0"},
      {"Jet OLEDB:Global Partial Bulk Ops", "2"},
      {"Jet OLEDB:Global Bulk Transactions", "1"},
      {"Extended Properties", ""},
      {"Jet OLEDB:New Database Password", ""},
      {"Jet OLEDB:Create System Database", "False"},
      {"Jet OLEDB:Encrypt Database", "False"},
      {"Jet OLEDB:Don't Copy Locale on Compact", "False"},
      {"Jet OLEDB:Compact Without Replica Repair", "False"},
      {"Jet OLEDB:SFP", "False"},
  };
  EXPECT_EQ(settings, expected);
}

TEST(ConnectionString, EveryPathReadsBackAsItsDataSource) {
  struct Case {
    const char* path;
    const char* value;  // as it stands in the string
  };
  const Case cases[] = {
      {"/d/a b.db", "/d/a b.db "},
      {"a\"b'c.db", "a\"b'c.db "},
      {"a;b.db", "\"a;b.db \""},
      {"\"q.db", "\"\"\"q.db \""},
      {"'q.db", "\"'q.db \""},
      {"x\";Mode=1", "\"x\"\";Mode=1 \""},
  };
  for (const auto& c : cases) {
    const std::string text = build_connection_string(c.path);
    EXPECT_NE(text.find("Data Source=" + std::string(c.value) + ";Mode="), std::string::npos)
        << c.path;
    EXPECT_EQ(connection_setting(text, "Data Source"), std::string(c.path) + " ") << c.path;
    EXPECT_EQ(parse_connection_string(text).size(), 18u) << c.path;
  }
}

TEST(ConnectionStringParser, QuotesKeysAndSeparatorsAreHandled) {
  struct Case {
    const char* text;
    const char* key;
    const char* expected;  // nullptr: no such setting
  };
  const Case cases[] = {
      {"Data Source=x;", "data source", "x"},
      {"DATA SOURCE=x", "Data Source", "x"},
      {"  Data Source  =x", "Data Source", "x"},
      {"Data Source= x ", "Data Source", " x "},
      {"Data Source=\"a;b\";Mode=1", "Data Source", "a;b"},
      {"Data Source='a;b';Mode=1", "Mode", "1"},
      {"Data Source=\"say \"\"hi\"\"\"", "Data Source", "say \"hi\""},
      {"Data Source='it''s'", "Data Source", "it's"},
      {"Data Source=\"unclosed;Mode=1", "Data Source", "unclosed;Mode=1"},
      {"Data Source=a;Data Source=b", "Data Source", "b"},
      {"junk;;Data Source=a=b", "Data Source", "a=b"},
      {"Data Source=", "Data Source", ""},
      {"Mode=1", "Data Source", nullptr},
      {"", "Data Source", nullptr},
  };
  for (const auto& c : cases) {
    const auto found = connection_setting(c.text, c.key);
    if (c.expected) {
      ASSERT_TRUE(found.has_value()) << c.text;
      EXPECT_EQ(*found, c.expected) << c.text;
    } else {
      EXPECT_FALSE(found.has_value()) << c.text;
    }
  }
}

// Fault: a mistyped URI was taken as a file path, its password shown in the
// message, and --create-database made a file of that name.
TEST(DataSource, ChoosesTheEngineOrRefusesAMistypedUri) {
  struct Case {
    std::string source;
    EngineKind engine;
    std::string text;  // what the engine gets, or the masked source when refused
    bool refused;
  };
  const auto pg = EngineKind::postgresql;
  const auto file = EngineKind::sqlite;
  const Case cases[] = {
      {"postgresql://anna@h/db", pg, "postgresql://anna@h/db", false},
      {"PostgreSQL://anna:secret@host/db", pg, "postgresql://anna:secret@host/db", false},
      {"POSTGRES://h", pg, "postgres://h", false},
      {"x.db", file, "x.db", false},
      {"C:\\data\\x.db", file, "C:\\data\\x.db", false},
      {"C:/x.db", file, "C:/x.db", false},
      {"file:x.db", file, "file:x.db", false},
      {"FILE://host/x.db", file, "FILE://host/x.db", false},
      {" data.db", file, " data.db", false},
      {"ab:cd", file, "ab:cd", false},
      {"sqlite:x.db", file, "sqlite:x.db", false},
      {"", file, "", false},
      {"postgresql:/anna:secret@host/db", file, "postgresql:/anna:***@host/db", true},
      {"postgresql:anna:secret@127.0.0.1:5432", file, "postgresql:anna:***@127.0.0.1:5432", true},
      {"postgres:/db", file, "postgres:/db", true},
      {"  postgresql://anna:secret@h/db", file, "  postgresql://anna:***@h/db", true},
      {"mysql://anna:p@ss:w@h/db", file, "mysql://anna:***@h/db", true},
      {"my.sql+x-y:anna@h", file, "my.sql+x-y:anna@h", true},
      {"ODBC:DSN=lab;PWD=a@b/c", EngineKind::odbc, "DSN=lab;PWD=a@b/c", false},
      {" odbc:DSN=lab;PWD=secret", file, " odbc:***", true},
  };
  for (const Case& c : cases) {
    if (c.refused) {
      EXPECT_EQ(testing::message_of([&] { read_data_source(c.source); }),
                "Die Datenquelle '" + c.text + "' wird nicht erkannt: ein PostgreSQL-Server wird "
                "als postgresql://… oder postgres://… angegeben, eine ODBC-Verbindung als "
                "odbc:…, eine SQLite-Datenbank als Dateipfad")
          << c.source;
      continue;
    }
    const DataSource source = read_data_source(c.source);
    EXPECT_EQ(source.engine, c.engine) << c.source;
    EXPECT_EQ(source.text, c.text) << c.source;
    EXPECT_EQ(source.shown, shown_data_source(c.source)) << c.source;
    EXPECT_EQ(connection_data_source(build_connection_string(c.source)).text, c.text) << c.source;
  }
}

// Fault: a data source that selects no server, a misspelt "odbc:" say,
// stood in the SQLite engine's messages with its password.
TEST(ShownDataSource, MasksEveryPasswordWhateverTheForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"x.db", "x.db"},
      {"obdc:Driver=x;PWD=GEHEIM1", "obdc:Driver=x;PWD=***"},
      {"Driver=x;Pwd = {a;b}}c};UID=u", "Driver=x;Pwd = ***;UID=u"},
      {"PASSWORD=geheim", "PASSWORD=***"},
      {"/daten/mypwd=1.db", "/daten/mypwd=1.db"},
      {"postgresq://anna:secret@h/db?password=x", "postgresq://anna:***@h/db?password=***"},
      {" odbc:DSN=lab;PWD=secret", " odbc:***"},
  };
  for (const auto& [source, shown] : cases) EXPECT_EQ(shown_data_source(source), shown) << source;
  // Fault: a part without "=" hid the password after it.
  const std::pair<const char*, const char*> odbc[] = {
      {"Driver=x;foo;PWD=geheim", "Driver=x;foo;PWD=***"},
      {"PWD = {a;b}}c} ;UID=u", "PWD = *** ;UID=u"},
      {"Password=\tgeheim \t;pwd=;X=geheim", "Password=\t*** \t;pwd=;X=***"},
  };
  for (const auto& [text, shown] : odbc) EXPECT_EQ(masked(text, odbc_passwords(text)), shown);
  EXPECT_EQ(odbc_setting("DB={a}}b};Database= x \t", "database"), "x");
}

// Windows opens these through the Access ODBC driver.
TEST(AccessFile, IsKnownByItsEndingAndNamedInTheDriversConnectionString) {
  for (const char* path : {"C:\\d\\alt.mdb", "neu.ACCDB", "x.Mdb"}) EXPECT_TRUE(is_access_file(path)) << path;
  for (const char* path : {"a.db", "mdb", "a.mdb.db", "a.accdbx", ""}) EXPECT_FALSE(is_access_file(path)) << path;
  EXPECT_EQ(access_odbc_source("C:\\Daten\\Mai 2024.mdb"),
            "odbc:Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=C:\\Daten\\Mai 2024.mdb");
  // A ";" would end the value, a "}" inside braces is doubled.
  EXPECT_EQ(access_odbc_source("C:\\a;b}.accdb"),
            "odbc:Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ={C:\\a;b}}.accdb}");
}

}  // namespace
}  // namespace kadrum
