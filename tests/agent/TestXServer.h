#pragma once

#include <QByteArray>
#include <QProcess>

// An X server (Xvfb with openbox) of the test's own, for tests that kill the server and start a
// new one on the same display, as an agent that reconnects expects. Its display number lies far
// above those `Xvfb -displayfd` hands out from the bottom up, so no other test's server takes
// the number in the moment between the two servers.
class TestXServer {
public:
    TestXServer();
    ~TestXServer();
    TestXServer(const TestXServer &) = delete;
    TestXServer &operator=(const TestXServer &) = delete;

    // ":N"; empty before the first start.
    QByteArray display() const { return m_display; }

    // Starts the server and the window manager and waits until both answer. The first start
    // picks a free number; later ones reuse it.
    bool start();
    // Sends `signal` to the server and waits for its end; after an unclean end the lock file and
    // socket it left are removed, as a restarted session would.
    bool kill(int signal);

private:
    bool startServer(int number);

    int m_number = -1;
    QByteArray m_display;
    QProcess m_xvfb;
    QProcess m_openbox;
};
