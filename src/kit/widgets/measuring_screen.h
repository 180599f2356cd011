#pragma once
// What the live measuring screens share in showing their session: the speed in large figures, a
// camera problem said in an alert, and whether the screen has left its stack for good.
#include <QString>
#include <string>

namespace ui {
class Screen;
}

namespace kit {

// The speed label's rich text: the whole number at `pixels` with kerning -3, the decimal mark and
// the decimals (`fraction`, may be empty) at 0.8 times the size with kerning -2.
QString speedFiguresHtml(const std::string& whole, const std::string& fraction, int pixels);

// "Camera problem" with the capture layer's reason made a sentence, translation offered.
void showCameraProblem(ui::Screen* screen, const std::string& message);

// True once the screen is off its navigator's stack (popped by any way), not merely covered by
// another screen: its capture is to end now.
bool leftItsStack(const ui::Screen* screen);

}  // namespace kit
