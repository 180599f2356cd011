#pragma once
// The least-squares straight line y = c + b x through points added one at a time: the one line fit
// behind the regressions, the Live Speed fit and its crop prediction.
#include <cmath>

namespace kit {

struct Line {
    double b = 0;   // slope
    double c = 0;   // intercept
    double se = 0;  // residual variance with n - 2 degrees of freedom (no square root taken)
};

class LineSums {
public:
    void add(double x, double y) {
        if (n_ == 0) firstX_ = x;
        else if (x != firstX_) distinct_ = true;
        n_ += 1;
        sx_ += x;
        sy_ += y;
        sxx_ += x * x;
        syy_ += y * y;
        sxy_ += x * y;
    }
    double count() const { return n_; }

    // NaN in every field when the points carry no slope: all at one x, or so close together that
    // rounding would make one up. se needs three points.
    Line fit() const {
        double d = n_ * sxx_ - sx_ * sx_;
        if (!distinct_ || !(d > 1e-12 * n_ * sxx_)) d = std::nan("");
        Line line;
        line.b = (n_ * sxy_ - sx_ * sy_) / d;
        line.c = sy_ / n_ - line.b * sx_ / n_;
        line.se = (n_ * syy_ - sy_ * sy_ - d * line.b * line.b) / ((n_ - 2) * n_);
        return line;
    }

private:
    double n_ = 0, sx_ = 0, sy_ = 0, sxx_ = 0, syy_ = 0, sxy_ = 0;
    double firstX_ = 0;
    bool distinct_ = false;
};

}  // namespace kit
