// Round trips of the backend client against a local pelto-devbackend over loopback: a REST insert
// (request to answer) and a realtime notification (insert sent to the subscriber's callback).
// Prints the median and the 99th percentile over 1,000 operations each.
#include "BackendTestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace pelto::backend;
using ojson = nlohmann::ordered_json;

namespace {

constexpr int kOperations = 1000;
constexpr int kWarmUp = 50;

void report(const char *name, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    const double p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    QTextStream(stdout) << name << ": n=" << samples.size()
                        << " median=" << QString::number(median, 'f', 3)
                        << " ms p99=" << QString::number(p99, 'f', 3) << " ms\n";
}

ojson eventRow(const QString &userId, int i) {
    ojson row;
    row["user_id"] = userId.toStdString();
    row["source_device_id"] = "bench";
    row["source_device_type"] = "macos";
    row["event_type"] = "bench_" + std::to_string(i);
    row["payload"] = {{"i", i}};
    return row;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    BackendTestEnv env;
    if (!env.start()) {
        QTextStream(stderr) << "bench: pelto-devbackend did not start\n";
        return 1;
    }
    auto harness = env.signedInClient();
    const QString userId = harness->userId();

    std::vector<double> insertMs;
    for (int i = 0; i < kWarmUp + kOperations; ++i) {
        QElapsedTimer timer;
        timer.start();
        waitTask(harness->rest()->insert(QStringLiteral("focus_scores"),
                                         ojson{{"user_id", userId.toStdString()}, {"score", i}}));
        if (i >= kWarmUp)
            insertMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("rest insert round trip", insertMs);

    auto channel = harness->client->realtime()->channel(QStringLiteral("device_events_") + userId);
    channel->onInsert(QStringLiteral("device_events"), QStringLiteral("user_id=eq.") + userId);
    channel->subscribe();
    if (!waitTask(channel->waitUntilJoined(std::chrono::seconds(10)))) {
        QTextStream(stderr) << "bench: realtime channel did not join\n";
        return 1;
    }
    int received = 0;
    QObject::connect(channel.get(), &RealtimeChannel::inserted, [&received] { ++received; });
    std::vector<double> notifyMs;
    for (int i = 0; i < kWarmUp + kOperations; ++i) {
        QElapsedTimer timer;
        timer.start();
        const int before = received;
        waitTask(harness->rest()->insert(QStringLiteral("device_events"), eventRow(userId, i)));
        QDeadlineTimer deadline(5000);
        while (received == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (received == before) {
            QTextStream(stderr) << "bench: a notification did not arrive\n";
            return 1;
        }
        if (i >= kWarmUp)
            notifyMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("realtime insert to callback", notifyMs);
    return 0;
}
