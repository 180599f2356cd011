/*
 * Runs a ScreenSaverInhibitor against a real dbus-daemon started for the test, with a fake screen
 * saver registered on it. The fixture writes a bus configuration, starts the daemon, reads the
 * address it prints and puts the fake on that bus through a connection of its own; the inhibitor
 * gets a second connection, so its calls travel through the daemon. The fake lives in the test's
 * thread, so its slots run while waitFor turns the event loop. The tests therefore change the
 * inhibitor, wait, and then look at the cookies the fake still holds. Without a dbus-daemon
 * program the bus tests are skipped.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "platform/services/idle_inhibitor.h"
#include "support/test_env.h"

namespace services {
namespace {

// The desktop's screen saver as seen on the bus: hands out cookies and keeps the held ones.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Cookies handed out and not yet given back; empty means the screen may sleep.
    std::vector<uint> held;
    // Grows with each Inhibit and is untouched by UnInhibit, so it shows that a call arrived even
    // after its cookie was returned.
    std::vector<QString> applications;
    uint next = 40;

public slots:
    uint Inhibit(const QString& application, const QString& /*reason*/) {
        applications.push_back(application);
        // Counts up before handing out, so the first cookie is 41 and a released one is not used
        // again.
        held.push_back(++next);
        return next;
    }
    // A cookie that is not held changes nothing, so a wrong or repeated release leaves the others
    // in place.
    void UnInhibit(uint cookie) { std::erase(held, cookie); }
};

bool waitFor(const std::function<bool()>& done) {
    // Five seconds bound the wait, so a lost message fails the test instead of hanging it.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asks once more, so a condition met by the last round of events still counts.
    return done();
}

// A private message bus in the test's sandbox, with the fake screen saver on it.
class PrivateBus : public testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        // A skip here leaves the test body out but TearDown still runs, with no process started.
        if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
        const auto dir = testenv::freshDir("bus");
        const QString config = QString::fromStdString((dir / "bus.conf").string());
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The policy lets a client own any name and send to any destination, which the fake needs
        // to claim the screen saver's name on this bus.
        file.write(("<busconfig><type>session</type><listen>unix:dir=" + dir.string() +
                    "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                    "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                       .c_str());
        file.close();
        // With --nofork the daemon stays the direct child, so terminate() in TearDown reaches it;
        // --print-address puts the generated socket address on its output.
        daemon_.start(daemon, {"--config-file=" + config, "--print-address", "--nofork"});
        ASSERT_TRUE(daemon_.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] { return daemon_.canReadLine(); }));
        // The printed line ends in a newline, which is not part of the address.
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());

        // Connections are kept per process under their names; "screensaver" and "program" must
        // differ, or both sides would share one connection.
        QDBusConnection service = QDBusConnection::connectToBus(address_, "screensaver");
        ASSERT_TRUE(service.isConnected());
        ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
        ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver_, QDBusConnection::ExportAllSlots));
    }
    void TearDown() override {
        // Dropping both names makes the next test's connectToBus open new connections to its own
        // daemon rather than get back those of this one.
        QDBusConnection::disconnectFromBus("screensaver");
        QDBusConnection::disconnectFromBus("program");
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            daemon_.waitForFinished(5000);
        }
    }
    // A second call within a test gets the connection already open under this name.
    QDBusConnection programBus() { return QDBusConnection::connectToBus(address_, "program"); }

    QProcess daemon_;
    QString address_;
    FakeScreenSaver saver_;
};

TEST_F(PrivateBus, HoldsOneInhibitionWhileActiveAndReleasesIt) {
    auto inhibitor = std::make_unique<ScreenSaverInhibitor>(programBus());
    inhibitor->setIdleTimerDisabled(true);
    inhibitor->setIdleTimerDisabled(true);  // launch and became-active both ask
    // The cookie comes back in a reply, so inhibiting() turns true only after events have run.
    ASSERT_TRUE(waitFor([&] { return inhibitor->inhibiting(); }));
    EXPECT_EQ(saver_.held.size(), 1u);
    EXPECT_EQ(saver_.applications, std::vector<QString>{"Quorvex"});

    inhibitor->setIdleTimerDisabled(false);
    // The inhibitor's own state changes at once, while the fake learns of the release only when
    // events run.
    EXPECT_FALSE(inhibitor->inhibiting());
    ASSERT_TRUE(waitFor([&] { return saver_.held.empty(); }));

    inhibitor->setIdleTimerDisabled(true);
    ASSERT_TRUE(waitFor([&] { return saver_.held.size() == 1; }));
    inhibitor.reset();  // terminating lets the screen sleep again
    EXPECT_TRUE(waitFor([&] { return saver_.held.empty(); }));
}

// Covers a release asked before the reply has brought the cookie, when there is nothing yet to
// hand back. The release must be remembered and sent once the cookie is known, even if the
// inhibitor object is gone by then.
TEST_F(PrivateBus, ReleaseAskedWhileTheInhibitCallIsOnItsWayIsKept) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "inhibitor destroyed" : "released");
        // The first round leaves its entry behind; without clearing, the wait for the call would
        // end at once in the second round.
        saver_.applications.clear();
        auto inhibitor = std::make_unique<ScreenSaverInhibitor>(programBus());
        inhibitor->setIdleTimerDisabled(true);
        if (destroy)
            inhibitor.reset();
        else
            inhibitor->setIdleTimerDisabled(false);
        // Held is empty before the call arrives too, so the arrival has to be seen first for the
        // next check to mean anything.
        ASSERT_TRUE(waitFor([&] { return !saver_.applications.empty(); }));
        EXPECT_TRUE(waitFor([&] { return saver_.held.empty(); }));
        if (inhibitor) {
            EXPECT_FALSE(inhibitor->inhibiting());
        }
    }
}

TEST(ScreenSaverInhibitor, DoesNothingWithoutABusOrAService) {
    // No connection was ever made under this name, so the object is a disconnected one; the test
    // needs no daemon and no fixture.
    ScreenSaverInhibitor noBus(QDBusConnection("nowhere"));
    noBus.setIdleTimerDisabled(true);
    noBus.setIdleTimerDisabled(false);
    EXPECT_FALSE(noBus.inhibiting());
}

}  // namespace
}  // namespace services

#include "idle_inhibitor_test.moc"
