#include <gtest/gtest.h>

#include "kit/widgets/preview_view.h"

namespace kit {
namespace {

// The entry zones stand inside the camera's own picture: a 4:3 mode arrives in the 16:9 frame
// with black bars at the sides, and a zone over a bar marks where nothing can be seen.
TEST(PreviewView, TheEntryZonesStayInsideThePicture) {
    struct Case {
        const char* name;
        int sourceWidth, sourceHeight;
        QSize view;
        QRect left, right;
    } cases[] = {
        {"16:9 mode", 1280, 720, {1280, 720}, {0, 72, 320, 576}, {960, 72, 320, 576}},
        {"no mode known", 0, 0, {1280, 720}, {0, 72, 320, 576}, {960, 72, 320, 576}},
        {"4:3 mode", 640, 480, {1280, 720}, {160, 72, 240, 576}, {880, 72, 240, 576}},
        {"4:3 mode, half-size view", 640, 480, {640, 360}, {80, 36, 120, 288}, {440, 36, 120, 288}},
        {"4:3 mode, tall view", 640, 480, {1280, 1000}, {160, 212, 240, 576}, {880, 212, 240, 576}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewView view;
        view.resize(c.view);
        view.setZoneSize(0.25, 0.8);
        view.setSourceSize(c.sourceWidth, c.sourceHeight);
        EXPECT_EQ(view.leftZone()->geometry(), c.left);
        EXPECT_EQ(view.rightZone()->geometry(), c.right);
    }
}

}  // namespace
}  // namespace kit
