#include "DatabaseUrl.h"
#include "FigureCatalog.h"
#include "PostgresServer.h"
#include "RecordSpool.h"
#include "ResultsDatabase.h"
#include "TestHelpers.h"
#include "Version.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TestRecord sampleRecord(const std::string &serial, const std::string &lot, const std::string &start)
{
    TestRecord record;
    record.identity = {serial, lot, "ADC-12 rev B", "Åsa O'Brien", "station-3"};
    record.program = "adcapture";
    record.programVersion = "0.1.0";
    record.startTime = start;
    record.endTime = "2026-12-08T10:00:05.250+01:00";
    record.port = "/dev/ttyUSB0";
    record.inputFile = "/data/in \"quoted\".csv";
    record.frames = 5'000'000'000;
    record.kind = "sine";
    record.pass = true;
    record.exitStatus = 1;
    record.limitsFile = "/etc/adtest/limits.json";
    record.limitsSha256 = std::string(64, 'a');
    record.limitsName = "production";
    record.limitsRevision = "r7";
    record.uid = serial + "@" + start;
    record.origin = "capture";
    record.figures = {{"dnl_worst_lsb", 0.1 + 0.2}, {"enob_bits", 1.0 / 3},
        {"thd_db", std::nan("")}, {"snr_db", -std::numeric_limits<double>::infinity()}};
    record.limits
        = {{"max_dnl", "dnl_worst_lsb", 0.9, true, 0.30000000000000004, true, "file", 0.7, true},
            {"min_enob", "enob_bits", 10.5, false, std::nullopt, false, "command line", {}, false}};
    record.outputs = {{"csv", "/out/b.csv", std::string(64, 'c')}, {"json", "/out/b.json", "ff"}};
    return record;
}

// The hand-made layout of schema version 1 (no limits name or revision, no
// outputs) or 2, with a capture and an analysis under figure names from
// before the catalog.
void makeOldSchema(QSqlDatabase &db, bool sqlite, int version)
{
    const QString id = sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY";
    const QString child
        = "record_id BIGINT NOT NULL REFERENCES test_record (id) ON DELETE CASCADE, "
          "seq INTEGER NOT NULL, ";
    const QString row = "INSERT INTO test_record (board_serial, lot, part, operator_name, station, "
                        "program, program_version, start_time, end_time, port, input_file, frames, "
                        "kind, pass, exit_status, limits_file, limits_sha256) VALUES ('%1', 'L0', "
                        "'p', 'o', 's', 'adcapture', '0.0.9', '2025-01-0%2T00:00:00.000Z', '', "
                        "'%3', '%4', 10, 'dc', TRUE, 0, '', '')";
    QStringList sql {
        QStringLiteral("CREATE TABLE schema_info (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
        QStringLiteral("INSERT INTO schema_info VALUES ('schema_version', '%1'), "
                       "('created_by_version', '0.0.9')")
            .arg(version),
        "CREATE TABLE test_record (id " + id
            + ", board_serial TEXT NOT NULL, lot TEXT NOT NULL, part TEXT NOT NULL, "
              "operator_name TEXT NOT NULL, station TEXT NOT NULL, program TEXT NOT NULL, "
              "program_version TEXT NOT NULL, start_time TEXT NOT NULL, end_time TEXT NOT NULL, "
              "port TEXT NOT NULL, input_file TEXT NOT NULL, frames BIGINT NOT NULL, "
              "kind TEXT NOT NULL, pass BOOLEAN NOT NULL, exit_status INTEGER NOT NULL, "
              "limits_file TEXT NOT NULL, limits_sha256 TEXT NOT NULL)",
        "CREATE TABLE record_figure (" + child
            + "name TEXT NOT NULL, value DOUBLE PRECISION, PRIMARY KEY (record_id, seq))",
        "CREATE TABLE record_limit (" + child
            + "name TEXT NOT NULL, figure TEXT NOT NULL, limit_value DOUBLE PRECISION, is_upper "
              "BOOLEAN NOT NULL, value DOUBLE PRECISION, pass BOOLEAN NOT NULL, source TEXT NOT "
              "NULL, PRIMARY KEY (record_id, seq))",
        row.arg("old-1").arg(1).arg(QString("/dev/ttyUSB0"), QString()),
        row.arg("old-2").arg(2).arg(QString(), QString("/data/h.csv")),
        QStringLiteral("INSERT INTO record_figure VALUES (1, 0, 'noise_rms_lsb', 0.5), "
                       "(2, 0, 'dnl_max_abs_lsb', 0.25), (2, 1, 'samples', 10)"),
        QStringLiteral("INSERT INTO record_limit VALUES "
                       "(2, 0, 'max_dnl', 'dnl_max_abs_lsb', 0.5, TRUE, 0.25, TRUE, 'file')"),
    };
    if (version == 2)
        sql << "ALTER TABLE test_record ADD COLUMN limits_name TEXT NOT NULL DEFAULT ''"
            << "ALTER TABLE test_record ADD COLUMN limits_revision TEXT NOT NULL DEFAULT ''"
            << "CREATE TABLE record_output (" + child
                + "role TEXT NOT NULL, path TEXT NOT NULL, sha256 TEXT NOT NULL, "
                  "PRIMARY KEY (record_id, seq))";
    QSqlQuery query(db);
    for (const QString &statement : sql)
        QVERIFY2(query.exec(statement), qPrintable(statement));
}

// Runs `work` on a connection of Qt's own to the database at `url`.
void rawly(const DatabaseUrl &url, const std::function<void(QSqlDatabase &)> &work)
{
    const bool sqlite = url.backend == DatabaseUrl::Backend::Sqlite;
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", "raw");
        raw.setDatabaseName(sqlite ? url.path : url.database);
        raw.setHostName(url.host);
        raw.setPort(url.port);
        raw.setUserName(url.user);
        raw.setPassword(url.password);
        QVERIFY(raw.open());
        work(raw);
    }
    QSqlDatabase::removeDatabase("raw");
}

// The files in `folder`, each with its owner and size.
QStringList filesAsFound(const QString &folder)
{
    QStringList files;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::System))
        files
            << QStringLiteral("%1 %2 %3").arg(file.fileName()).arg(file.ownerId()).arg(file.size());
    return files;
}

} // namespace

class TestResultsDb : public QObject
{
    Q_OBJECT

    PostgresServer m_server;
    QString m_serverError;
    QTemporaryDir m_folder;
    int m_databases = 0;

    // A new, empty database of the row's backend.
    DatabaseUrl freshDatabase()
    {
        QFETCH(bool, sqlite);
        QString text;
        if (sqlite) {
            text = QStringLiteral("sqlite:%1/db%2.sqlite").arg(m_folder.path()).arg(++m_databases);
        } else {
            if (!m_serverError.isEmpty())
                return {};
            QString error;
            text = m_server.createDatabase(QStringLiteral("db%1").arg(++m_databases), &error);
            if (text.isEmpty())
                qWarning("%s", qPrintable(error));
        }
        return parseDatabaseUrl(text).value_or(DatabaseUrl {});
    }

    static void backends()
    {
        QTest::addColumn<bool>("sqlite");
        QTest::newRow("sqlite") << true;
        QTest::newRow("postgresql") << false;
    }

    void skipWithoutServer()
    {
        QFETCH(bool, sqlite);
        if (!sqlite && !m_serverError.isEmpty())
            QSKIP(qPrintable(m_serverError));
    }

private slots:
    void initTestCase()
    {
        if (PostgresServer::binaries().isEmpty()) {
            m_serverError
                = QStringLiteral("PostgreSQL is not installed (Debian package postgresql)");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        m_serverError = m_server.start();
        QVERIFY2(m_serverError.isEmpty(), qPrintable(m_serverError));
        qInfo("PostgreSQL server up on port %d in %lld ms", m_server.port(), timer.elapsed());
    }

    void cleanupTestCase()
    {
        QElapsedTimer timer;
        timer.start();
        m_server.stop();
        qInfo("PostgreSQL server stopped and removed in %lld ms", timer.elapsed());
    }

    void parseUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("where"); // empty: refused
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");

        QTest::newRow("sqlite") << "sqlite:/var/r.sqlite"
                                << "sqlite:/var/r.sqlite"
                                << ""
                                << "";
        QTest::newRow("full") << "postgresql://u%40x:p%2Fw@db.lab:6543/res%20ults"
                              << "db.lab:6543/res ults"
                              << "u@x"
                              << "p/w";
        QTest::newRow("short scheme, default port") << "postgres://h/r"
                                                    << "h:5432/r"
                                                    << ""
                                                    << "";
        QTest::newRow("ipv6") << "postgresql://[::1]:5/r"
                              << "[::1]:5/r"
                              << ""
                              << "";
        QTest::newRow("no scheme") << "/var/r.sqlite"
                                   << ""
                                   << ""
                                   << "";
        QTest::newRow("empty sqlite") << "sqlite:"
                                      << ""
                                      << ""
                                      << "";
        QTest::newRow("mysql") << "mysql://h/r"
                               << ""
                               << ""
                               << "";
        QTest::newRow("no host") << "postgresql:///r"
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("no name") << "postgresql://u:secret@h:5432/"
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("bad port") << "postgresql://h:99999/r"
                                  << ""
                                  << ""
                                  << "";
        QTest::newRow("options") << "postgresql://h/r?sslmode=require"
                                 << ""
                                 << ""
                                 << "";
        // SQLite names that keep nothing, or leave a stray file behind.
        for (const char *url : {"sqlite::memory:", "sqlite:/var/r.sqlite?mode=ro"})
            QTest::newRow(url) << url << QString() << QString() << QString();
    }
    void parseUrl()
    {
        QFETCH(QString, text);
        QFETCH(QString, where);
        QString error;
        const auto url = parseDatabaseUrl(text, &error);
        QCOMPARE(url ? url->where() : QString(), where);
        if (url) {
            QFETCH(QString, user);
            QFETCH(QString, password);
            QCOMPARE(url->user, user);
            QCOMPARE(url->password, password);
        } else {
            QVERIFY2(error.startsWith("results database '") && !error.contains(u'\n'),
                qPrintable(error));
            QVERIFY(!error.contains("secret"));
        }
    }

    // The password stays out of every message, whether QUrl can read the
    // URL or not, and whatever text of its own Qt adds.
    void passwordHidden_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("at sign") << "postgresql://floor:Zq9s3cr@t@127.0.0.1:1/results";
        QTest::newRow("slash") << "postgresql://floor:Zq9s3/cr@127.0.0.1:1/results";
        QTest::newRow("slash, bad port") << "postgresql://floor:Zq9/x@127.0.0.1:99999/r";
        QTest::newRow("space") << "postgresql://floor:Zq9 s3@127.0.0.1:1/results";
        QTest::newRow("encoded") << "postgresql://floor:Zq9s3cr%40t@127.0.0.1:1/results";
        QTest::newRow("query") << "postgresql://floor:Zq9@h/r?sslmode=require";
    }
    void passwordHidden()
    {
        QFETCH(QString, url);
        QString error;
        const auto parsed = parseDatabaseUrl(url, &error);
        if (parsed) {
            QVERIFY(parsed->password.startsWith("Zq9"));
            ResultsDatabase db;
            error = db.open(*parsed); // nothing listens on port 1
        }
        QVERIFY(!error.isEmpty());
        QVERIFY2(!error.contains("Zq9") && !error.contains(u'\n'), qPrintable(error));
    }

    void defaultPath()
    {
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", "/srv/data/");
        QCOMPARE(defaultResultsDatabasePath(), "/srv/data/adtest/results.sqlite");
        qputenv("XDG_DATA_HOME", "relative/data"); // not absolute: ignored
        QCOMPARE(
            defaultResultsDatabasePath(), QDir::homePath() + "/.local/share/adtest/results.sqlite");
        qputenv("XDG_DATA_HOME", saved);
    }

    void roundTrip_data() { backends(); }
    void roundTrip()
    {
        skipWithoutServer();
        ResultsDatabase db;
        QCOMPARE(db.open(freshDatabase()), QString());
        const TestRecord record = sampleRecord("SN-1", "L1", "2026-12-08T09:00:00.5+00:00");
        const InsertResult stored = db.insert(record);
        QCOMPARE(stored.error, QString());
        TestRecord bare; // no figures, limits or outputs
        bare.startTime = "2026-12-08T09:00:01Z";
        const InsertResult second = db.insert(bare);
        QCOMPARE(second.error, QString());
        QVERIFY(second.id > stored.id);

        const LoadResult loaded = db.load();
        QCOMPARE(loaded.error, QString());
        QCOMPARE(loaded.records.size(), 2u);
        const TestRecord &r = loaded.records[0];
        QCOMPARE(r.id, stored.id);
        const auto &i = r.identity;
        QCOMPARE(QStringList({i.serial.c_str(), i.lot.c_str(), i.part.c_str(),
                     i.operatorName.c_str(), i.station.c_str()}),
            QStringList({"SN-1", "L1", "ADC-12 rev B", "Åsa O'Brien", "station-3"}));
        QCOMPARE(r.startTime, "2026-12-08T09:00:00.500Z");
        QCOMPARE(r.endTime, "2026-12-08T09:00:05.250Z");
        QVERIFY(r.program == record.program && r.programVersion == record.programVersion
            && r.port == record.port && r.inputFile == record.inputFile && r.kind == record.kind);
        QCOMPARE(r.frames, record.frames);
        QVERIFY(r.pass == true && r.uid == record.uid && r.origin == "capture");
        QCOMPARE(r.exitStatus, 1);
        QVERIFY(r.limitsFile == record.limitsFile && r.limitsSha256 == record.limitsSha256
            && r.limitsName == record.limitsName && r.limitsRevision == record.limitsRevision);
        QCOMPARE(r.figures.size(), 4u);
        for (int k : {0, 1, 3}) { // exact, not rounded through text
            QCOMPARE(r.figures[k].name, record.figures[k].name);
            QVERIFY(r.figures[k].value == record.figures[k].value);
        }
        QVERIFY(std::isnan(r.figures[2].value));
        QCOMPARE(r.limits.size(), 2u);
        for (int k : {0, 1}) {
            const RecordedLimit &got = r.limits[k];
            const RecordedLimit &sent = record.limits[k];
            QVERIFY(
                got.name == sent.name && got.figure == sent.figure && got.source == sent.source);
            QVERIFY(got.limit == sent.limit && got.upper == sent.upper && got.pass == sent.pass);
            QVERIFY(got.value == sent.value);
            QVERIFY(got.uncertainty == sent.uncertainty
                && got.withinUncertainty == sent.withinUncertainty);
        }
        QCOMPARE(r.outputs.size(), 2u);
        QVERIFY(r.outputs[1].role == "json" && r.outputs[1].path == "/out/b.json"
            && r.outputs[1].sha256 == "ff");
        QVERIFY(loaded.records[1].figures.empty() && loaded.records[1].endTime.empty());
        // The store gave the bare record a uid; it has no verdict and no origin.
        QVERIFY(!loaded.records[1].uid.empty() && loaded.records[1].uid != record.uid);
        QVERIFY(loaded.records[1].pass == std::nullopt && loaded.records[1].origin.empty());

        // A record sent twice is stored once.
        const InsertResult again = db.insert(record);
        QVERIFY(again.error.isEmpty() && again.alreadyStored && again.id == stored.id);
        QVERIFY(!stored.alreadyStored && !second.alreadyStored);

        bare.startTime = "yesterday";
        QVERIFY(db.insert(bare).error.contains("ISO 8601"));
        QCOMPARE(db.load().records.size(), 2u);
    }

    void loadFilters_data() { backends(); }
    void loadFilters()
    {
        skipWithoutServer();
        ResultsDatabase db;
        QCOMPARE(db.open(freshDatabase()), QString());
        // Stored out of time order; b and c start at the same moment.
        for (const auto &[serial, lot, start] : {
                 std::tuple {"d", "L2", "2026-12-03T00:00:00Z"},
                 std::tuple {"b", "L1", "2026-12-02T12:00:00.000Z"},
                 std::tuple {"c", "L1", "2026-12-02T13:00:00+01:00"},
                 std::tuple {"a", "L1", "2026-11-30T23:59:59.999Z"},
             })
            QCOMPARE(db.insert(sampleRecord(serial, lot, start)).error, QString());
        const auto serials = [&](RecordFilter filter) {
            std::string order;
            for (const TestRecord &record : db.load(filter).records)
                order += record.identity.serial + std::to_string(record.figures.size());
            return QString::fromStdString(order);
        };
        QCOMPARE(serials({}), "a4b4c4d4");
        QCOMPARE(serials({"L1", {}}), "a4b4c4");
        QCOMPARE(serials({"L3", {}}), "");
        QCOMPARE(serials({{}, "2026-12-01"}), "b4c4d4");
        QCOMPARE(serials({{}, "2026-12-02T12:00:00Z"}), "b4c4d4"); // inclusive
        QCOMPARE(serials({"L1", "2026-12-02T13:00:00.001+01:00"}), "");
        QVERIFY(db.load({{}, "last week"}).error.contains("since 'last week'"));
    }

    void schemaVersions_data() { backends(); }
    void schemaVersions()
    {
        skipWithoutServer();
        const DatabaseUrl url = freshDatabase();
        ResultsDatabase db;
        QCOMPARE(db.open(url, ResultsDatabase::Access::ReadOnly).isEmpty(), false);
        QCOMPARE(db.open(url), QString());
        auto info = db.schemaInfo();
        QCOMPARE(info["schema_version"], "3");
        QCOMPARE(info["created_by_version"], adtestVersion);
        QCOMPARE(db.open(url, ResultsDatabase::Access::ReadOnly), QString());
        db.close();

        // A newer program's schema is left alone, and no one is told to upgrade it.
        rawly(url, [](QSqlDatabase &raw) {
            QVERIFY(QSqlQuery(raw).exec("UPDATE schema_info SET value = '4' "
                                        "WHERE key = 'schema_version'"));
        });
        for (const auto access :
            {ResultsDatabase::Access::ReadWrite, ResultsDatabase::Access::ReadOnly}) {
            const QString newer = db.open(url, access);
            QVERIFY2(newer.endsWith(": the database has schema version 4, newer than this "
                                    "program's 3: use a newer adtest"),
                qPrintable(newer));
            QVERIFY(!db.isOpen());
        }
    }

    void upgrade_data()
    {
        QTest::addColumn<bool>("sqlite");
        QTest::addColumn<int>("from");
        for (const int from : {1, 2}) {
            QTest::addRow("sqlite, from %d", from) << true << from;
            QTest::addRow("postgresql, from %d", from) << false << from;
        }
    }
    void upgrade()
    {
        skipWithoutServer();
        QFETCH(bool, sqlite);
        QFETCH(int, from);
        // An older database gains the new columns and tables, keeps its
        // records with their rows, and takes new ones.
        const DatabaseUrl old = freshDatabase();
        rawly(old, [&](QSqlDatabase &raw) { makeOldSchema(raw, sqlite, from); });
        ResultsDatabase db;
        const QString refused = db.open(old, ResultsDatabase::Access::ReadOnly);
        QVERIFY2(refused.contains(QString("schema version is %1").arg(from)), qPrintable(refused));
        QCOMPARE(db.open(old), QString());
        auto info = db.schemaInfo();
        QCOMPARE(info["schema_version"], "3");
        QCOMPARE(info["created_by_version"], "0.0.9");
        QCOMPARE(info["upgraded_by_version"], adtestVersion);

        TestRecord unknown = sampleRecord("new", "L1", "2026-01-01T00:00:00Z");
        unknown.pass.reset();
        QVERIFY(db.insert(unknown).error.isEmpty());
        const LoadResult loaded = db.load();
        QCOMPARE(loaded.records.size(), 3u);
        const TestRecord &capture = loaded.records[0];
        const TestRecord &analysis = loaded.records[1];
        QVERIFY(capture.identity.serial == "old-1" && analysis.identity.serial == "old-2");
        QVERIFY(capture.origin == "capture" && analysis.origin == "analysis");
        QVERIFY(!capture.uid.empty() && !analysis.uid.empty() && capture.uid != analysis.uid);
        QVERIFY(capture.pass == true && loaded.records[2].pass == std::nullopt);
        QVERIFY(capture.limitsName.empty() && capture.outputs.empty());
        QCOMPARE(capture.figures.size() + analysis.figures.size(), 3u);
        for (const TestRecord &record : loaded.records) {
            for (const RecordedFigure &figure : record.figures)
                QVERIFY2(findFigure(figure.name), figure.name.c_str());
            for (const RecordedLimit &limit : record.limits)
                QVERIFY2(findFigure(limit.figure), limit.figure.c_str());
        }
        // The old limits carry no uncertainty; the new one keeps its own.
        for (const RecordedLimit &limit : capture.limits)
            QVERIFY(!limit.uncertainty && !limit.withinUncertainty);
        QVERIFY(loaded.records[2].limits[0].uncertainty == 0.7
            && loaded.records[2].limits[0].withinUncertainty);
        QCOMPARE(loaded.records[2].outputs.size(), 2u);
        // The old records' uids hold as any other.
        const InsertResult stored = db.insert(analysis);
        QVERIFY(stored.alreadyStored && stored.id == analysis.id);
    }

    // The rows are read by column name: a table whose columns stand in
    // another order reads the same.
    void readByName_data() { backends(); }
    void readByName()
    {
        skipWithoutServer();
        QFETCH(bool, sqlite);
        const DatabaseUrl url = freshDatabase();
        const TestRecord record = sampleRecord("SN-1", "L1", "2026-12-08T09:00:00Z");
        {
            ResultsDatabase db;
            QCOMPARE(db.open(url), QString());
            QCOMPARE(db.insert(record).error, QString());
        }
        rawly(url, [&](QSqlDatabase &raw) {
            QStringList reversed;
            const QSqlRecord columns = raw.record("test_record");
            for (int k = columns.count() - 1; k >= 0; --k)
                reversed << columns.fieldName(k);
            if (!sqlite) // the notice that the foreign keys go too
                QVERIFY(QSqlQuery(raw).exec("SET client_min_messages TO warning"));
            for (const QString &sql :
                {"CREATE TABLE reversed AS SELECT " + reversed.join(", ") + " FROM test_record",
                    QString("DROP TABLE test_record") + (sqlite ? "" : " CASCADE"),
                    QString("ALTER TABLE reversed RENAME TO test_record")})
                QVERIFY2(QSqlQuery(raw).exec(sql), qPrintable(sql));
        });
        ResultsDatabase db;
        QCOMPARE(db.open(url, ResultsDatabase::Access::ReadOnly), QString());
        const LoadResult loaded = db.load();
        QCOMPARE(loaded.error, QString());
        QCOMPARE(loaded.records.size(), 1u);
        const TestRecord &r = loaded.records[0];
        QVERIFY(r.uid == record.uid && r.identity.serial == "SN-1" && r.program == "adcapture"
            && r.frames == record.frames && r.pass == true && r.exitStatus == 1
            && r.limitsRevision == "r7" && r.origin == "capture" && r.figures.size() == 4);
    }

    void concurrentWriters_data() { backends(); }
    void concurrentWriters()
    {
        skipWithoutServer();
        // Four writers open the same new database at once (each creating the
        // schema if it is still missing) and store 25 records each.
        const DatabaseUrl url = freshDatabase();
        constexpr int writers = 4;
        constexpr int each = 25;
        std::vector<QString> errors(writers);
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&, w] {
                ResultsDatabase db;
                errors[w] = db.open(url);
                for (int k = 0; k < each && errors[w].isEmpty(); ++k)
                    errors[w] = db.insert(sampleRecord(std::to_string(w * each + k), "L",
                                              "2026-12-08T10:00:00Z"))
                                    .error;
            });
        for (std::thread &thread : threads)
            thread.join();
        for (const QString &error : errors)
            QCOMPARE(error, QString());
        ResultsDatabase db;
        QCOMPARE(db.open(url), QString());
        const LoadResult loaded = db.load();
        QCOMPARE(loaded.records.size(), std::size_t(writers * each));
        std::set<std::string> serials;
        for (const TestRecord &record : loaded.records) {
            serials.insert(record.identity.serial);
            QVERIFY(record.figures.size() == 4 && record.limits.size() == 2
                && record.outputs.size() == 2);
        }
        QCOMPARE(serials.size(), std::size_t(writers * each));
    }

    void readerLeavesNoTrace_data()
    {
        QTest::addColumn<bool>("wal"); // the journal mode an older version set
        QTest::addColumn<bool>("writerConnected"); // in WAL mode, during the report
        QTest::addColumn<int>("folderMode"); // 0755: the reader may not write it
        QTest::newRow("rollback journal, station's own folder") << false << false << 0755;
        QTest::newRow("rollback journal, shared folder") << false << false << 0777;
        QTest::newRow("WAL, station's own folder") << true << false << 0755;
        QTest::newRow("WAL, shared folder") << true << false << 0777;
        QTest::newRow("WAL and a writer, station's own folder") << true << true << 0755;
        QTest::newRow("WAL and a writer, shared folder") << true << true << 0777;
    }
    void readerLeavesNoTrace()
    {
        QFETCH(bool, wal);
        QFETCH(bool, writerConnected);
        QFETCH(int, folderMode);
        if (geteuid() != 0)
            QSKIP("acting as a station's user and as a reader needs root");
        // The station's user is daemon (1); the reader is nobody.
        constexpr unsigned station = 1;
        const QTemporaryDir base;
        const QString folder = base.filePath("results");
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), station, station), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        const DatabaseUrl url = *parseDatabaseUrl("sqlite:" + folder + "/r.sqlite");
        const auto store = [&](const std::string &serial) {
            return asUser(station, [&] {
                ResultsDatabase db;
                QString error = db.open(url);
                if (error.isEmpty())
                    error = db.insert(sampleRecord(serial, "L1", "2026-12-08T10:00:00Z")).error;
                return error.toStdString();
            });
        };
        QCOMPARE(store("SN-1"), std::string());
        if (wal)
            rawly(url, [](QSqlDatabase &raw) {
                QVERIFY(QSqlQuery(raw).exec("PRAGMA journal_mode = WAL"));
            });
        {
            // A writer holding the database open, its last change still in
            // the -wal file.
            QSqlDatabase writer = QSqlDatabase::addDatabase("QSQLITE", "writer");
            writer.setDatabaseName(url.path);
            if (writerConnected) {
                QVERIFY(writer.open());
                QVERIFY(QSqlQuery(writer).exec("UPDATE test_record SET lot = 'L2'"));
            }
            const QStringList before = filesAsFound(folder);
            const std::string read = asNobody([&] {
                ResultsDatabase db;
                const QString error = db.open(url, ResultsDatabase::Access::ReadOnly);
                const LoadResult loaded = error.isEmpty() ? db.load() : LoadResult {};
                return loaded.records.size() == 1 ? loaded.records[0].identity.lot
                                                  : (error + loaded.error).toStdString();
            });
            QCOMPARE(read, writerConnected ? "L2" : "L1");
            QCOMPARE(filesAsFound(folder), before);
            writer.close();
        }
        QSqlDatabase::removeDatabase("writer");
        QCOMPARE(store("SN-2"), std::string());
    }

    void readerRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
    }
    void readerRefusesWhatIsNoFile()
    {
        QFETCH(QString, kind);
        const QString path = m_folder.filePath(kind);
        QVERIFY(kind == "fifo" ? ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0
                               : QDir().mkdir(path));
        ResultsDatabase db;
        QCOMPARE(db.open(*parseDatabaseUrl("sqlite:" + path), ResultsDatabase::Access::ReadOnly),
            "cannot open the results database " + path + ": not a regular file");
    }

    void openErrors_data()
    {
        QTest::addColumn<QString>("url"); // %1: the server's port, %2: a closed port
        QTest::addColumn<QString>("error"); // the start of it; empty: it opens
        // Unreachable now, rather than wrong: a result may wait in the spool.
        QTest::addColumn<bool>("unavailable");

        QTest::newRow("closed port")
            << "postgresql://adtest@127.0.0.1:%2/db"
            << "cannot reach the results database at 127.0.0.1:%2: " << true;
        QTest::newRow("wrong password")
            << "postgresql://adtest:wrong@127.0.0.1:%1/postgres"
            << "the results database at 127.0.0.1:%1/postgres refused the password of user adtest"
            << false;
        QTest::newRow("password from PGPASSWORD") << "postgresql://adtest@127.0.0.1:%1/postgres"
                                                  << "" << false;
        QTest::newRow("no such database")
            << "postgresql://adtest@127.0.0.1:%1/absent"
            << "cannot open the results database at 127.0.0.1:" << false;
        QTest::newRow("sqlite below a file")
            << "sqlite:/etc/passwd/r.sqlite"
            << "cannot open the results database /etc/passwd/r.sqlite: Not a directory" << false;
        QTest::newRow("sqlite in /proc")
            << "sqlite:/proc/adtest/r.sqlite"
            << "cannot open the results database /proc/adtest" << false;
        QTest::newRow("sqlite folder") << "sqlite:/tmp"
                                       << "cannot open the results database /tmp" << false;
        QTest::newRow("sqlite, not a database")
            << "sqlite:/etc/passwd"
            << "cannot open the results database /etc/passwd: file is not a database" << false;
    }
    void openErrors()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        QFETCH(bool, unavailable);
        if (url.startsWith("postgres") && !m_serverError.isEmpty())
            QSKIP(qPrintable(m_serverError));
        // A port the server does not listen on: its own, plus one, is not
        // guaranteed free; port 1 needs root to bind and nothing runs there.
        const auto fill = [&](QString text) {
            return text.replace("%1", QString::number(m_server.port())).replace("%2", "1");
        };
        const QByteArray saved = qgetenv("PGPASSWORD");
        qputenv("PGPASSWORD", PostgresServer::password().toUtf8());
        ResultsDatabase db;
        const QString got = db.open(*parseDatabaseUrl(fill(url)));
        if (saved.isNull())
            qunsetenv("PGPASSWORD");
        else
            qputenv("PGPASSWORD", saved);
        QVERIFY2(
            error.isEmpty() ? got.isEmpty() : got.startsWith(fill(error)) && !got.contains(u'\n'),
            qPrintable(got));
        QCOMPARE(db.isOpen(), error.isEmpty());
        QCOMPARE(db.unavailable(), unavailable);
    }

    // A spool file holds every field of the record, exactly: read back and
    // written again it is the same text.
    void spooledRecord()
    {
        TestRecord record = sampleRecord("SN-1", "L1", "2026-12-08T09:00:00.5+00:00");
        record.limits[1].value = std::numeric_limits<double>::infinity();
        const std::string text = spooledRecordText({record, "sqlite:/x.sqlite", "locked"});
        const StationResult<SpooledRecord> read = readSpooledRecord(text);
        QVERIFY2(read.ok(), read.reason().c_str());
        QCOMPARE(spooledRecordText(read.value()), text);
        const TestRecord &r = read->record;
        QVERIFY(r.uid == record.uid && r.identity.operatorName == "Åsa O'Brien"
            && r.frames == record.frames && r.pass == true && r.startTime == record.startTime);
        QVERIFY(r.figures.size() == 4 && std::isnan(r.figures[2].value)
            && r.figures[1].value == 1.0 / 3 && r.figures[3].value == record.figures[3].value);
        QVERIFY(r.limits.size() == 2 && r.limits[0].value == record.limits[0].value
            && r.limits[1].value == record.limits[1].value && !r.limits[1].upper);
        QVERIFY(r.outputs.size() == 2 && r.outputs[0].sha256 == record.outputs[0].sha256);
        QVERIFY(read->database == "sqlite:/x.sqlite" && read->reason == "locked");
    }

    void corruptSpooledRecord_data()
    {
        QTest::addColumn<QString>("from"); // replaced in a good file's text ...
        QTest::addColumn<QString>("to"); // ... by this
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut short") << "\"record_output\""
                                   << ""
                                   << "not JSON, or cut short";
        QTest::newRow("another format") << "\"adtest_spooled_record\": 1"
                                        << "\"adtest_spooled_record\": 2"
                                        << "a spooled record of another format (2)";
        QTest::newRow("a column missing") << "\"board_serial\""
                                          << "\"serial\""
                                          << "test_record lacks board_serial";
        QTest::newRow("a list missing") << "\"record_limit\""
                                        << "\"limits\""
                                        << "lacks the list record_limit";
        QTest::newRow("no uid") << "\"record_uid\": \"SN-1@x\""
                                << "\"record_uid\": null"
                                << "its record has no record_uid";
        QTest::newRow("a value that is a list") << "\"lot\": \"L1\""
                                                << "\"lot\": []"
                                                << "test_record.lot is not a single value";
    }
    void corruptSpooledRecord()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, reason);
        QString text = QString::fromStdString(
            spooledRecordText({sampleRecord("SN-1", "L1", "x"), "sqlite:/x.sqlite", "locked"}));
        QVERIFY(text.contains(from));
        text = to.isEmpty() ? text.left(text.indexOf(from)) : text.replace(from, to);
        const StationResult<SpooledRecord> read = readSpooledRecord(text.toStdString());
        QCOMPARE(QString::fromStdString(read.reason()), reason);
    }

    // Sending keeps what it cannot send: a record stored before (its insert
    // committed, its reply lost) is not stored again; one for another
    // database stays; a file that is not a record is moved aside.
    void sendSpool()
    {
        const DatabaseUrl url = *parseDatabaseUrl("sqlite:" + m_folder.filePath("sent.sqlite"));
        const RecordSpool spool(m_folder.filePath("spool"));
        const std::string here = RecordSpool::destination(url);
        QString error;
        QStringList files;
        for (const char *serial : {"A", "B", "C"})
            files << spool.put(
                {sampleRecord(serial, "L9", "2026-12-08T09:00:00Z"), here, "down"}, &error);
        QCOMPARE(error, QString());
        QCOMPARE(
            spool.put({sampleRecord("A", "L9", "2026-12-08T09:00:00Z"), here, "again"}, &error),
            files[0]); // one file per uid
        spool.put(
            {sampleRecord("D", "L9", "2026-12-08T09:00:00Z"), "sqlite:/elsewhere", "down"}, &error);
        QFile bad(spool.folder() + "/bad.json");
        QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("{\"adtest_spool") > 0);
        bad.close();

        ResultsDatabase db;
        QCOMPARE(db.open(url), QString());
        QCOMPARE(db.insert(sampleRecord("B", "L9", "2026-12-08T09:00:00Z")).error, QString());
        const RecordSpool::Sending sending = spool.send(db, url);
        QCOMPARE(sending.sent, 3);
        QCOMPARE(sending.stays.size(), 1);
        QVERIFY(
            sending.stays[0].endsWith("it is meant for the results database sqlite:/elsewhere"));
        QCOMPARE(sending.movedAside,
            QStringList(bad.fileName() + ": not JSON, or cut short; moved aside to "
                + bad.fileName() + ".bad"));
        QCOMPARE(spool.waiting().size(), 1);
        QVERIFY(QFile::exists(bad.fileName() + ".bad"));
        QCOMPARE(db.load().records.size(), 3u);
    }
};

QTEST_GUILESS_MAIN(TestResultsDb)
#include "tst_results_db.moc"
