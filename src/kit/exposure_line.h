#pragma once
// An exposure program line, as the measuring modes use it: from their shortest shutter time at the
// lowest ISO to their longest at the highest ISO as the light falls, so fast objects stay sharp
// as long as the light allows. Brightness is in EV at ISO 1 (log2 of rate - log2 of ISO).
namespace kit {

struct ExposureLine {
    double minISO = 0, maxISO = 0;
    double minBv = 0, maxBv = 0;     // the line's brightest and darkest ends
    double a = 0, b = 0, c = 0, d = 0;  // log2 rate = a B + b, log2 ISO = c B + d between them

    // The line from 2^fastLog2 per second at minISO to 2^slowLog2 per second at maxISO.
    static ExposureLine between(double minISO, double maxISO, double fastLog2, double slowLog2);

    struct Exposure {
        double duration = 0;  // seconds
        double iso = 0;
    };
    // The exposure for brightness `bv`: on the line between its ends; beyond them the end's ISO
    // with `scaled`, the duration that brings the picture to the target at the present ISO.
    Exposure at(double bv, double scaled) const;
};

}  // namespace kit
