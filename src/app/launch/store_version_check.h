#pragma once
// The start screen's store version lookup: asks the store for the newest version of the product
// and, when it is later than this build's, asks for the update prompt. A failed lookup shows
// nothing. Owned by the start screen: a reply that arrives after it is gone is dropped.
#include <functional>
#include <string>

#include "platform/dispatch/cancel.h"
#include "platform/net/http_client.h"
#include "platform/store/user_defaults.h"

namespace app {

class StoreVersionCheck {
public:
    // `now` gives seconds since 1970 (the wall clock); `showVersionalert` runs on the main queue.
    StoreVersionCheck(net::HttpClient& http, store::UserDefaults& defaults, std::string storeBase,
                      std::string productId, std::string currentVersion, std::function<double()> now,
                      std::function<void()> showVersionalert);
    ~StoreVersionCheck();
    StoreVersionCheck(const StoreVersionCheck&) = delete;
    StoreVersionCheck& operator=(const StoreVersionCheck&) = delete;

    // Starts the lookup; on any reply "lastCheck" becomes the moment it started.
    void start();

private:
    net::HttpClient& http_;
    store::UserDefaults& defaults_;
    std::string storeBase_, productId_, currentVersion_;
    std::function<double()> now_;
    std::function<void()> showVersionalert_;
    net::HttpTask task_;
    dispatch::Lifetime lifetime_;
};

}  // namespace app
