/*
 * Checks how camera permission leads to camera set-up, to an alert or to nothing. Gate wires the
 * kit to a fake permission source and a hand-run main queue, and records the set-ups and alerts it
 * causes. A test calls accessCamera(), supplies an answer if one is requested, then runs the
 * queue, since an answer takes effect only there. Other tests destroy the kit between these steps
 * or answer twice.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/camera_access_kit.h"
#include "fakes/capture/fake_camera_access.h"
#include "platform/dispatch/manual_main_queue.h"

namespace kit {
namespace {

using Status = capture::Authorization;

// The callbacks capture this, so a Gate has to stay where it was built. The kit is declared last
// and is therefore destroyed before the queue and the permission source it refers to.
struct Gate {
    explicit Gate(Status status, bool setupWorks = true) : auth(status), setupWorks(setupWorks) {
        kit = std::make_unique<cameraAccessKit>(
            auth, queue,
            [this] {
                ++setups;
                // The this-> picks the member; the plain name would mean the constructor's
                // parameter, which the lambda does not capture.
                return this->setupWorks;
            },
            [this](const std::string& title, const std::string& message) {
                alerts.push_back(title);
                messages.push_back(message);
            });
    }
    dispatch::ManualMainQueue queue;
    capture::FakeCameraAccess auth;
    bool setupWorks;
    int setups = 0;
    std::vector<std::string> alerts, messages;
    std::unique_ptr<cameraAccessKit> kit;
};

TEST(CameraAccessKit, DecidesByStatusAnswerAndSetUpResult) {
    struct Case {
        const char* name;
        Status status;
        // Empty means that no question is expected, which is different from false, a refusal.
        std::optional<bool> answer;  // the user's answer when asked
        bool setupWorks;
        int setups;
        std::vector<std::string> alerts;
    } cases[] = {
        {"authorised, set-up works", Status::authorized, {}, true, 1, {}},
        {"authorised, set-up fails", Status::authorized, {}, false, 1, {"Camera setup failed"}},
        {"denied earlier", Status::denied, {}, true, 0, {"Camera access denied"}},
        {"restricted: nothing at all", Status::restricted, {}, true, 0, {}},
        {"asked and granted", Status::notDetermined, true, true, 1, {}},
        {"asked, granted, set-up fails", Status::notDetermined, true, false, 1, {"Camera setup failed"}},
        {"asked and refused", Status::notDetermined, false, true, 0, {"You have denied the access"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Gate g(k.status, k.setupWorks);
        g.kit->accessCamera();
        // For "asked, granted, set-up fails" the set-up count stays 0 through the answer, and
        // running the queue then makes it 1 and adds the "Camera setup failed" alert.
        if (k.answer) {
            EXPECT_EQ(g.setups, 0) << "nothing before the answer";
            EXPECT_TRUE(g.alerts.empty());
            ASSERT_EQ(g.auth.requestPending(), true);
            g.auth.answer(*k.answer);
            EXPECT_EQ(g.setups, 0) << "the answer is handed to the main queue";
        } else {
            EXPECT_EQ(g.auth.requestPending(), false) << "asks only while not determined";
        }
        // Runs in the unasked cases too, so work wrongly queued for a restricted camera would show
        // up in the counts.
        g.queue.runDue();
        EXPECT_EQ(g.setups, k.setups);
        EXPECT_EQ(g.alerts, k.alerts);
    }
}

TEST(CameraAccessKit, AlertTextsAreExact) {
    Gate g(Status::denied);
    g.kit->accessCamera();
    // Stops the test before messages[0] is read from an empty vector.
    ASSERT_EQ(g.messages.size(), 1u);
    EXPECT_EQ(g.messages[0],
              "Quorvex is not allowed to use the camera. \nGive your user access to the camera device (on most "
              "systems: membership of the 'video' group), then log in again");
    EXPECT_EQ(std::string(kCameraDeniedJustNow.message),
              "Quorvex can not be used without access to the camera. \nGive your user access to the camera device "
              "(on most systems: membership of the 'video' group), then log in again");
    EXPECT_EQ(std::string(kCameraSetupFailed.message),
              "Can not access the camera. Quit Quorvex and start it again. \nIf the problem continues, restart the "
              "computer");
    // Words for a desktop: none of the phone's.
    for (const CameraAlert* alert : {&kCameraSetupFailed, &kCameraAccessDenied, &kCameraDeniedJustNow})
        for (const char* phone : {"Settings app", "sliding", "home and sleep", "apple", "icon with a hand"})
            EXPECT_EQ(std::string(alert->message).find(phone), std::string::npos) << phone;
}

TEST(CameraAccessKit, AnswerForAScreenThatIsGoneIsDropped) {
    // The kit can vanish at two moments: before the answer is given, or after it was queued but
    // before the queue runs.
    for (bool beforeAnswer : {true, false}) {
        SCOPED_TRACE(beforeAnswer ? "screen gone before the answer" : "screen gone before the main queue ran");
        Gate g(Status::notDetermined);
        g.kit->accessCamera();
        if (beforeAnswer) g.kit.reset();
        // The answer comes from another thread, as a platform callback may; joining it guarantees
        // that the answer has been given before the next step.
        std::thread platform([&] { g.auth.answer(true); });
        platform.join();
        // In the first round the pointer is already null and this does nothing; in the second it
        // destroys the kit while the answer is waiting.
        g.kit.reset();
        g.queue.runDue();
        EXPECT_EQ(g.setups, 0);
        EXPECT_TRUE(g.alerts.empty());
    }
}

TEST(CameraAccessKit, ARepeatedAnswerSetsUpOnce) {
    // Calls back twice before requestAccess() even returns, first granting and then refusing. The
    // first answer must win: one set-up, and no alert from the refusal.
    struct TwiceAuthorization : capture::CameraAccess {
        Status status() override { return Status::notDetermined; }
        void requestAccess(std::function<void(bool)> answer) override {
            answer(true);
            answer(false);
        }
    } twice;
    dispatch::ManualMainQueue queue;
    int setups = 0;
    std::vector<std::string> alerts;
    // The comma operator counts the call and then returns true, so set-up succeeds.
    cameraAccessKit kit(twice, queue, [&] { return ++setups, true; },
                        [&](const std::string& t, const std::string&) { alerts.push_back(t); });
    kit.accessCamera();
    queue.runDue();
    EXPECT_EQ(setups, 1);
    EXPECT_TRUE(alerts.empty());
}

}  // namespace
}  // namespace kit
