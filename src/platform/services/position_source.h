#pragma once
// Where the device is: location fixes delivered on the main queue while started.
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch/cancel.h"
#include "platform/geo/geodesic.h"

namespace services {

struct PositionFix {
    geo::Coordinate coordinate;
    double horizontalAccuracy = -1;  // metres; negative: unknown
    double timestamp = 0;            // seconds since 1970
};

class PositionSource {
public:
    using Handler = std::function<void(const PositionFix&)>;
    virtual ~PositionSource() = default;
    // Fixes go to `handler` on the main queue until stop(). A source that cannot run (no position
    // service, permission refused) delivers nothing and says why in the log.
    virtual void start(Handler handler) = 0;
    virtual void stop() = 0;
    virtual std::string describe() const = 0;
};

// A position from the platform settings, as a fresh fix known to a metre, at once and every second.
class FixedPosition final : public PositionSource {
public:
    FixedPosition(geo::Coordinate where, std::function<double()> wallClock);
    ~FixedPosition() override { stop(); }
    void start(Handler handler) override;
    void stop() override;
    std::string describe() const override { return "fixed position"; }

private:
    geo::Coordinate where_;
    std::function<double()> wallClock_;
    dispatch::Cancel first_, timer_;
};

}  // namespace services
