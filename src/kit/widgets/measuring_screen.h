#pragma once
// What the live measuring screens share in showing their session: a camera problem said in an
// alert, and whether the screen has left its stack for good (the speed's figures: speed_label.h).
#include <QString>
#include <string>

namespace ui {
class Screen;
}

namespace kit {

// "Camera problem" with the capture layer's reason made a sentence, translation offered.
void showCameraProblem(ui::Screen* screen, const std::string& message);

// True once the screen is off its navigator's stack (popped by any way), not merely covered by
// another screen: its capture is to end now.
bool leftItsStack(const ui::Screen* screen);

}  // namespace kit
