/*
 * Delivers one configured coordinate as a fix, first through a zero-delay post and then from a
 * one-second timer, reading the wall clock anew for each delivery.
 */
#include "platform/services/position_source.h"

#include "platform/dispatch/main_queue.h"

namespace services {

FixedPosition::FixedPosition(geo::Coordinate where, std::function<double()> wallClock)
    : where_(where), wallClock_(std::move(wallClock)) {}

void FixedPosition::start(Handler handler) {
    stop();
    auto deliver = [this, handler] { handler({where_, 1, wallClock_()}); };
    first_ = dispatch::mainQueue().postAfter(0, deliver);
    timer_ = dispatch::mainQueue().repeat(1, deliver);
}

void FixedPosition::stop() {
    first_.cancel();
    timer_.cancel();
}

}  // namespace services
