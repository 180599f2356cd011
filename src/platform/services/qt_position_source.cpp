/*
 * Feeds fixes from Qt Positioning to a handler, or builds a fixed position when the settings hold
 * one. start() drops the earlier source, makes a new one, connects its signals and only then asks
 * for updates. Each valid report becomes a PositionFix; stop() deletes the source and, with it,
 * the connections and an NMEA file. When no source can be made, the reason is logged and no fixes
 * come.
 */
#include "platform/services/qt_position_source.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <QPointer>

#include "platform/core/log.h"
#include "platform/settings/platform_settings.h"

namespace services {

namespace {

// NMEA sentences carry a dilution of precision, not metres: Qt turns it into an accuracy with
// the receiver's range error, a typical figure for consumer receivers.
constexpr double kReceiverRangeError = 5.1;

class QtPositionSource final : public PositionSource {
public:
    QtPositionSource(std::filesystem::path nmea, std::function<double()> wallClock)
        : nmea_(std::move(nmea)), wallClock_(std::move(wallClock)) {}
    ~QtPositionSource() override { stop(); }

    void start(Handler handler) override {
        stop();
        // Must run before the clock is chosen below, because makeSource() sets recording_ when it
        // opens an NMEA file.
        source_ = makeSource();
        if (!source_) return;
        source_->setUpdateInterval(1000);
        // A recording plays old fixes: they count as taken when they are played.
        std::function<double()> playedAt = recording_ ? wallClock_ : std::function<double()>();
        // The source is also the context object, so the connection ends with it. The lambda holds
        // copies of the handler and the clock and does not use this object.
        QObject::connect(source_, &QGeoPositionInfoSource::positionUpdated, source_,
                         [handler, playedAt](const QGeoPositionInfo& info) {
                             if (!info.isValid()) return;
                             PositionFix fix;
                             fix.coordinate = {info.coordinate().latitude(), info.coordinate().longitude()};
                             // Without the attribute the accuracy keeps its default of -1, which
                             // means unknown.
                             if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
                                 fix.horizontalAccuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
                             // Qt counts milliseconds and the fix seconds: 1500 ms becomes 1.5.
                             fix.timestamp = playedAt ? playedAt() : info.timestamp().toMSecsSinceEpoch() / 1000.0;
                             handler(fix);
                         });
        QObject::connect(source_, &QGeoPositionInfoSource::errorOccurred, source_,
                         [](QGeoPositionInfoSource::Error error) {
                             qlog::line("position: the position source failed (" + std::to_string(int(error)) +
                                        "); no fixes");
                         });
        source_->startUpdates();
    }

    void stop() override {
        if (!source_) return;
        source_->stopUpdates();
        // Deleting the source clears the QPointer, so a further stop(), such as the destructor's,
        // returns at the test above.
        delete source_.data();
    }

    std::string describe() const override { return nmea_.empty() ? "system position" : "NMEA " + nmea_.string(); }

private:
    QGeoPositionInfoSource* makeSource() {
        if (!nmea_.empty()) {
            // The file has no parent yet, so the failure branch has to delete it; after
            // setParent() below it belongs to the source.
            auto* file = new QFile(QString::fromStdString(nmea_.string()));
            if (!file->open(QIODevice::ReadOnly)) {
                qlog::line("position: " + nmea_.string() + " cannot be read; no fixes");
                delete file;
                return nullptr;
            }
            // A regular file is a recording, played at its own pace; a device speaks live.
            recording_ = !file->isSequential();
            auto* source = new QNmeaPositionInfoSource(
                recording_ ? QNmeaPositionInfoSource::SimulationMode : QNmeaPositionInfoSource::RealTimeMode);
            file->setParent(source);
            source->setDevice(file);
            // Qt needs this figure before it can give NMEA fixes a horizontal accuracy.
            source->setUserEquivalentRangeError(kReceiverRangeError);
            return source;
        }
        // Created without a parent, so this class owns it and stop() is what frees it.
        QGeoPositionInfoSource* source = QGeoPositionInfoSource::createDefaultSource(nullptr);
        if (source == nullptr) qlog::line("position: no position service on this system; no fixes");
        return source;
    }

    std::filesystem::path nmea_;
    std::function<double()> wallClock_;
    bool recording_ = false;
    QPointer<QGeoPositionInfoSource> source_;
};

}  // namespace

std::unique_ptr<PositionSource> makePositionSource(const settings::PlatformSettings& platform,
                                                   std::function<double()> wallClock) {
    // A simulated position outranks both NMEA and the system service. An empty NMEA path passed on
    // below selects the system's default source.
    if (auto fixed = platform.simulatedPosition())
        return std::make_unique<FixedPosition>(geo::Coordinate{fixed->latitude, fixed->longitude}, std::move(wallClock));
    return std::make_unique<QtPositionSource>(platform.nmeaSource(), std::move(wallClock));
}

}  // namespace services
