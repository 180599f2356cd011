#include "video/video_result.h"

namespace video {

store::Dictionary toDictionary(const VideoResult& r) {
    return {
        {"speed", store::Value(r.speed)},
        {"midSpeed", store::Value(r.midSpeed)},
        {"speedUnit", store::Value(r.speedUnit)},
        {"distCorr", store::Value(r.distCorr)},
        {"acc", store::Value(r.acc)},
        {"speedChange", store::Value(r.speedChange)},
        {"confidence", store::Value(r.confidence)},
        {"lastTime", store::Value(r.lastTime)},
        {"alpha0", store::Value(r.alpha0)},
        {"alpha1", store::Value(r.alpha1)},
        {"regErr", store::Value(r.regErr)},
        {"speedSlope", store::Value(r.speedSlope)},
        {"speedLevel", store::Value(r.speedLevel)},
    };
}

VideoResult videoResultFrom(const store::Dictionary& d) {
    auto number = [&](const char* key) {
        const auto it = d.find(key);
        return it == d.end() ? 0.0 : it->second.toDouble();
    };
    auto single = [&](const char* key) {
        const auto it = d.find(key);
        return it == d.end() ? 0.0f : it->second.toFloat();
    };
    VideoResult r;
    r.speed = single("speed");
    r.midSpeed = number("midSpeed");
    if (const auto it = d.find("speedUnit"); it != d.end()) r.speedUnit = it->second.toString().value_or("");
    r.distCorr = single("distCorr");
    r.acc = single("acc");
    r.speedChange = single("speedChange");
    r.confidence = single("confidence");
    r.lastTime = number("lastTime");
    r.alpha0 = number("alpha0");
    r.alpha1 = number("alpha1");
    r.regErr = number("regErr");
    r.speedSlope = number("speedSlope");
    r.speedLevel = number("speedLevel");
    return r;
}

}  // namespace video
