/*
 * Computes the help overlay's geometry from the frame size and a text-measuring callback, and
 * splits a translated reply into title and body.
 */
#include "help/info_layout.h"

namespace help {

InfoLayout infoLayout(float width, float height, const std::function<double(double)>& measure) {
    InfoLayout l;
    const bool wide = width > 600;
    l.fontSize = wide ? 15 : 14;
    const double boxW0 = width - 40.0 - (wide ? 500.0 : 0.0);
    l.boxHeight = height - 40.0 - (wide ? 300.0 : 0.0);
    l.textHeight = l.boxHeight - 110.0;
    const double narrow = boxW0 - 200.0;
    // The narrow column needs 20 points to spare. In a 1000 x 800 frame it is 260 wide and the
    // text height is 350: a message measuring 340 there needs 360, so the width becomes 440.
    l.textWidth = l.textHeight < measure(narrow) + 20.0 ? boxW0 - 20.0 : narrow;
    l.fullHeight = measure(l.textWidth);
    l.boxWidth = l.textWidth + 20.0;
    l.boxX = width / 2.0 - l.boxWidth / 2.0;
    l.boxY = height / 2.0 - l.boxHeight / 2.0;
    l.overflows = l.fullHeight > l.textHeight + 10.0;
    return l;
}

TranslatedParts splitTranslation(const std::string& reply) {
    TranslatedParts parts;
    // Only the first break splits; later ones stay in the body. A reply that starts with a break
    // yields an empty title with hasTitle true.
    const size_t cut = reply.find("\n\n");
    if (cut == std::string::npos) {
        parts.body = reply;
        return parts;
    }
    parts.hasTitle = true;
    parts.title = reply.substr(0, cut);
    parts.body = reply.substr(cut + 2);
    return parts;
}

}  // namespace help
