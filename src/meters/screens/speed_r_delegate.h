#pragma once
// What the Divad E settings screen asks of the Divad E screen: the link actions of the roles.

namespace meters {

class speedRDelegate {
public:
    virtual void setUpPP() = 0;            // start the speed meter's role: look for the Start Sender
    virtual void tearDownMultipeer() = 0;  // end the current role's link
    virtual void startSync() = 0;          // ask the Start Sender in and synchronise the clocks

protected:
    ~speedRDelegate() = default;
};

}  // namespace meters
