// The guide pages tell of the program in plain words: no mode or role name garbled, no word
// misspelt where the screen quotes it, no effect promised by a control that has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_env.h"

namespace help {
namespace {

namespace fs = std::filesystem;

const fs::path kGuides = fs::path(QUORVEX_SOURCE_DIR) / "resources" / "guides";

TEST(GuideWordsTest, NoPageHasAGarbledName) {
    for (const auto& entry : fs::directory_iterator(kGuides)) {
        if (entry.path().extension() != ".html") continue;
        const std::string page = testenv::readFile(entry.path());
        for (const char* wrong : {"Ieter", "Radod", "eeceived", "availabilty", "compability", "deactived", "SpeedM"})
            EXPECT_EQ(page.find(wrong), std::string::npos) << entry.path().filename() << " has " << wrong;
    }
    const std::string timing = testenv::readFile(kGuides / "guide_speedR.html");
    EXPECT_NE(timing.find("choose <b>Finish Timer</b>"), std::string::npos);
}

TEST(GuideWordsTest, DurozISettingsSayWhatTheFrameRateAndTheSlowSwitchDo) {
    const std::string page = testenv::readFile(kGuides / "guide_speedM.html");
    EXPECT_NE(page.find("<b>Frame rate</b>: kept with the settings, but Duroz I does not use it"), std::string::npos);
    EXPECT_NE(page.find("<b>Slow object</b>: the camera runs at 10 frames a second"), std::string::npos);
}

}  // namespace
}  // namespace help
