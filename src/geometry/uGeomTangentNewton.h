// The damped Newton iteration on (centre x, centre y, radius) that both tangent
// solvers run from their seed circles. Kept in one place because it is the hot
// loop of every tangent search; each solver supplies its own three equations,
// its own residual sum for the line search and its own pivot limit.
#pragma once

#include <array>
#include <cmath>

namespace uGeomTangentNewton {

// Gauss-Jordan elimination with partial pivoting on [M | V]; false when the
// largest pivot candidate of a column is below PivotTol.
inline bool solve3x3(const std::array<std::array<double, 3>, 3>& M, const std::array<double, 3>& V,
                     double PivotTol, double& x, double& y, double& z) {
    double a[3][4];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) a[i][j] = M[i][j];
        a[i][3] = V[i];
    }
    for (int k = 0; k < 3; ++k) {
        int p = k;
        double best = std::fabs(a[k][k]);
        for (int i = k + 1; i < 3; ++i) {
            const double v = std::fabs(a[i][k]);
            if (v > best) {
                best = v;
                p = i;
            }
        }
        if (best < PivotTol) return false;
        if (p != k)
            for (int j = k; j < 4; ++j) std::swap(a[p][j], a[k][j]);
        const double piv = a[k][k];
        for (int j = k; j < 4; ++j) a[k][j] /= piv;
        for (int i = 0; i < 3; ++i) {
            if (i == k) continue;
            const double f = a[i][k];
            if (f == 0.0) continue;
            for (int j = k; j < 4; ++j) a[i][j] -= f * a[k][j];
        }
    }
    x = a[0][3];
    y = a[1][3];
    z = a[2][3];
    return true;
}

// Iterates from (cx, cy, r), the radius raised to 0.5 first. Equations(cx, cy, r, f)
// fills the three equation values; Total(cx, cy, r) is the residual sum the line
// search must strictly lower. Stops when the squared equations sum below 1e-14,
// when a step is below 1e-7, or after 50 rounds; false when a step cannot be
// solved or no damped trial lowers the residual. The caller judges the result.
template <class Equations, class Total>
bool dampedNewton(const Equations& equations, const Total& total, double PivotTol, double& cx, double& cy,
                  double& r) {
    constexpr double kStep = 1e-5;
    if (r < 0.5) r = 0.5;
    for (int iter = 0; iter < 50; ++iter) {
        double f[3];
        equations(cx, cy, r, f);
        const double m = f[0] * f[0] + f[1] * f[1] + f[2] * f[2];
        if (m < 1e-14) break;

        std::array<std::array<double, 3>, 3> J;
        double g[3];
        equations(cx + kStep, cy, r, g);
        for (int i = 0; i < 3; ++i) J[i][0] = (g[i] - f[i]) / kStep;
        equations(cx, cy + kStep, r, g);
        for (int i = 0; i < 3; ++i) J[i][1] = (g[i] - f[i]) / kStep;
        equations(cx, cy, r + kStep, g);
        for (int i = 0; i < 3; ++i) J[i][2] = (g[i] - f[i]) / kStep;

        double dx, dy, dr;
        if (!solve3x3(J, {-f[0], -f[1], -f[2]}, PivotTol, dx, dy, dr)) return false;

        double t = 1.0;
        bool accepted = false;
        for (int tries = 0; tries < 10; ++tries) {
            if (total(cx + t * dx, cy + t * dy, r + t * dr) < m) {
                accepted = true;
                break;
            }
            t *= 0.5;
        }
        if (!accepted) return false;
        cx += t * dx;
        cy += t * dy;
        r += t * dr;
        if (std::fmax(std::fabs(t * dx), std::fmax(std::fabs(t * dy), std::fabs(t * dr))) < 1e-7) break;
    }
    return true;
}

} // namespace uGeomTangentNewton
