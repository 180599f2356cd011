// Positions from the platform settings: a fixed one, and a recording of NMEA sentences, whose fixes
// count as taken when they are played.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "platform/services/qt_position_source.h"
#include "platform/settings/platform_settings.h"
#include "support/test_env.h"

namespace services {
namespace {

namespace fs = std::filesystem;

// Runs the event loop until the condition holds, because Qt delivers positions as events. It gives
// up with false after ten seconds.
bool processUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

settings::PlatformSettings settingsWith(const std::string& json) {
    const fs::path file = testenv::freshDir("position-settings") / "platform.json";
    // The stream is closed at the end of this statement, before the settings read the file.
    std::ofstream(file) << json;
    return settings::PlatformSettings(file);
}

TEST(PositionSources, ANmeaRecordingGivesFreshFixesWithAnAccuracy) {
    const fs::path nmea = testenv::freshDir("nmea") / "walk.nmea";
    // Two moments one second apart, each as a GGA sentence, which has the dilution of precision,
    // and an RMC sentence, which has the date. Positions are degrees and minutes run together:
    // 5930.0000 is 59 + 30/60 = 59.5 and 01815.0000 is 18 + 15/60 = 18.25.
    std::ofstream(nmea) << "$GPGGA,120000.00,5930.0000,N,01815.0000,E,1,08,0.9,20.0,M,25.0,M,,*59\r\n"
                           "$GPRMC,120000.00,A,5930.0000,N,01815.0000,E,0.0,0.0,171226,,,A*5E\r\n"
                           "$GPGGA,120001.00,5930.0000,N,01815.0000,E,1,08,0.9,20.0,M,25.0,M,,*58\r\n"
                           "$GPRMC,120001.00,A,5930.0000,N,01815.0000,E,0.0,0.0,171226,,,A*5F\r\n";
    // The clock returns a fixed time that differs from the one in the sentences, so the check on
    // the timestamp can tell which of the two was used.
    const auto source = makePositionSource(settingsWith(R"({"nmea_source": ")" + nmea.string() + "\"}"),
                                           [] { return 1.9e9; });
    std::vector<PositionFix> fixes;
    source->start([&](const PositionFix& f) { fixes.push_back(f); });
    ASSERT_TRUE(processUntil([&] { return !fixes.empty(); }));
    // The first fix is enough; stopping here keeps the rest of the recording from adding to the
    // vector.
    source->stop();
    EXPECT_NEAR(fixes[0].coordinate.latitude, 59.5, 1e-9);
    EXPECT_NEAR(fixes[0].coordinate.longitude, 18.25, 1e-9);
    EXPECT_GE(fixes[0].horizontalAccuracy, 0) << "from the dilution of precision";
    EXPECT_LE(fixes[0].horizontalAccuracy, 100);
    EXPECT_DOUBLE_EQ(fixes[0].timestamp, 1.9e9);
}

TEST(PositionSources, AFixedPositionWinsAndAMissingRecordingGivesNothing) {
    // Both kinds are configured. The description tells which source was chosen without starting
    // it.
    EXPECT_EQ(makePositionSource(settingsWith(R"({"latitude": 60, "longitude": 10, "nmea_source": "/nowhere"})"),
                                 [] { return 0.0; })
                  ->describe(),
              "fixed position");
    const auto source = makePositionSource(settingsWith(R"({"nmea_source": "/nowhere/at/all.nmea"})"), [] { return 0.0; });
    int fixes = 0;
    // Starting with a file that is not there is no error for the caller; a few rounds of events
    // give a wrong fix the chance to appear.
    source->start([&](const PositionFix&) { ++fixes; });
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(fixes, 0);
}

}  // namespace
}  // namespace services
