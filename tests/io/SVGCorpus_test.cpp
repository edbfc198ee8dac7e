// The SVG import drawn against a browser's drawing: rsvg-convert renders
// each file of a fixed corpus (drawings Debian packages ship, skipped when
// absent, and our hand-written files of every structure: nested viewports,
// symbols and use, preserveAspectRatio values, hidden content, units,
// transforms, clip paths), the file is imported whole at its own size,
// exported as SVG and rendered again at the same scale. The two silhouettes
// are compared: every outline we drew must lie on ink of the reference, and
// the extent of the ink must agree. A file is off when either differs by
// more than 0.5 % of its size; the tally is printed.
//
// The reference fills its shapes and strokes them with their own widths;
// ours are outlines one pixel wide. So our ink must lie within the
// reference's (the edge of a filled shape, the middle of a stroke), and the
// extents may differ by a stroke's half width: the extent check allows the
// reference's widest stroke. A file with texts that is off is compared again
// without them: texts are outlined in the program's own font at size 10.
#include "io/uSVGImport.h"
#include "io/uShapeExport.h"

#include "IoTestSupport.h"
#include "PeerReaders.h"
#include "common/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <string>
#include <vector>

using namespace iotest;

namespace {

constexpr double kOffShare = 0.005;  // 0.5 % of the drawing's size
constexpr int kTargetPixels = 300;   // the larger side of the reference's ink, about

const char* const kDebianFiles[] = {
    "/usr/share/icons/Adwaita/scalable/actions/edit-copy-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/edit-cut-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/edit-delete-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/edit-find-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/edit-paste-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/document-open-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/document-save-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/document-print-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/go-home-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/go-next-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/format-justify-left-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/format-text-bold-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/call-start-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/color-select-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/devices/battery-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/devices/camera-photo-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/devices/computer-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/devices/input-keyboard-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/devices/input-mouse-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/devices/media-floppy-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/devices/phone-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/devices/printer-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/devices/tv-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/emblems/emblem-favorite-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/emblems/emblem-system-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/places/folder-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/places/user-home-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/places/user-trash-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/places/start-here-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/apps/help-contents-symbolic.svg",
    "/usr/share/icons/hicolor/scalable/apps/gvim.svg",
    "/usr/share/icons/Adwaita/scalable/actions/camera-switch-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/edit-select-all-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/mail-mark-notjunk-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/selection-mode-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/sidebar-show-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/view-dual-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/actions/view-mirror-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/categories/applications-science-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/categories/emoji-objects-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/devices/scanner-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/legacy/accessories-dictionary-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/legacy/battery-full-charged-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/legacy/preferences-color-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/legacy/preferences-desktop-wallpaper-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/legacy/preferences-system-parental-controls-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/legacy/web-browser-symbolic.svg",
    "/usr/share/icons/Adwaita/scalable/legacy/utilities-terminal-symbolic.svg",
    "/usr/share/libwacom/layouts/bamboo-16fg-s-pt.svg",
    "/usr/share/libwacom/layouts/bamboo-0fg-s-p.svg",
    "/usr/share/libwacom/layouts/intuos-m-pt.svg",
};

const char* const kOwnFiles[] = {"nested_viewport.svg", "symbol_use.svg", "hidden_content.svg", "clip_path.svg",
                                 "units_transforms.svg", "viewport_overflow.svg"};

// A picture's ink: its pixels that are not (almost) transparent.
struct TInk {
    int W = 0, H = 0;
    std::vector<unsigned char> On;
    int left = 0, top = 0, right = -1, bottom = -1;  // box of the ink, inclusive
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H && On[std::size_t(y * W + x)]; }
};

TInk inkOf(const QImage& img, int threshold) {
    TInk ink;
    ink.W = img.width(), ink.H = img.height();
    ink.On.assign(std::size_t(ink.W * ink.H), 0);
    ink.left = ink.W, ink.top = ink.H;
    for (int y = 0; y < ink.H; ++y)
        for (int x = 0; x < ink.W; ++x)
            if (qAlpha(img.pixel(x, y)) > threshold) {
                ink.On[std::size_t(y * ink.W + x)] = 1;
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// Distance (pixels, chamfer 3-4 / 3) of every pixel to the nearest ink.
std::vector<float> distanceToInk(const TInk& ink) {
    const int W = ink.W, H = ink.H;
    const float far = 1e9f;
    std::vector<float> d(std::size_t(W * H), far);
    for (std::size_t i = 0; i < d.size(); ++i)
        if (ink.On[i]) d[i] = 0;
    auto at = [&](int x, int y) -> float& { return d[std::size_t(y * W + x)]; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float& v = at(x, y);
            if (x > 0) v = std::min(v, at(x - 1, y) + 3);
            if (y > 0) v = std::min(v, at(x, y - 1) + 3);
            if (x > 0 && y > 0) v = std::min(v, at(x - 1, y - 1) + 4);
            if (x + 1 < W && y > 0) v = std::min(v, at(x + 1, y - 1) + 4);
        }
    for (int y = H - 1; y >= 0; --y)
        for (int x = W - 1; x >= 0; --x) {
            float& v = at(x, y);
            if (x + 1 < W) v = std::min(v, at(x + 1, y) + 3);
            if (y + 1 < H) v = std::min(v, at(x, y + 1) + 3);
            if (x + 1 < W && y + 1 < H) v = std::min(v, at(x + 1, y + 1) + 4);
            if (x > 0 && y + 1 < H) v = std::min(v, at(x - 1, y + 1) + 4);
        }
    for (float& v : d) v /= 3.0f;
    return d;
}

QImage render(const QString& file, double dpi) {
    const QString png = file + QStringLiteral(".png");
    QProcess p;
    // Pixels are not scaled by the resolution, so the whole drawing is zoomed.
    p.start(rsvgConvert(), {"--dpi-x", "96", "--dpi-y", "96", "-z", QString::number(dpi / 96.0), "-o", png, file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QImage(png);
}

// The widest stroke the file names (user units), for the extent check.
double widestStroke(const QByteArray& svg) {
    double widest = 1.0;
    static const QRegularExpression re(QStringLiteral("stroke-width\\s*[:=]\\s*\"?\\s*([0-9.]+)"));
    for (auto it = re.globalMatch(QString::fromUtf8(svg)); it.hasNext();) widest = std::max(widest, it.next().captured(1).toDouble());
    return widest;
}

// What the file holds that the import does not draw as a browser does.
std::string featuresOf(const QByteArray& svg) {
    std::string out;
    for (const char* f : {"clip-path", "mask", "<text", "filter", "<image", "marker", "opacity", "<pattern"})
        if (svg.contains(f)) out += std::string(out.empty() ? "" : ", ") + f;
    return out;
}

struct TOutcome {
    std::string file;
    std::string status;  // "imported", "refused: ...", "nothing to import", "skipped"
    bool off = false;
    double onInk = 0, extent = 0;  // shares of the size
    std::string reason;
    long long ms = 0;
};

// The file without its text elements (texts are outlined in the program's
// own font at size 10, so they are compared apart).
QByteArray withoutTexts(const QByteArray& svg) {
    pugi::xml_document doc;
    if (!doc.load_buffer(svg.constData(), std::size_t(svg.size()))) return svg;
    std::vector<pugi::xml_node> texts;
    struct TCollect : pugi::xml_tree_walker {
        std::vector<pugi::xml_node>* Out = nullptr;
        bool for_each(pugi::xml_node& n) override {
            if (std::string_view(n.name()) == "text") Out->push_back(n);
            return true;
        }
    } collect;
    collect.Out = &texts;
    doc.traverse(collect);
    for (pugi::xml_node n : texts) n.parent().remove_child(n);
    std::ostringstream out;
    doc.save(out);
    return QByteArray::fromStdString(out.str());
}

TOutcome compareText(const QByteArray& original, const std::string& name, const QTemporaryDir& dir, int index);

TOutcome compareOne(const QString& path, const QTemporaryDir& dir, int index) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        TOutcome o;
        o.file = QFileInfo(path).fileName().toStdString();
        o.status = "skipped";
        return o;
    }
    const QByteArray original = f.readAll();
    TOutcome o = compareText(original, QFileInfo(path).fileName().toStdString(), dir, index);
    if (o.off && original.contains("<text")) {
        const TOutcome bare = compareText(withoutTexts(original), o.file, dir, index + 1000);
        if (!bare.off) o.reason = "texts only (outlined in the program's font at size 10, not the file's)";
        else o.reason += "; without its texts still off: on ink " + std::to_string(bare.onInk * 100) + " %, extent " +
                         std::to_string(bare.extent * 100) + " %";
    }
    return o;
}

TOutcome compareText(const QByteArray& original, const std::string& name, const QTemporaryDir& dir, int index) {
    TOutcome o;
    o.file = name;
    TShapeList doc(nullptr, "en");
    TSVGImportResult read = readSVGShapes(original, false, TSVGImportStyle{}, doc);
    if (!read.Ok) {
        o.status = "refused: " + read.Error.toStdString();
        return o;
    }
    if (read.Shapes.empty()) {
        o.status = "nothing to import";
        return o;
    }
    o.status = "imported";
    for (auto& s : read.Shapes) doc.add(std::move(s), 0);

    // The reference at a scale that gives its drawing about kTargetPixels.
    const QString refFile = dir.filePath(QString("ref%1.svg").arg(index));
    QFile rf(refFile);
    rf.open(QIODevice::WriteOnly);
    rf.write(original);
    rf.close();
    const QImage probe = render(refFile, 96);
    if (probe.isNull()) {
        o.status = "imported (rsvg-convert could not draw it)";
        return o;
    }
    const TInk probeInk = inkOf(probe, 32);
    const double probeSize = std::max(probeInk.right - probeInk.left, probeInk.bottom - probeInk.top) + 1;
    const double dpi = std::clamp(96.0 * kTargetPixels / std::max(probeSize, 1.0), 10.0, 20000.0);
    const double pxPerMm = dpi / 25.4;
    const TInk ref = inkOf(render(refFile, dpi), 32);

    // Ours: the shapes exported, every outline one pixel wide.
    TShapeExportSettings settings;
    settings.FSVG_with_templates = true;
    settings.FSVG_with_text_shapes = true;
    const TShapeExportResult exported = exportShapesToText(doc, settings, {}, TShapeExportFormat::SVG);
    QString text = QString::fromUtf8(exported.FileText);
    text.replace(QRegularExpression(QStringLiteral("stroke-width=\"[^\"]*\"")),
                 QStringLiteral("stroke-width=\"%1\"").arg(1.0 / pxPerMm));
    const QString ourFile = dir.filePath(QString("our%1.svg").arg(index));
    QFile of(ourFile);
    of.open(QIODevice::WriteOnly);
    of.write(text.toUtf8());
    of.close();
    const TInk ours = inkOf(render(ourFile, dpi), 128);

    // Our picture begins at the export's viewBox corner; the reference at
    // its root viewBox's, which the import does not shift by.
    pugi::xml_document ourDoc, refDoc;
    loadXml(ourDoc, text.toUtf8());
    double vl = 0, vt = 0, vw = 0, vh = 0;
    std::sscanf(ourDoc.child("svg").attribute("viewBox").value(), "%lf %lf %lf %lf", &vl, &vt, &vw, &vh);
    double rx = 0, ry = 0;
    refDoc.load_buffer(original.constData(), std::size_t(original.size()));
    const pugi::xml_node root = refDoc.document_element();
    if (const char* vb = root.attribute("viewBox").value(); *vb) std::sscanf(vb, "%lf%*[ ,]%lf", &rx, &ry);
    const double dx = (vl - rx * read.WidthFactor) * pxPerMm, dy = (vt - ry * read.HeightFactor) * pxPerMm;

    const double size = std::max(ref.right - ref.left, ref.bottom - ref.top) + 1;
    if (ours.right < 0 || ref.right < 0) {
        o.off = true;
        o.reason = ours.right < 0 ? "no ink of ours" : "no ink in the reference";
        return o;
    }
    // Every outline on the reference's ink (the 99th percentile, as edges are smoothed).
    const std::vector<float> dist = distanceToInk(ref);
    std::vector<float> away;
    for (int y = 0; y < ours.H; ++y)
        for (int x = 0; x < ours.W; ++x) {
            if (!ours.at(x, y)) continue;
            // The reference is cut at its canvas: beyond it, the way out counts on top.
            const int X = int(std::lround(x + dx)), Y = int(std::lround(y + dy));
            const int cx = std::clamp(X, 0, ref.W - 1), cy = std::clamp(Y, 0, ref.H - 1);
            away.push_back(dist[std::size_t(cy * ref.W + cx)] + float(std::hypot(X - cx, Y - cy)));
        }
    std::sort(away.begin(), away.end());
    o.onInk = away.empty() ? 0.0 : away[std::size_t(0.99 * double(away.size() - 1))] / size;
    // The extents, less the half width of the widest stroke (and a pixel of smoothing).
    const double slack = widestStroke(original) * std::max(read.WidthFactor, read.HeightFactor) * pxPerMm / 2.0 + 1.5;
    const double edges[] = {std::fabs(ours.left + dx - ref.left), std::fabs(ours.top + dy - ref.top),
                            std::fabs(ours.right + dx - ref.right), std::fabs(ours.bottom + dy - ref.bottom)};
    o.extent = std::max(0.0, *std::max_element(std::begin(edges), std::end(edges)) - slack) / size;
    o.off = o.onInk > kOffShare || o.extent > kOffShare;
    if (o.off) {
        o.reason = featuresOf(original);
        if (read.ClippedElements > 0) o.reason += " (" + std::to_string(read.ClippedElements) + " clipped)";
        char where[160];
        std::snprintf(where, sizeof where, " [ours %d,%d-%d,%d moved %.1f,%.1f; reference %d,%d-%d,%d]", ours.left,
                      ours.top, ours.right, ours.bottom, dx, dy, ref.left, ref.top, ref.right, ref.bottom);
        o.reason += where;
    }
    return o;
}

} // namespace

TEST(SVGCorpus, ImportDrawsWhatRsvgDraws) {
    if (rsvgConvert().isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
    QElapsedTimer timer;
    timer.start();
    QTemporaryDir dir;
    // KORVEL_SVG_CORPUS_KEEP=1 keeps the files and pictures for a look.
    if (qEnvironmentVariableIsSet("KORVEL_SVG_CORPUS_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("SVG corpus pictures in %s\n", qPrintable(dir.path()));
    }
    std::vector<TOutcome> outcomes;
    int index = 0;
    for (const char* own : kOwnFiles) {
        const TOutcome o =
            compareOne(QString::fromStdString(testDataPath(std::string("svg/structures/") + own)), dir, index++);
        EXPECT_EQ(o.status, "imported") << own;
        // A clip path is drawn whole, and said so; every other structure as rsvg draws it.
        if (std::string(own) == "clip_path.svg")
            EXPECT_TRUE(o.off) << own;
        else
            EXPECT_FALSE(o.off) << own << ": on ink " << o.onInk * 100 << " %, extent " << o.extent * 100 << " %";
        outcomes.push_back(o);
    }
    for (const char* file : kDebianFiles) {
        if (!QFileInfo::exists(QString::fromUtf8(file))) continue;
        QElapsedTimer one;
        one.start();
        outcomes.push_back(compareOne(QString::fromUtf8(file), dir, index++));
        outcomes.back().ms = one.elapsed();
    }
    int imported = 0, refused = 0, off = 0;
    for (const TOutcome& o : outcomes) {
        imported += o.status == "imported";
        refused += o.status.rfind("refused", 0) == 0;
        off += o.off;
        std::printf("%-44s %-18s on ink %6.2f %%  extent %6.2f %%  %5lld ms%s%s\n", o.file.c_str(), o.status.c_str(),
                    o.onInk * 100, o.extent * 100, o.ms, o.off ? "  OFF: " : "", o.reason.c_str());
    }
    std::printf("SVG corpus: %zu files, %d imported, %d refused, %d off by more than 0.5 %%\n", outcomes.size(),
                imported, refused, off);
    EXPECT_EQ(refused, 0);
    // Runs within a CI minute with room to spare.
    std::printf("SVG corpus took %lld ms\n", static_cast<long long>(timer.elapsed()));
}
