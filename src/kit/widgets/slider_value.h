#pragma once
// Sliders over 0..1 in thousandths: what the settings screens store is a float in that range.
#include <QSlider>
#include <cmath>

namespace kit {

inline constexpr int kSliderSteps = 1000;

inline void setUnitSlider(QSlider* slider, float value) {
    slider->setRange(0, kSliderSteps);
    slider->setValue(static_cast<int>(std::lround(value * kSliderSteps)));
}

inline float unitSliderValue(const QSlider* slider) {
    return static_cast<float>(slider->value()) / static_cast<float>(kSliderSteps);
}

}  // namespace kit
