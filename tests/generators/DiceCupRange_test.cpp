// The dice cup over the whole range of its dialog, made the way a user makes
// it: the window's command with the dialog's boxes filled in, offscreen with
// HOME in a temporary folder. Every cup is measured against an independent
// computation in this file: the frustum's development from the cone's own
// formulas, the drawn lines sampled densely from their defining fields
// (common/ExactOutline.h), the holes' centres against those samples. A
// setting that cannot make a cup must leave the drawing as it was, take no
// undo step and say why in the user's language.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/ExactOutline.h"
#include "common/TestSupport.h"
#include "generators/fDiceCup.h"
#include "widgets/fNumberBox.h"
#include "stitching/uStitchPaths.h"
#include "stitching/uStitchSettings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using exact_outline::Pt;

// A hole is on its line within this (mm): the stitch tool's own promise.
constexpr double kOnLineMm = kHoleOnPathMm;

struct TCupCase {
    double Dt, Db, h, t, f, sb, sd, ss, st;
    bool top;
    double pitch;       // the pricking tab's pitch, mm
    const char* lang;   // the interface language
    bool drawingFirst;  // a shape in the drawing before the cup

    std::string describe() const {
        std::ostringstream o;
        o << "Dt " << Dt << " Db " << Db << " h " << h << " t " << t << " f " << f << " sb " << sb << " sd " << sd
          << " ss " << ss << " st " << st << " top " << (top ? "on" : "off") << " pitch " << pitch << " lang "
          << lang << (drawingFirst ? " with a drawing" : "");
        return o.str();
    }
};

// ---- The independent model of the cup ------------------------------------------------------

// What the cup must be, from the cone's formulas: the development of a
// frustum is an annular sector about the cone's apex whose arcs are the two
// rims; a cylinder's is a rectangle.
struct TExpected {
    double DtN = 0, DbN = 0;          // neutral diameters
    bool Cylinder = false;
    double RhoTop = 0, RhoBottom = 0; // radii of the rims about the apex
    double Angle = 0;                 // sector angle, radians
    double Slant = 0;                 // the side's length along the seam
    QString ProblemKey;               // the refusal the settings call for, empty when none
    bool Borderline = false;          // too near a limit to say which way it goes
    bool TooManyHoles = false;        // a run of more holes than a placement lays
    double LowerLength = 0, UpperLength = 0;
};

// The stitch line of radius rho over the sector angle, less ss (a chord) at
// each end: its length along the arc, and whether anything is left. A
// straight line of length len for the cylinder.
struct TRunSize {
    double Length = 0;
    bool Fits = false;
};
TRunSize arcRun(double rho, double angle, double ss) {
    TRunSize r;
    if (ss >= 2.0 * rho) return r;
    const double phi = 2.0 * std::asin(ss / (2.0 * rho));
    const double left = angle - 2.0 * phi;
    r.Fits = left > 0.0;
    r.Length = rho * left;
    return r;
}
TRunSize straightRun(double len, double ss) {
    return {len - 2.0 * ss, len - 2.0 * ss > 0.0};
}

// The least distance between the segments ab and cd.
double segmentGap(Pt a, Pt b, Pt c, Pt d) {
    const auto toSegment = [](Pt p, Pt u, Pt v) {
        const double dx = v.x - u.x, dy = v.y - u.y, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((p.x - u.x) * dx + (p.y - u.y) * dy) / l2, 0.0, 1.0) : 0.0;
        return std::hypot(p.x - (u.x + t * dx), p.y - (u.y + t * dy));
    };
    const auto side = [](Pt p, Pt q, Pt r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0) return 0.0;
    return std::min({toSegment(a, c, d), toSegment(b, c, d), toSegment(c, a, b), toSegment(d, a, b)});
}

TExpected expect(const TCupCase& c) {
    TExpected e;
    e.DtN = c.Dt + 2.0 * c.f / 100.0 * c.t;
    e.DbN = c.Db + 2.0 * c.f / 100.0 * c.t;
    if (!(e.DtN > 0) || !(e.DbN > 0)) {
        e.ProblemKey = QStringLiteral("DC_NeutralDiameterNotPositive");
        return e;
    }
    if (!(c.Db - 2.0 * c.sb > 0)) {
        e.ProblemKey = QStringLiteral("DC_BottomStitchLineNotPositive");
        return e;
    }
    const double dR = std::fabs(e.DtN - e.DbN) / 2.0;
    e.Cylinder = dR < 1e-9;
    e.Slant = std::hypot(c.h, dR);
    if (!(c.sd + c.st < e.Slant)) {
        e.ProblemKey = QStringLiteral("DC_SideStitchLinesDoNotFit");
        e.Borderline = std::fabs(c.sd + c.st - e.Slant) < 1e-6 * e.Slant;
        return e;
    }
    TRunSize lower, upper, seam;
    if (e.Cylinder) {
        lower = straightRun(std::numbers::pi * e.DbN, c.ss);
        upper = lower;
    } else {
        const double k = dR / e.Slant;
        e.Angle = 2.0 * std::numbers::pi * k;
        e.RhoTop = e.DtN / 2.0 / k;
        e.RhoBottom = e.DbN / 2.0 / k;
        const bool bottomOuter = e.RhoBottom > e.RhoTop;
        lower = arcRun(e.RhoBottom + (bottomOuter ? -c.sd : c.sd), e.Angle, c.ss);
        upper = arcRun(e.RhoTop + (bottomOuter ? c.st : -c.st), e.Angle, c.ss);
    }
    if (!lower.Fits || !upper.Fits) {
        e.ProblemKey = QStringLiteral("DC_SeamMarksDoNotFit");
        return e;
    }
    e.LowerLength = lower.Length;
    e.UpperLength = upper.Length;
    // The bottom's holes at about the pitch round its stitching circle.
    const double bottomHoles = std::numbers::pi * (c.Db - 2.0 * c.sb) / c.pitch;
    if (bottomHoles < 3.5) {
        e.ProblemKey = QStringLiteral("DC_BottomTooFewHoles");
        e.Borderline = bottomHoles > 2.5;
        return e;
    }
    // Laid flat, a side of nearly a full turn brings the two sides of its
    // seam together: the seam-side lines, from corner to corner, must keep
    // half a pitch apart (the stitch tool takes nearer holes for one), the
    // bottom seam's pitch being its length over the bottom's count; so must
    // the bottom seam and the top rim when both are stitched.
    const double seamPitch = lower.Length / std::max(std::round(bottomHoles) - 1.0, 1.0);
    const double pitch = std::max(c.pitch, seamPitch);
    if (bottomHoles < kMaxStitchPositions) {
        double sidesGap = std::numbers::pi * e.DbN - 2.0 * c.ss;
        if (!e.Cylinder) {
            const bool bottomOuter = e.RhoBottom > e.RhoTop;
            const double rl = e.RhoBottom + (bottomOuter ? -c.sd : c.sd), ru = e.RhoTop + (bottomOuter ? c.st : -c.st);
            const double pl = 2.0 * std::asin(c.ss / (2.0 * rl)), pu = 2.0 * std::asin(c.ss / (2.0 * ru));
            const auto at = [](double r, double a) { return Pt{r * std::cos(a), r * std::sin(a)}; };
            sidesGap = segmentGap(at(rl, pl), at(ru, pu), at(rl, e.Angle - pl), at(ru, e.Angle - pu));
        }
        const double rimGap = c.top ? e.Slant - c.sd - c.st : 1e300;
        for (const auto& [gap, key] : {std::pair{sidesGap, "DC_SeamSidesTooClose"}, std::pair{rimGap, "DC_RimLinesTooClose"}}) {
            if (gap < 0.55 * pitch) {
                e.ProblemKey = QString::fromLatin1(key);
                e.Borderline = e.Borderline || gap > 0.45 * pitch;
                return e;
            }
            e.Borderline = e.Borderline || gap < 0.65 * pitch;
        }
    }
    // A placement lays at most 50000 holes; the seam-side runs are straight,
    // about the slant less sd and st.
    seam = {e.Slant - c.sd - c.st, true};
    const double most = std::max({bottomHoles, (c.top ? upper.Length : 0.0) / c.pitch, seam.Length / c.pitch});
    e.TooManyHoles = most > 0.98 * kMaxStitchPositions;
    return e;
}

// ---- Measuring the drawing ------------------------------------------------------------------

// Lines sampled from their defining fields, filed by cell so that thousands
// of holes are measured quickly; distances beyond the cap come back as the cap.
class TSampledLines {
public:
    void add(const TKV_Path& s) {
        exact_outline::Outline o;
        o.shape(s);
        FPieces.push_back(o.samples(1));
        FIndexed = false;
    }
    bool empty() const { return FPieces.empty(); }
    double distance(Pt p, double cap) {
        index(cap);
        double best = cap;
        const long long cx = cellOf(p.x), cy = cellOf(p.y);
        for (long long ix = cx - 1; ix <= cx + 1; ++ix)
            for (long long iy = cy - 1; iy <= cy + 1; ++iy) {
                const auto it = FCells.find(key(ix, iy));
                if (it == FCells.end()) continue;
                for (const auto& [piece, i] : it->second) best = std::min(best, segmentDistance(p, piece, i));
            }
        return best;
    }
    // Every sample, for the overlap test and lengths.
    const std::vector<std::vector<Pt>>& pieces() const { return FPieces; }
    double length() const {
        double sum = 0;
        for (const auto& piece : FPieces)
            for (std::size_t i = 1; i < piece.size(); ++i) sum += std::hypot(piece[i].x - piece[i - 1].x, piece[i].y - piece[i - 1].y);
        return sum;
    }

private:
    double segmentDistance(Pt p, std::size_t piece, std::size_t i) const {
        const Pt a = FPieces[piece][i], b = FPieces[piece][i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
        return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }
    static long long key(long long x, long long y) { return x * 1000003LL + y; }
    long long cellOf(double v) const { return static_cast<long long>(std::floor(v / FCell)); }
    void index(double cap) {
        if (FIndexed && FCapIndexed >= cap) return;
        double longest = 0;
        for (const auto& piece : FPieces)
            for (std::size_t i = 1; i < piece.size(); ++i)
                longest = std::max(longest, std::hypot(piece[i].x - piece[i - 1].x, piece[i].y - piece[i - 1].y));
        FCell = std::max(1e-6, longest + 2.0 * cap);
        FCells.clear();
        for (std::size_t k = 0; k < FPieces.size(); ++k)
            for (std::size_t i = 0; i + 1 < FPieces[k].size(); ++i) {
                const Pt a = FPieces[k][i], b = FPieces[k][i + 1];
                FCells[key(cellOf((a.x + b.x) / 2), cellOf((a.y + b.y) / 2))].push_back({k, i});
            }
        FIndexed = true;
        FCapIndexed = cap;
    }
    std::vector<std::vector<Pt>> FPieces;
    std::unordered_map<long long, std::vector<std::pair<std::size_t, std::size_t>>> FCells;
    double FCell = 1.0;
    bool FIndexed = false;
    double FCapIndexed = 0;
};

// Curves joined end to end into runs (the rims, the stitch lines).
std::vector<std::vector<const TKV_Path*>> chains(std::vector<const TKV_Path*> curves) {
    std::vector<std::vector<const TKV_Path*>> out;
    const auto same = [](TPointF a, TPointF b) { return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y) < 1e-3; };
    while (!curves.empty()) {
        std::vector<const TKV_Path*> chain{curves.front()};
        curves.erase(curves.begin());
        for (bool grown = true; grown;) {
            grown = false;
            for (auto it = curves.begin(); it != curves.end(); ++it) {
                if (same((*it)->FStartPt, chain.back()->FEndPt)) {
                    chain.push_back(*it);
                } else if (same((*it)->FEndPt, chain.front()->FStartPt)) {
                    chain.insert(chain.begin(), *it);
                } else {
                    continue;
                }
                curves.erase(it);
                grown = true;
                break;
            }
        }
        out.push_back(chain);
    }
    return out;
}

TSampledLines sampled(const std::vector<const TKV_Path*>& shapes) {
    TSampledLines l;
    for (const TKV_Path* s : shapes) l.add(*s);
    return l;
}

// The smallest and largest distance of every 500th sample of `line` from `to`.
std::pair<double, double> spread(const std::vector<const TKV_Path*>& line, const std::vector<const TKV_Path*>& to) {
    exact_outline::Outline target;
    for (const TKV_Path* s : to) target.shape(*s);
    double lo = 1e300, hi = 0;
    for (const TKV_Path* s : line) {
        exact_outline::Outline o;
        o.shape(*s);
        for (Pt p : o.samples(500)) {
            const double d = target.distance(p);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    }
    return {lo, hi};
}

// The parts of a table text around its placeholders: a message filled from
// it holds each part in order.
bool filledFrom(const QString& message, const QString& format) {
    qsizetype at = 0;
    for (const QString& part : format.split(QRegularExpression(QStringLiteral("%(\\.\\d+f|d|s)")))) {
        const qsizetype found = message.indexOf(part, at);
        if (found < 0) return false;
        at = found + part.size();
    }
    return true;
}

// ---- The window -----------------------------------------------------------------------------

struct TCupWindow {
    TemporaryHome Home;
    TfrmKorv W;
    QStringList Messages;
    TCupWindow() {
        W.FGeneratorDialogs.ShowMessage = [this](const QString& text) { Messages << text; };
        W.FStitchingDialogs.ShowMessage = [this](const QString& text) { Messages << text; };
    }
};

// The shapes a cup adds, sorted by what they are, and the checks on them.
struct TCupResult {
    std::vector<const TKV_Path*> CutCurves, CutLines, GuideCurves, GuideLines, Holes;
    const TKV_Path* Disc = nullptr;
    const TKV_Path* DiscStitch = nullptr;
};

// What became of a case; at a limit of the stitch tool, which one.
enum class TOutcome { Made, Refused, RefusedAtAToolLimit };
struct TResult {
    TOutcome Outcome = TOutcome::Refused;
    std::string Limit;  // which limit, for the log
};

// Makes the cup of case c in the window and checks it; every failure names the case.
void makeAndCheck(TCupWindow& g, const TCupCase& c, TResult& result) {
    TOutcome& outcome = result.Outcome;
    outcome = TOutcome::Refused;
    const std::string where = c.describe();
    SCOPED_TRACE(where);
    TfrmKorv& W = g.W;
    W.applyLanguage(QString::fromLatin1(c.lang));
    W.ui.nbFixedPitchLen1->setValue(c.pitch);
    g.Messages.clear();
    if (c.drawingFirst) {
        // A circle in the box 0..40 by 10..50, one undo step of its own.
        auto circle = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, W.project.PathList->getNextID());
        circle->drawEllipsePath({20.0f, 30.0f}, 40.0f, 40.0f);
        W.project.PathList->add(std::move(circle), 0);
        W.saveUndoSnapshot(QStringLiteral("test"));
    }
    const int before = W.project.PathList->count();
    const int depth = W.editing.FUndoHistory.undoDepth();
    const bool changedBefore = W.project.PathList->FIsChanged;
    W.FGeneratorDialogs.Exec = [c](QDialog& d) {
        auto* dialog = qobject_cast<TfrmDiceCup*>(&d);
        if (!dialog) return int(QDialog::Rejected);
        dialog->nbDC_TopD->setValue(c.Dt);
        dialog->nbDC_BottomD->setValue(c.Db);
        dialog->nbDC_CupHeight->setValue(c.h);
        dialog->nbDC_LeatherThickness->setValue(c.t);
        dialog->nbDC_CompensationFactor->setValue(c.f);
        dialog->nbDC_OffsetToStitchLine_sb->setValue(c.sb);
        dialog->nbDC_OffsetToStitchLine_sd->setValue(c.sd);
        dialog->nbDC_OffsetToStitchLine_ss->setValue(c.ss);
        dialog->nbDC_OffsetToStitchLine_st->setValue(c.st);
        dialog->chkStitchTopRim->setChecked(c.top);
        return int(QDialog::Accepted);
    };
    W.action("actMakeDiceCup")->trigger();

    const TExpected e = expect(c);
    const bool made = W.project.PathList->count() > before;
    const auto refusedCleanly = [&] {
        EXPECT_EQ(W.project.PathList->count(), before) << "nothing half-made stays";
        EXPECT_EQ(W.editing.FUndoHistory.undoDepth(), depth) << "a refusal takes no undo step";
        EXPECT_EQ(W.project.PathList->FIsChanged, changedBefore);
        ASSERT_EQ(g.Messages.size(), 1) << g.Messages.join(" | ").toStdString();
    };
    if (!e.ProblemKey.isEmpty() && !e.Borderline) {
        ASSERT_FALSE(made) << "expected the refusal " << e.ProblemKey.toStdString();
        refusedCleanly();
        const QString format = W.interfaceSettings.FMultiLang->getFormatText(W.interfaceSettings.FLangID, e.ProblemKey);
        EXPECT_FALSE(format.isEmpty());
        // A message with a count may be in the form its number takes ("key|few").
        const TIndividualLang texts = W.interfaceSettings.FMultiLang->languageTable(W.interfaceSettings.FLangID);
        bool filled = filledFrom(g.Messages.front(), format);
        for (const char* form : {"|one", "|few", "|many"})
            filled = filled || (texts.contains(e.ProblemKey + QLatin1String(form)) &&
                                filledFrom(g.Messages.front(), texts.value(e.ProblemKey + QLatin1String(form))));
        EXPECT_TRUE(filled) << g.Messages.front().toStdString() << " is not the text of " << e.ProblemKey.toStdString();
        return;
    }
    if (!made) {
        // A cup of more holes than the stitch tool lays at once, or one too
        // near a limit to say: it must still be refused cleanly and say why.
        EXPECT_TRUE(e.TooManyHoles || e.Borderline)
            << "refused: " << g.Messages.join(" | ").toStdString();
        refusedCleanly();
        outcome = TOutcome::RefusedAtAToolLimit;
        result.Limit = e.TooManyHoles ? "more holes than a placement lays" : "near a limit";
        return;
    }
    outcome = TOutcome::Made;
    EXPECT_TRUE(e.ProblemKey.isEmpty() || e.Borderline) << "made although " << e.ProblemKey.toStdString();
    EXPECT_TRUE(g.Messages.isEmpty()) << g.Messages.join(" | ").toStdString();
    EXPECT_EQ(W.editing.FUndoHistory.undoDepth(), depth + 1) << "the cup is one undo step";
    EXPECT_TRUE(W.project.PathList->FIsChanged);

    // Sort the new shapes: cut lines in the current style (palette entry 0),
    // guides in entry 3, holes.
    TCupResult r;
    for (int i = before; i < W.project.PathList->count(); ++i) {
        const TKV_Path* s = W.project.PathList->items(i);
        const bool guide = s->FPalletIndex == 3;
        if (s->FShapeType == ShapeTypes::StitchHole) r.Holes.push_back(s);
        else if (s->FShapeType == ShapeTypes::Ellipse) (guide ? r.DiscStitch : r.Disc) = s;
        else if (s->FShapeType == ShapeTypes::Bezier) (guide ? r.GuideCurves : r.CutCurves).push_back(s);
        else if (s->FShapeType == ShapeTypes::Line) (guide ? r.GuideLines : r.CutLines).push_back(s);
    }
    ASSERT_TRUE(r.Disc && r.DiscStitch);
    EXPECT_FLOAT_EQ(r.Disc->FWidth, float(c.Db)) << "the bottom is cut at Db itself";
    EXPECT_NEAR(r.DiscStitch->FWidth, c.Db - 2.0 * c.sb, 1e-3 * c.Db);
    ASSERT_EQ(r.CutLines.size(), 2u) << "the seam edge and the closing edge";
    for (const TKV_Path* l : r.CutLines)
        EXPECT_NEAR(calcDistance(l->FStartPt, l->FEndPt), e.Slant, 1e-3 + 1e-5 * e.Slant) << "a straight edge is the slant";
    const auto rims = chains(r.CutCurves);
    const auto lines = chains(r.GuideCurves);
    ASSERT_EQ(rims.size(), 2u);
    ASSERT_EQ(lines.size(), 2u);

    // The rims are the circumferences pi D' of the cup's two ends; the bottom
    // rim is the one of Db', whichever is the wider.
    const double rimLength[2] = {sampled(rims[0]).length(), sampled(rims[1]).length()};
    const double tolLength = 1e-3 * std::max(rimLength[0], rimLength[1]);
    const bool eitherRim = std::fabs(e.DtN - e.DbN) * std::numbers::pi < tolLength;
    const int bottomRim = std::fabs(rimLength[0] - std::numbers::pi * e.DbN) <= std::fabs(rimLength[1] - std::numbers::pi * e.DbN) ? 0 : 1;
    EXPECT_NEAR(rimLength[bottomRim], std::numbers::pi * e.DbN, tolLength) << "bottom rim";
    EXPECT_NEAR(rimLength[1 - bottomRim], std::numbers::pi * e.DtN, tolLength) << "top rim";
    // The lower line lies sd inside the bottom rim, the upper st inside the top rim.
    const auto offsetsFit = [&](int bottom, int lower) {
        const auto [lo1, hi1] = spread(lines[std::size_t(lower)], rims[std::size_t(bottom)]);
        const auto [lo2, hi2] = spread(lines[std::size_t(1 - lower)], rims[std::size_t(1 - bottom)]);
        const double tol1 = 0.01 + 1e-3 * c.sd, tol2 = 0.01 + 1e-3 * c.st;
        return std::fabs(lo1 - c.sd) < tol1 && std::fabs(hi1 - c.sd) < tol1 && std::fabs(lo2 - c.st) < tol2 &&
               std::fabs(hi2 - c.st) < tol2;
    };
    std::vector<int> lowerCandidates;
    for (int bottom : {bottomRim, 1 - bottomRim}) {
        if (bottom != bottomRim && !eitherRim) break;
        for (int lower : {0, 1})
            if (offsetsFit(bottom, lower) &&
                std::find(lowerCandidates.begin(), lowerCandidates.end(), lower) == lowerCandidates.end())
                lowerCandidates.push_back(lower);
    }
    ASSERT_FALSE(lowerCandidates.empty())
        << "no stitch line lies sd inside the bottom rim with the other st inside the top rim";

    // The seam-side guides join the stitch lines' corners, each ss from the
    // end of its line; the other four guide lines are the markings there.
    TSampledLines lineL[2] = {sampled(lines[0]), sampled(lines[1])};
    const auto P = [](TPointF p) { return Pt{p.X, p.Y}; };
    const auto onALine = [&](TPointF p) {
        return lineL[0].distance(P(p), 1) < kOnLineMm || lineL[1].distance(P(p), 1) < kOnLineMm;
    };
    std::vector<const TKV_Path*> seams;
    for (const TKV_Path* l : r.GuideLines)
        if (onALine(l->FStartPt) && onALine(l->FEndPt) && calcDistance(l->FStartPt, l->FEndPt) > 0.9 * (e.Slant - c.sd - c.st))
            seams.push_back(l);
    ASSERT_EQ(seams.size(), 2u);
    EXPECT_EQ(r.GuideLines.size(), 6u) << "two seam guides and four markings";
    std::vector<TPointF> lineEnds;
    for (const auto& line : lines) lineEnds.insert(lineEnds.end(), {line.front()->FStartPt, line.back()->FEndPt});
    for (const TKV_Path* l : seams)
        for (TPointF corner : {l->FStartPt, l->FEndPt}) {
            double nearest = 1e300;
            for (TPointF end : lineEnds) nearest = std::min(nearest, double(calcDistance(corner, end)));
            EXPECT_NEAR(nearest, c.ss, 0.01 + 1e-4 * c.ss) << "a corner lies ss from its line's end";
        }
    TSampledLines seamL = sampled(seams);

    // Every hole on its stitch line; the bottom seam as many as the bottom.
    const Pt centre = P(r.DiscStitch->FCenter);
    const double radius = r.DiscStitch->FWidth / 2.0;
    int onDisc = 0, onLine[2] = {0, 0};
    for (const TKV_Path* h : r.Holes) {
        const Pt p = P(h->FCenter);
        const double dDisc = std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius);
        const double d0 = lineL[0].distance(p, 1), d1 = lineL[1].distance(p, 1), dSeam = seamL.distance(p, 1);
        EXPECT_LE(std::min({dDisc, d0, d1, dSeam}), kOnLineMm)
            << "hole at (" << p.x << ", " << p.y << ") lies on no stitch line";
        onDisc += dDisc <= kOnLineMm;
        onLine[0] += d0 <= kOnLineMm;
        onLine[1] += d1 <= kOnLineMm;
    }
    // Where geometry cannot tell the bottom from the top (a cylinder with
    // sd = st), either line may be the bottom seam.
    int lowerLine = lowerCandidates.front();
    for (int candidate : lowerCandidates)
        if (onLine[candidate] == onDisc) lowerLine = candidate;
    const int onLower = onLine[lowerLine], onUpper = onLine[1 - lowerLine];
    EXPECT_GE(onDisc, 3);
    EXPECT_EQ(onLower, onDisc) << "the bottom seam is sewn hole to hole to the bottom";
    if (c.top && e.UpperLength > 4.0 * c.pitch) EXPECT_GT(onUpper, 2) << "the top rim is stitched along";
    if (!c.top) EXPECT_LE(onUpper, 2) << "without top stitching the upper line has only its corners";

    // The bottom lies beside the panel: no panel sample inside the disc, the
    // disc's centre outside the panel (even-odd over the panel's outline).
    const Pt discCentre = P(r.Disc->FCenter);
    const double discR = r.Disc->FWidth / 2.0;
    std::vector<const TKV_Path*> panel = r.CutCurves;
    panel.insert(panel.end(), r.CutLines.begin(), r.CutLines.end());
    const TSampledLines panelL = sampled(panel);
    bool inside = false;
    double nearest = 1e300;
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (const auto& piece : panelL.pieces())
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const Pt a = piece[i];
            nearest = std::min(nearest, std::hypot(a.x - discCentre.x, a.y - discCentre.y));
            left = std::min(left, a.x), right = std::max(right, a.x), top = std::min(top, a.y), bottom = std::max(bottom, a.y);
            if (i + 1 == piece.size()) continue;
            const Pt b = piece[i + 1];
            if ((a.y > discCentre.y) != (b.y > discCentre.y) &&
                discCentre.x < (b.x - a.x) * (discCentre.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
    EXPECT_FALSE(inside) << "the bottom's centre lies in the side panel";
    EXPECT_GT(nearest, discR) << "the side panel reaches into the bottom";
    if (c.drawingFirst) {
        // Neither piece reaches the box of the circle drawn before (0..40, 10..50).
        EXPECT_TRUE(left > 40 || right < 0 || top > 50 || bottom < 10) << "the panel overlaps the drawing";
        EXPECT_TRUE(discCentre.x - discR > 40 || discCentre.y - discR > 50 || discCentre.y + discR < 10)
            << "the bottom overlaps the drawing";
    }

    // One undo step takes the whole cup away.
    W.undoLastChange();
    EXPECT_EQ(W.project.PathList->count(), before);
}

// The dialog's range: diameters from 0.01 to 10000 mm (equal, the top wider,
// the bottom wider), heights from 0.01 to 100000 mm, and the other boxes from
// their smallest to their largest, the correction factor from -100 to 100 %.
// Cups of everyday sizes meet two sets of the other boxes at every height;
// the extreme diameters one set per height. The pitch suits the bottom, as a
// crafter picks an iron; languages and a drawing made before vary in turn.
std::vector<TCupCase> grid() {
    struct TPair {
        double Dt, Db;
    };
    const TPair everyday[] = {{60, 50}, {50, 60}, {50, 50}, {0.02, 50}, {200, 40}, {40, 200}, {120, 100}};
    const TPair extreme[] = {{50, 0.02},   {0.01, 0.01},   {1000, 900},  {10000, 9000},
                             {9000, 10000}, {10000, 10000}, {0.01, 10000}};
    const double heights[] = {0.01, 1, 90, 100000};
    struct TOthers {
        double t, f, sb, sd, ss, st;
        bool top;
    };
    const TOthers others[] = {
        {2, 58, 3, 3, 2.5, 3, true},                    // the defaults
        {0.01, 0, 0.01, 0.01, 0.01, 0.01, false},       // the smallest boxes, no correction
        {10, 100, 5, 1, 1, 5, true},                    // thick leather, the neutral layer at the outer face
        {5, -50, 2, 4, 3, 2, false},                    // a negative correction factor
        {10000, 58, 10000, 10000, 10000, 10000, true},  // the largest boxes
        {1, -100, 0.5, 0.5, 0.5, 0.5, true},            // the neutral layer at the inner face
    };
    const char* langs[] = {"en", "de", "ja"};
    std::vector<TCupCase> cases;
    const auto add = [&](const TPair& p, double h, const TOthers& o) {
        const std::size_t k = cases.size();
        const double pitch = std::clamp(p.Db / 30.0, 1.0, 20.0);
        cases.push_back({p.Dt, p.Db, h, o.t, o.f, o.sb, o.sd, o.ss, o.st, o.top, pitch, langs[k % 3], k % 4 == 3});
    };
    for (std::size_t i = 0; i < std::size(everyday); ++i)
        for (std::size_t j = 0; j < std::size(heights); ++j) {
            add(everyday[i], heights[j], others[(i + j) % 6]);
            add(everyday[i], heights[j], others[(i + j + 3) % 6]);
        }
    // The smallest boxes at the lowest cup, the largest at a height of 1.
    const std::size_t perHeight[] = {1, 4, 0, 3};
    for (const TPair& p : extreme)
        for (std::size_t j = 0; j < std::size(heights); ++j) add(p, heights[j], others[perHeight[j]]);
    return cases;
}

} // namespace

TEST(DiceCupRange, EveryCupOfTheDialogsRangeIsWholeOrRefusedWithItsReason) {
    TCupWindow g;
    int made = 0, refused = 0;
    std::vector<std::string> atToolLimits;
    for (const TCupCase& c : grid()) {
        TResult result;
        makeAndCheck(g, c, result);
        made += result.Outcome == TOutcome::Made;
        refused += result.Outcome != TOutcome::Made;
        if (result.Outcome == TOutcome::RefusedAtAToolLimit)
            atToolLimits.push_back("[" + result.Limit + "] " + c.describe() + ": " +
                                   g.Messages.join(" / ").replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString());
    }
    // Both kinds of outcome are covered.
    EXPECT_GT(made, 10);
    EXPECT_GT(refused, 10);
    // The cups refused at a limit of the stitch tool (cleanly, with the tool's reason).
    for (const std::string& w : atToolLimits) std::printf("refused at a limit of the stitch tool: %s\n", w.c_str());
}

// Cups that once went wrong and the limits of each box, one row each: what
// each must come to besides the checks every cup gets.
TEST(DiceCupRange, NamedCups) {
    enum class TWant { Made, Refused };
    struct TRow {
        const char* name;
        TCupCase cup;
        TWant want;
    };
    const auto cup = [](double Dt, double Db, double h, const char* lang = "en") {
        return TCupCase{Dt, Db, h, 2, 58, 3, 3, 2.5, 3, true, 4, lang, false};
    };
    const auto with = [](TCupCase c, auto change) {
        change(c);
        return c;
    };
    const TRow rows[] = {
        {"the defaults", cup(60, 50, 90), TWant::Made},
        {"a cylinder", cup(50, 50, 90), TWant::Made},
        // The bottom seam is the rim of Db, here the outer arc.
        {"wider at the bottom", cup(50, 60, 90), TWant::Made},
        {"wider at the bottom, the top not stitched", with(cup(50, 60, 90, "de"), [](auto& c) { c.top = false; }),
         TWant::Made},
        {"a top of 0.02", cup(0.02, 50, 90), TWant::Made},
        {"a wide, low cup beside a drawing", with(cup(200, 40, 20), [](auto& c) { c.drawingFirst = true; }),
         TWant::Made},
        // A sector of 359.93 degrees: rims of four curves each.
        {"a 359 degree wedge", with(cup(200, 100, 1), [](auto& c) { c.ss = 5; }), TWant::Made},
        {"a nearly straight side of huge radius", cup(60, 59.99, 100000), TWant::Made},
        {"a bottom whose stitching line is 0", cup(60, 6, 90, "de"), TWant::Refused},
        {"a bottom too small for the pitch", with(cup(60, 4, 90, "uk"), [](auto& c) { c.sb = 1; }), TWant::Refused},
        {"markings that do not fit", with(cup(60, 50, 90, "fr"), [](auto& c) { c.ss = 100; }), TWant::Refused},
        {"a neutral diameter that vanishes", with(cup(60, 50, 90, "ja"), [](auto& c) { c.f = -2000; }),
         TWant::Refused},
        {"stitch lines beyond the seam", with(cup(60, 50, 5, "zh-cn"), [](auto& c) { c.sd = c.st = 4; }),
         TWant::Refused},
        // Laid flat, the corners either side of the seam come 2 mm apart, under half the seam's pitch.
        {"a 359 degree wedge with close corners", with(cup(200, 100, 1, "pl"), [](auto& c) { c.ss = 1; }),
         TWant::Refused},
        {"seams over 5 m", cup(2000, 1800, 90), TWant::Made},
        // A side 0.58 mm along its seam: the two rim lines 0.38 mm apart.
        {"rim lines closer than half a pitch, the top stitched",
         with(cup(100, 99, 0.3, "it"), [](auto& c) { c.sd = c.st = 0.1; }), TWant::Refused},
        {"rim lines closer than half a pitch, the top not stitched",
         with(cup(100, 99, 0.3), [](auto& c) { c.sd = c.st = 0.1, c.top = false; }), TWant::Made},
    };
    TCupWindow g;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TResult result;
        makeAndCheck(g, row.cup, result);
        if (row.want == TWant::Made) EXPECT_EQ(result.Outcome, TOutcome::Made);
        if (row.want == TWant::Refused) EXPECT_EQ(result.Outcome, TOutcome::Refused);
    }
}

