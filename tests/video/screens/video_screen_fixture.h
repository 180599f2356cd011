#pragma once
// A main window with the video mode's screens registered over a stand-in main menu, a stand-in
// analysis screen that keeps what it was handed, fresh records, recorded alerts and shares, and
// the locale pinned.
#include <string>
#include <vector>

#include "support/window_test.h"
#include "video/movie_handover.h"

namespace videotest {

// Stands in for the analysis screen: it keeps the movie it was handed.
class StandInAnalysis final : public ui::Screen {
public:
    using Handover = video::MovieHandover;
    void setHandover(const Handover& h) { handover = h; }
    Handover handover;
};

class VideoScreenTest : public testenv::WindowTest {
protected:
    VideoScreenTest();

    // Pushes the screen over the stand-in menu and lets its hooks run.
    template <typename S>
    S* push(S* screen) {
        navigator()->push(screen);
        settle();
        return screen;
    }
    // The alert titles presented so far, oldest first.
    std::vector<std::string> alertTitles() const;
};

}  // namespace videotest
