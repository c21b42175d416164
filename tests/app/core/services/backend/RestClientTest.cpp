#include "BackendTestEnv.h"

using namespace pelto::backend;
using ojson = nlohmann::ordered_json;

namespace {

QString text(const ojson &row, const char *key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                              : QString();
}

ojson deviceRow(const QString &userId, const QString &deviceId, const QString &type,
                const QString &name, const QString &seen) {
    ojson row;
    row["user_id"] = userId.toStdString();
    row["device_id"] = deviceId.toStdString();
    row["device_type"] = type.toStdString();
    row["device_name"] = name.toStdString();
    row["last_seen_at"] = seen.isEmpty() ? ojson(nullptr) : ojson(seen.toStdString());
    row["is_active"] = true;
    return row;
}

} // namespace

// Every REST form the App uses, row ownership between two users and edge-function answers,
// against the real devbackend.
class RestClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }

    void insertSelectUpdate() {
        auto ann = m_env.signedInClient();
        const QString uid = ann->userId();
        ojson session;
        session["user_id"] = uid.toStdString();
        session["device_id"] = "mac-1";
        session["device_type"] = "macos";
        session["intention"] = "Write the report";
        session["duration_seconds"] = 1500;
        session["status"] = "active";
        session["started_at"] = "2025-03-04T09:05:07.123456";
        const ojson created = waitTask(ann->rest()->insert(QStringLiteral("deep_sessions"), session,
                                                           RestClient::Returning::SingleRow));
        QVERIFY(created.is_object());
        const QString id = text(created, "id");
        QVERIFY(!id.isEmpty());
        QCOMPARE(created.value("intention", ""), "Write the report");

        // A second row without a start time sorts last although it is newer.
        session["started_at"] = nullptr;
        session["intention"] = "No start";
        waitTask(ann->rest()->insert(QStringLiteral("deep_sessions"), session));
        session["started_at"] = "2025-03-05T10:00:00.000";
        session["intention"] = "Later";
        waitTask(ann->rest()->insert(QStringLiteral("deep_sessions"), session));

        const ojson rows =
            waitTask(ann->rest()->select(RestQuery(QStringLiteral("deep_sessions"))
                                             .select(QStringLiteral("*"))
                                             .eq(QStringLiteral("user_id"), uid)
                                             .order(QStringLiteral("started_at"), false, false)
                                             .limit(500)));
        QStringList intentions;
        for (const auto &row : rows)
            intentions << text(row, "intention");
        QCOMPARE(intentions, (QStringList{"Later", "Write the report", "No start"}));
        const ojson limited =
            waitTask(ann->rest()->select(RestQuery(QStringLiteral("deep_sessions"))
                                             .order(QStringLiteral("started_at"), false, false)
                                             .limit(1)));
        QCOMPARE(limited.size(), 1u);

        ojson progress;
        progress["elapsed_seconds"] = 1500;
        progress["switch_count"] = 3;
        progress["phone_unlocks"] = 1;
        progress["status"] = "completed";
        progress["ended_at"] = "2025-03-04T09:30:07.123";
        waitTask(ann->rest()->update(
            RestQuery(QStringLiteral("deep_sessions")).eq(QStringLiteral("id"), id), progress));
        const ojson updated = waitTask(ann->rest()->selectSingle(
            RestQuery(QStringLiteral("deep_sessions")).eq(QStringLiteral("id"), id)));
        QCOMPARE(updated.value("status", ""), "completed");
        QCOMPARE(updated.value("switch_count", 0), 3);
        QCOMPARE(updated.value("intention", ""), "Write the report");
    }

    void singleRowAnswers() {
        auto ann = m_env.signedInClient(QStringLiteral("Ann"));
        const ojson profile = waitTask(ann->rest()->selectSingle(
            RestQuery(QStringLiteral("profiles")).eq(QStringLiteral("id"), ann->userId())));
        QCOMPARE(profile.value("display_name", ""), "Ann");
        const auto settings = waitTask(ann->rest()->selectMaybeSingle(
            RestQuery(QStringLiteral("user_settings")).eq(QStringLiteral("id"), ann->userId())));
        QVERIFY(settings);
        const auto none = waitTask(ann->rest()->selectMaybeSingle(
            RestQuery(QStringLiteral("profiles"))
                .eq(QStringLiteral("id"), QStringLiteral("nobody"))));
        QVERIFY(!none);
        const BackendError error = expectBackendError(
            ann->rest()->selectSingle(RestQuery(QStringLiteral("profiles"))
                                          .eq(QStringLiteral("id"), QStringLiteral("nobody"))));
        QCOMPARE(error.status(), 406);
        QCOMPARE(error.code(), QStringLiteral("PGRST116"));
    }

    void upsertMergesOnConflictTarget() {
        auto ann = m_env.signedInClient();
        const QString uid = ann->userId();
        waitTask(ann->rest()->upsert(
            QStringLiteral("linked_devices"),
            deviceRow(uid, "mac-1", "macos", "Old name", "2025-01-01T00:00:00.000"),
            QStringLiteral("user_id,device_id")));
        waitTask(ann->rest()->upsert(
            QStringLiteral("linked_devices"),
            deviceRow(uid, "mac-1", "macos", "New name", "2025-02-01T00:00:00.000"),
            QStringLiteral("user_id,device_id")));
        const ojson rows = waitTask(ann->rest()->select(
            RestQuery(QStringLiteral("linked_devices")).eq(QStringLiteral("user_id"), uid)));
        QCOMPARE(rows.size(), 1u);
        QCOMPARE(rows[0].value("device_name", ""), "New name");

        // Without a conflict target the primary key (user_id, date) decides, so a replayed digest
        // merges too.
        ojson digest;
        digest["user_id"] = uid.toStdString();
        digest["date"] = "2025-03-04";
        digest["total_screen_min"] = 10;
        digest["top_apps"] = R"(["code","firefox"])";
        waitTask(ann->rest()->upsert(QStringLiteral("daily_digests"), digest,
                                     QStringLiteral("user_id,date")));
        digest["total_screen_min"] = 16;
        waitTask(ann->rest()->upsert(QStringLiteral("daily_digests"), digest, QString()));
        const ojson digests = waitTask(ann->rest()->select(
            RestQuery(QStringLiteral("daily_digests")).eq(QStringLiteral("user_id"), uid)));
        QCOMPARE(digests.size(), 1u);
        QCOMPARE(digests[0].value("total_screen_min", 0), 16);
        const std::string topApps = R"(["code","firefox"])";
        QCOMPARE(digests[0].value("top_apps", ""), topApps);

        // A plain insert of the same key is a conflict.
        const BackendError duplicate =
            expectBackendError(ann->rest()->insert(QStringLiteral("daily_digests"), digest));
        QCOMPARE(duplicate.status(), 409);
    }

    void usersCannotReachEachOthersRows() {
        auto ann = m_env.signedInClient(QStringLiteral("Ann"));
        auto bob = m_env.signedInClient(QStringLiteral("Bob"));
        const QString annId = ann->userId();
        waitTask(ann->rest()->insert(QStringLiteral("linked_devices"),
                                     deviceRow(annId, "ann-mac", "macos", "Ann's Mac", "")));

        // Reading: Bob sees none of Ann's rows, even asking for them by id.
        for (const QString &table :
             {QStringLiteral("linked_devices"), QStringLiteral("profiles")}) {
            const QString key = table == QLatin1String("profiles") ? QStringLiteral("id")
                                                                   : QStringLiteral("user_id");
            const ojson rows = waitTask(bob->rest()->select(RestQuery(table).eq(key, annId)));
            QVERIFY2(rows.empty(), qPrintable(table));
        }

        // Updating: no row matches, nothing changes.
        ojson rename;
        rename["display_name"] = "Hacked";
        waitTask(bob->rest()->update(
            RestQuery(QStringLiteral("profiles")).eq(QStringLiteral("id"), annId), rename));
        const ojson profile = waitTask(ann->rest()->selectSingle(
            RestQuery(QStringLiteral("profiles")).eq(QStringLiteral("id"), annId)));
        QCOMPARE(profile.value("display_name", ""), "Ann");

        // Writing rows in Ann's name, or taking over her row through an upsert, is refused.
        const BackendError insert = expectBackendError(bob->rest()->insert(
            QStringLiteral("linked_devices"), deviceRow(annId, "bob-phone", "ios", "x", "")));
        QCOMPARE(insert.status(), 403);
        QVERIFY(insert.message().contains("row-level security"));
        const BackendError upsert = expectBackendError(bob->rest()->upsert(
            QStringLiteral("linked_devices"), deviceRow(annId, "ann-mac", "macos", "Mine now", ""),
            QStringLiteral("user_id,device_id")));
        QCOMPARE(upsert.status(), 403);
        ojson moveOwner;
        moveOwner["user_id"] = annId.toStdString();
        const BackendError move = expectBackendError(
            bob->rest()->update(RestQuery(QStringLiteral("linked_devices"))
                                    .eq(QStringLiteral("user_id"), bob->userId()),
                                moveOwner));
        QCOMPARE(move.status(), 403);

        const ojson annDevices = waitTask(ann->rest()->select(
            RestQuery(QStringLiteral("linked_devices")).eq(QStringLiteral("user_id"), annId)));
        QCOMPARE(annDevices.size(), 1u);
        QCOMPARE(annDevices[0].value("device_name", ""), "Ann's Mac");
    }

    void rpcDeleteUser() {
        auto ann = m_env.signedInClient();
        const QString email = ann->auth()->currentSession()->user.email;
        ojson event;
        event["user_id"] = ann->userId().toStdString();
        event["event_type"] = "session_started";
        event["payload"] = {{"intention", "x"}};
        waitTask(ann->rest()->insert(QStringLiteral("device_events"), event));
        const BackendError unknown = expectBackendError(
            ann->rest()->rpc(QStringLiteral("drop_everything"), ojson::object()));
        QCOMPARE(unknown.status(), 404);
        const ojson answer =
            waitTask(ann->rest()->rpc(QStringLiteral("delete_user"), ojson::object()));
        QVERIFY(answer.is_null());
        const BackendError gone = expectBackendError(
            ann->auth()->signInWithPassword(email, QStringLiteral("correct horse")));
        QCOMPARE(gone.message(), QStringLiteral("Invalid login credentials"));
        // Its token died with it.
        const BackendError stale =
            expectBackendError(ann->rest()->select(RestQuery(QStringLiteral("device_events"))));
        QCOMPARE(stale.status(), 401);
    }

    void signedOutRequestsAreRefused() {
        auto nobody = m_env.client();
        const BackendError error =
            expectBackendError(nobody->rest()->select(RestQuery(QStringLiteral("profiles"))));
        QCOMPARE(error.kind(), BackendError::Kind::Rest);
        QCOMPARE(error.status(), 401);
    }

    void edgeFunctionAnswers_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addRow("pairing code")
            << "generate-pairing-code"
            << QByteArray(R"({"device_id":"mac-1","device_type":"macos"})") << 200 << "";
        QTest::addRow("classify")
            << "classify-apps"
            << QByteArray(R"({"apps":[{"bundle_id":"firefox-esr","name":"Firefox"}]})") << 200
            << "";
        QTest::addRow("bad body") << "classify-apps" << QByteArray(R"({"apps":"all"})") << 400
                                  << "apps must be a list";
        QTest::addRow("missing field")
            << "generate-pairing-code" << QByteArray("{}") << 400 << "device_id is required";
        QTest::addRow("unknown function")
            << "no-such-function" << QByteArray("{}") << 404 << "Function not found";
        QTest::addRow("spent code")
            << "link-device"
            << QByteArray(R"({"code":"000000","device_id":"p","device_type":"ios"})") << 404
            << "Invalid or expired pairing code";
    }

    void edgeFunctionAnswers() {
        QFETCH(QString, function);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        if (!m_user)
            m_user = m_env.signedInClient();
        const ojson request = ojson::parse(body.toStdString());
        if (status == 200) {
            const auto response = waitTask(m_user->client->functions()->invoke(function, request));
            QCOMPARE(response.status, 200);
            QVERIFY(ojson::parse(response.body.toStdString()).is_object());
            return;
        }
        const BackendError error =
            expectBackendError(m_user->client->functions()->invoke(function, request));
        QCOMPARE(error.kind(), BackendError::Kind::Function);
        QCOMPARE(error.status(), status);
        QCOMPARE(error.message(), message);
    }

    void pairingByCodeAnswersCreated() {
        auto mac = m_env.signedInClient();
        auto phone = m_env.signedInClient();
        ojson request;
        request["device_id"] = "mac-1";
        request["device_type"] = "macos";
        const auto code = waitTask(
            mac->client->functions()->invoke(QStringLiteral("generate-pairing-code"), request));
        const ojson answer = ojson::parse(code.body.toStdString());
        QCOMPARE(answer.value("expires_in_seconds", 0), 300);
        ojson link;
        link["code"] = answer["code"];
        link["device_id"] = "phone-1";
        link["device_type"] = "ios";
        link["device_name"] = "Phone";
        // A 2xx that is not 200 reaches the caller as an answer, for it to judge.
        const auto linked =
            waitTask(phone->client->functions()->invoke(QStringLiteral("link-device"), link));
        QCOMPARE(linked.status, 201);
        const ojson devices = waitTask(
            mac->rest()->select(RestQuery(QStringLiteral("linked_devices"))
                                    .eq(QStringLiteral("device_type"), QStringLiteral("ios"))));
        QCOMPARE(devices.size(), 1u);
        QCOMPARE(devices[0].value("device_name", ""), "Phone");
    }

private:
    BackendTestEnv m_env;
    std::unique_ptr<ClientHarness> m_user;
};

QTEST_GUILESS_MAIN(RestClientTest)
#include "RestClientTest.moc"
