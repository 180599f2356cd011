#pragma once
// Where the help overlay puts its box and text for a frame W x H (points): a wide frame
// (W > 600) gets a narrower, shorter box and a larger font; the text takes the narrow column when
// it fits the box's height, else the box's full width.
#include <functional>
#include <string>

namespace help {

struct InfoLayout {
    double fontSize = 14;
    double textWidth = 0;  // the body's width; the box is 20 wider
    double textHeight = 0; // the body's height
    double boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
    double fullHeight = 0;  // the message's height at the text width
    bool overflows = false; // the text is taller than the body: the gradient hint shows
};

// `measure(width)` gives the styled message's height at that width.
InfoLayout infoLayout(float width, float height, const std::function<double(double width)>& measure);

// The title and body a translated reply shows: the title is the part before the first paragraph
// break ("\n\n"), the body the rest; without a break the title stays (none) and the body takes all.
struct TranslatedParts {
    bool hasTitle = false;
    std::string title;
    std::string body;
};
TranslatedParts splitTranslation(const std::string& reply);

}  // namespace help
