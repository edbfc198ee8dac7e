// The damped Newton iteration on (centre x, centre y, radius) that both tangent
// solvers run from their seed circles. Kept in one place because it is the hot
// loop of every tangent search (thousands of solves per mouse move). Each solver
// describes its three equations as terms of one shape, G(x, y) - (a + b*r), with
// G a distance to a point or a signed distance to a line, which lets the loop
// reuse distances that do not change instead of recomputing square roots.
#pragma once

#include "platform/Tolerances.h"

#include <array>
#include <cmath>

namespace uGeomTangentNewton {

inline constexpr double kSentinel = 1e100;

enum TermKind { tkDistance, tkGuardedDistance, tkLineDistance, tkNone };

// One equation G(x, y) - (a + b*r). A guarded distance below kZeroLengthMm makes the
// equation the sentinel (the centre sits on the point and the direction is lost);
// tkNone stands for a primitive that cannot be evaluated and is always the sentinel.
struct Term {
    TermKind Kind = tkDistance;
    double Px = 0, Py = 0;       // the point of a distance
    double A = 0, B = 0, C = 0;  // the line of a signed distance, unit normal
    double a = 0, b = 0;
};

inline double geometryOf(const Term& t, double x, double y) {
    if (t.Kind == tkLineDistance) return t.A * x + t.B * y + t.C;
    if (t.Kind == tkNone) return 0.0;
    const double dx = x - t.Px, dy = y - t.Py;
    return std::sqrt(dx * dx + dy * dy);
}

inline double residualOf(const Term& t, double g, double r) {
    if ((t.Kind == tkGuardedDistance && g < kZeroLengthMm) || t.Kind == tkNone) return kSentinel;
    return g - (t.a + t.b * r);
}

// Three equations, and the rule of the residual sum the line search must lower:
// the sentinel for r <= 0, or when the term GuardTerm (if any) has G below kZeroLengthMm.
struct System {
    Term T[3];
    int GuardTerm = -1;

    double total(const double G[3], double r) const {
        if (r <= 0.0) return kSentinel;
        if (GuardTerm >= 0 && G[GuardTerm] < kZeroLengthMm) return kSentinel;
        const double f0 = residualOf(T[0], G[0], r), f1 = residualOf(T[1], G[1], r), f2 = residualOf(T[2], G[2], r);
        return f0 * f0 + f1 * f1 + f2 * f2;
    }
    void geometry(double x, double y, double G[3]) const {
        G[0] = geometryOf(T[0], x, y);
        G[1] = geometryOf(T[1], x, y);
        G[2] = geometryOf(T[2], x, y);
    }
    double total(double x, double y, double r) const {
        double G[3];
        geometry(x, y, G);
        return total(G, r);
    }
};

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
        // Column k itself becomes 1 in the pivot row and 0 elsewhere and is never
        // read again, so only the columns right of it are worked.
        const double piv = a[k][k];
        for (int j = k + 1; j < 4; ++j) a[k][j] /= piv;
        for (int i = 0; i < 3; ++i) {
            if (i == k) continue;
            const double f = a[i][k];
            if (f == 0.0) continue;
            for (int j = k + 1; j < 4; ++j) a[i][j] -= f * a[k][j];
        }
    }
    x = a[0][3];
    y = a[1][3];
    z = a[2][3];
    return true;
}

// Iterates from (cx, cy, r), the radius raised to 0.5 first: forward-difference
// Jacobian (step 1e-5), a step from solve3x3, and a line search over t = 1, 1/2,
// ..., 1/512 taking the first trial whose residual sum is strictly below the
// current one. Stops when the squared equations sum below 1e-14, when a step is
// below 1e-7, or after 50 rounds; false when a step cannot be solved or no trial
// lowers the residual. Leaves the final residual sum in Total for the caller's
// acceptance test.
inline bool dampedNewton(const System& S, double PivotTol, double& cx, double& cy, double& r, double& Total) {
    constexpr double kStep = 1e-5;
    if (r < 0.5) r = 0.5;
    // A primitive that cannot be evaluated makes its Jacobian row zero: no step.
    for (const Term& t : S.T)
        if (t.Kind == tkNone) return false;
    double G[3];
    S.geometry(cx, cy, G);
    for (int iter = 0; iter < 50; ++iter) {
        double f[3];
        for (int i = 0; i < 3; ++i) f[i] = residualOf(S.T[i], G[i], r);
        const double m = f[0] * f[0] + f[1] * f[1] + f[2] * f[2];
        if (m < 1e-14) break;

        std::array<std::array<double, 3>, 3> J;
        double Gx[3], Gy[3];
        S.geometry(cx + kStep, cy, Gx);
        S.geometry(cx, cy + kStep, Gy);
        for (int i = 0; i < 3; ++i) {
            J[i][0] = (residualOf(S.T[i], Gx[i], r) - f[i]) / kStep;
            J[i][1] = (residualOf(S.T[i], Gy[i], r) - f[i]) / kStep;
            // Moving only the radius leaves every distance as it is.
            J[i][2] = (residualOf(S.T[i], G[i], r + kStep) - f[i]) / kStep;
        }

        double dx, dy, dr;
        if (!solve3x3(J, {-f[0], -f[1], -f[2]}, PivotTol, dx, dy, dr)) return false;

        double t = 1.0;
        bool accepted = false;
        for (int tries = 0; tries < 10; ++tries) {
            double Gt[3];
            S.geometry(cx + t * dx, cy + t * dy, Gt);
            if (S.total(Gt, r + t * dr) < m) {
                accepted = true;
                // The accepted trial is the next point: keep its distances.
                for (int i = 0; i < 3; ++i) G[i] = Gt[i];
                break;
            }
            t *= 0.5;
        }
        if (!accepted) return false;
        cx += t * dx;
        cy += t * dy;
        r += t * dr;
        // An accepted trial has a finite residual sum, so these are finite too.
        if (std::fabs(t * dx) < 1e-7 && std::fabs(t * dy) < 1e-7 && std::fabs(t * dr) < 1e-7) break;
    }
    Total = S.total(G, r);
    return true;
}

} // namespace uGeomTangentNewton
