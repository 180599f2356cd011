/*
 * Runs an HTTP lookup and calls showVersionalert_ when the store's version is newer than the
 * running one. start() builds the address, notes the time and hands the client a callback wrapped
 * by lifetime_; the callback first records the check, then reads the version. The date it writes
 * is what planLaunch later compares with the clock to space out lookups.
 */
#include "app/launch/store_version_check.h"

#include "app/launch/launch_logic.h"
#include "app/launch/store_lookup.h"
#include "platform/core/log.h"

namespace app {
namespace {

constexpr double kLookupTimeout = 10.0;

}  // namespace

StoreVersionCheck::StoreVersionCheck(net::HttpClient& http, store::UserDefaults& defaults, std::string storeBase,
                                     std::string productId, std::string currentVersion, std::function<double()> now,
                                     std::function<void()> showVersionalert)
    : http_(http),
      defaults_(defaults),
      storeBase_(std::move(storeBase)),
      productId_(std::move(productId)),
      currentVersion_(std::move(currentVersion)),
      now_(std::move(now)),
      showVersionalert_(std::move(showVersionalert)) {}

StoreVersionCheck::~StoreVersionCheck() {
    // Ended before the cancel, so that a callback set off by cancelling does not run on an object
    // being destroyed.
    lifetime_.end();
    task_.cancel();
}

void StoreVersionCheck::start() {
    const auto url = storeLookupUrl(storeBase_, productId_);
    if (!url) {
        qlog::line("store lookup: no store address or product identifier configured");
        return;
    }
    const double startedAt = now_();
    net::HttpRequest request;
    request.url = *url;
    request.timeout = kLookupTimeout;
    request.maxBodyBytes = kStoreReplyLimit;
    task_ = http_.get(std::move(request), lifetime_.wrap([this, startedAt](net::HttpResult result) {
        // A reply of any kind counts as a check; none (network, time-out, cancelled) does not.
        const bool replied = result.error == net::HttpError::none || result.error == net::HttpError::httpStatus ||
                             result.error == net::HttpError::tooLarge;
        if (!replied) return;
        // Written before the success test: an error status also holds back the next lookup, though
        // it brings no version to read.
        writeLastCheck(defaults_, startedAt);
        if (!result.ok()) return;
        const auto version = storeVersion(result.body);
        if (version && isNewerVersion(*version, currentVersion_) && showVersionalert_) showVersionalert_();
    }));
}

}  // namespace app
