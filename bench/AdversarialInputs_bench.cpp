// Every reader and command that takes outside input, timed on inputs of about
// 5 MB grown to ask for as much work as they can: SVG files of every refused
// kind, trims of shapes crossed tens of thousands of times or carrying rows
// of holes, the first paint of long zigzag outlines filled with leather, and
// packed pictures and parts archives whose entries inflate to hundreds of
// megabytes; and the whole program's Load command with its first paint. Each
// must be done, or refused with its cause, within 2 s and 500 MiB. For the
// peak memory of one case run it alone:
//   /usr/bin/time -v build/bench/korvel_bench --benchmark_filter='BM_SvgRefusal/3$'
#include "../tests/common/AdversarialSvg.h"
#include "../tests/common/HeapedDrawings.h"
#include "BenchApp.h"

#include "catalog/uLeatherFill.h"
#include "catalog/uPartsRepository.h"
#include "geometry/uGeometryToolContext.h"
#include "geometry/uIntersectionGrowth.h"
#include "geometry/uTrimTool.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "io/UKV_Backdrop.h"
#include "io/uProjectFile.h"
#include "io/uSVGImport.h"
#include "model/UPrickingIrons.h"
#include "platform/ZipBase64.h"
#include "settings/UKV_Pallet.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <malloc.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

// The peak of resident memory (MiB) from start() on: what the case's run
// held at most, its input included, not what making the input took.
struct PeakMemory {
    // The order matters: free heap pages go back to the system first, then the kernel's peak mark
    // is lowered to what is resident at that moment. Marked the other way round, memory left over
    // from making the input would still count as part of the run.
    void start() {
        malloc_trim(0);
        // On Linux, writing 5 here resets VmHWM, the process's peak resident size, to its present
        // size. The temporary stream closes at the end of the statement, so the reset has taken
        // place before the case starts its loop.
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    // Reads the status file word by word up to the label VmHWM: and takes the number after it,
    // which the kernel gives in KiB: 512000 becomes 500 MiB. Without such a label the result is 0.
    // The mark belongs to the whole process, so it is only meaningful after start().
    static double peakMiB() {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word)
            if (word == "VmHWM:") {
                double kib = 0;
                status >> kib;
                return kib / 1024.0;
            }
        return 0.0;
    }
};

// ---- SVG files the import refuses (or takes) ------------------------------------------------

void BM_SvgRefusal(benchmark::State& state) {
    // The argument is an index into kSvgKinds; the DenseRange at the registration ends at the
    // table's size minus 1, so a kind added to the table gets its own case without a change here.
    const adversarial_svg::TSvgSpec& spec = adversarial_svg::kSvgKinds[std::size_t(state.range(0))];
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.svg"));
    const std::string text = adversarial_svg::svgOf(spec.Kind);
    {
        // The inner block closes the file, and so flushes it, before importSVG opens it again by
        // its path.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.data(), qint64(text.size()));
    }
    TSVGImportCallbacks callbacks;
    // Stands in for the user's answer to the size question: a proposal up to kMaxSvgImportSizeMm
    // is accepted as it is, a larger one is answered with 150. Nothing waits for input, so the
    // time is the import's own.
    callbacks.AskSize = [](const QString& proposal) -> std::optional<QString> {
        return proposal.toDouble() <= kMaxSvgImportSizeMm ? proposal : QStringLiteral("150");
    };
    TSVGImportStatus status = TSVGImportStatus::Failed;
    int added = 0;
    PeakMemory peak;
    peak.start();
    for (auto _ : state) {
        // Document and crossings are made anew in each pass, so an import starts from an empty
        // drawing. The document is destroyed at the end of the body with the clock running, so
        // freeing the imported shapes is part of the time.
        TShapeList doc(nullptr, QStringLiteral("en"));
        TIntersections intersections;
        const TSVGImportOutcome out = importSVG(path, true, TSVGImportStyle{}, doc, intersections, 0, callbacks);
        status = out.Status;
        added = out.Added;
        // Emptying the crossings is kept out of the time, and it happens while the document they
        // were computed for still exists.
        state.PauseTiming();
        clearIntersectionList(intersections);
        state.ResumeTiming();
    }
    state.SetLabel(spec.Name);
    state.counters["MB"] = double(text.size()) / 1e6;
    state.counters["refused"] = status == TSVGImportStatus::Refused ? 1 : 0;
    state.counters["added"] = added;
    state.counters["peak_MiB"] = PeakMemory::peakMiB();
}
BENCHMARK(BM_SvgRefusal)
    ->DenseRange(0, int(std::size(adversarial_svg::kSvgKinds)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---- Trims ----------------------------------------------------------------------------------

struct TrimScene {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TIntersections list;
    // Built from doc and list, so it has to stay declared after both: members are initialized in
    // the order of their declaration.
    TGeometryToolContext ctx{doc, list};
    std::shared_ptr<TPrickingIron> iron = std::make_shared<TPrickingIron>();
    // Points at a shape that doc owns, so it is only good until doc drops that shape; growTrim
    // sets it anew after clearing the document.
    TKV_Path* target = nullptr;
    TPointF click;
    const char* name = "";
    TIntersectionRefusal refusal;

    TrimScene() {
        ctx.View.FScale = {10.0f, 10.0f};
        ctx.View.FOffset = {0.0f, 0.0f};
    }
    std::unique_ptr<TKV_Path> newShape() {
        return std::make_unique<TKV_Path>(1, 0xFF202020u, 1.0f, TStrokeDash::Solid, doc.getNextID());
    }
    // Hands the shape over to the document on layer 0 and returns a plain pointer to it, looked up
    // by the index that doc.add gives.
    TKV_Path* add(std::unique_ptr<TKV_Path> s) { return doc.items(doc.add(std::move(s), 0)); }
};

// The target of kind (line, arc, circle, curve) and what crowds it.
void growTrim(TrimScene& t, int index) {
    // The index packs two choices: the remainder by 4 is the target's kind, the quotient is what
    // crowds it (0 the comb, 1 the holes, 2 a heap). Index 6 gives kind 2 and crowd 1, the circle
    // carrying the holes. The names below are listed in this same order, so a new kind or crowd
    // means changing both.
    const int kind = index % 4;
    const int crowd = index / 4;
    const float size = 1000.0f;
    auto s = t.newShape();
    switch (kind) {
    case 0: s->drawLinePath({-size, 0.3f}, {size, 0.3f}); break;
    case 1: s->drawArcPath({0, size}, {size, size}, {-size, size}, {size, size}, 180.0f); break;
    case 2: s->drawEllipsePath({0, 0}, 2 * size, 2 * size); break;
    default: s->drawBezierPath({-size, 0}, {-size / 2, 200}, {size / 2, -200}, {size, 0}); break;
    }
    t.target = t.add(std::move(s));
    static const char* const names[] = {
        "line across a comb of 20,000 lines", "arc across the comb", "circle across the comb",
        "curve across the comb",                  "line carrying 60,000 holes", "arc carrying the holes",
        "circle carrying the holes",                "curve carrying the holes", "line in a bundle of 11,573",
        "arc among 8,217 concentric circles",       "one of 9,385 copies of a circle", "curve among 8,764 in a box"};
    t.name = names[index];
    if (crowd == 0) {
        // A comb of lines across the target, on a layer of its own.
        t.doc.addLayer(1, QStringLiteral("Comb"), true);
        const int teeth = 20000;
        for (int k = 0; k < teeth; ++k) {
            // The teeth stand 2200 / 20000 = 0.11 apart, from about -1100 to 1100, each in the
            // middle of its step. The line target ends at -1000 and 1000, so roughly 18,180 teeth
            // cross it and the others pass beyond its ends.
            const float x = -1.1f * size + 2.2f * size * (float(k) + 0.5f) / float(teeth);
            auto l = t.newShape();
            l->drawLinePath({x, -1.2f * size}, {x, 1.2f * size});
            t.doc.add(std::move(l), 1);
        }
    } else if (crowd == 1) {
        // Holes along the target, on a layer of their own.
        t.doc.addLayer(1, QStringLiteral("Holes"), true);
        // Each rectangle holds a segment of the outline as two points, Left/Top its start and
        // Right/Bottom its end, not as a sorted box. The pick below divides by the number of
        // segments, so the target must yield at least one.
        const std::vector<TRectF> segments = t.target->getIntervals(false);
        // The fixed seed puts the holes in the same places on every run, which keeps timings
        // comparable.
        std::mt19937 rng(5);
        for (int i = 0; i < 60000; ++i) {
            // Each segment is equally likely whatever its length, so short segments carry their
            // holes closer together than long ones.
            const TRectF& g = segments[rng() % segments.size()];
            const float u = std::uniform_real_distribution<float>(0, 1)(rng);
            auto h = t.newShape();
            // The hole's position is the segment's start plus the share u of the way to its end:
            // from (0, 0) to (10, 0) with u = 0.25 it lands on (2.5, 0). All the holes share the
            // scene's one iron.
            h->createStichPath(TPointF(g.Left, g.Top) + (TPointF(g.Right, g.Bottom) - TPointF(g.Left, g.Top)) * u,
                               false, t.iron, 0.0f, 0.0f);
            t.doc.add(std::move(h), 1);
        }
    } else {
        const heaped::TKind kinds[] = {heaped::TKind::LinesThroughOnePoint, heaped::TKind::ConcentricCircles,
                                       heaped::TKind::CopiesOfOneCircle, heaped::TKind::CurvesInASmallBox};
        // Goes side by side with kinds: the same index picks the heap and its size, and the
        // figures in the last four names repeat these counts.
        const int counts[] = {11573, 8217, 9385, 8764};
        // The target joins the heap: drawn like its members.
        t.doc.clearAll();
        // The target added above went with the cleared document, so its pointer is dropped before
        // the heap is grown.
        t.target = nullptr;
        heaped::grow(t.doc, kinds[kind], counts[kind]);
        // Takes the shape in the middle of the list, index 5786 of 11,573, so that about as many
        // shapes come before it as after it.
        t.target = t.doc.items(t.doc.count() / 2);
        if (kind == 1) {
            // An arc across the rings.
            auto a = t.newShape();
            // A half circle of radius 100 about (200, 250), from (100, 250) to (300, 250). It
            // replaces the ring picked above as the target, since this case is to trim an arc.
            a->drawArcPath({200, 250}, {100, 100}, {100, 250}, {300, 250}, 180.0f);
            t.target = t.add(std::move(a));
        }
    }
    // Runs once the drawing is complete, because the crossings in the list must cover the target
    // and everything that crowds it. The refusal is kept for the counter of the benchmark.
    t.refusal = recalcDocumentIntersections(t.doc, t.list);
    // The click: on the outline near its middle (a line's midpoint).
    const auto& pts = t.target->FData.points();
    // With two points or fewer there is no middle point to take, so the click falls halfway
    // between the ends: for the line across the comb, between (-1000, 0.3) and (1000, 0.3), that
    // is (0, 0.3).
    t.click = pts.size() > 2 ? pts[pts.size() / 2].Point : (t.target->FStartPt + t.target->FEndPt) * 0.5f;
}

void BM_TrimAdversarial(benchmark::State& state) {
    TrimScene t;
    growTrim(t, int(state.range(0)));
    // Counted before the trim, so the counter tells how many crossings the trim had to start from.
    const int records = t.list.count();
    bool result = false;
    PeakMemory peak;
    peak.start();
    for (auto _ : state) result = trimAtPoint(t.ctx, t.click).Result;
    state.counters["peak_MiB"] = PeakMemory::peakMiB();
    state.SetLabel(t.name);
    state.counters["records"] = records;
    state.counters["trimmed"] = result ? 1 : 0;
    state.counters["refused"] = t.refusal.Refused ? 1 : 0;
    clearIntersectionList(t.list);
}
// Arguments 0 to 11 cover four targets in three crowds. One iteration only: the trim works on the
// scene's own document, so a second pass would start from what the first one left.
BENCHMARK(BM_TrimAdversarial)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The first paint of long zigzags filled with leather --------------------------------------

void BM_PaintZigzagLeather(benchmark::State& state) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TPalletList palette;
    buildDefaultPalette(palette, true);
    TKV_CatalogDict catalog;
    QImage picture(1200, 900, QImage::Format_ARGB32);
    picture.fill(qRgb(140, 82, 40));
    auto shop = std::make_unique<TKV_CatalogShop>();
    auto brand = std::make_unique<TKV_CatalogGroup>();
    auto leather = std::make_unique<TKV_Catalog>();
    leather->setPicture(picture);
    leather->FImageDPI = 300.0f;
    // Copied before the leather is moved into its brand, since the pointer is empty after that.
    // The shapes find their leather by this identifier.
    const TGUID guid = leather->FGUID;
    brand->FItems.push_back(std::move(leather));
    shop->FItems.push_back(std::move(brand));
    catalog.addShop(std::move(shop));
    // 40 closed zigzags of 3,000 teeth, each 3 m long and 200 mm high, the
    // whole drawing fitted into the canvas.
    const int paths = 40, teeth = int(state.range(0));
    for (int p = 0; p < paths; ++p) {
        auto s = std::make_unique<TKV_Path>(0, 0xFF000000u, 2.0f, TStrokeDash::Solid, doc.getNextID());
        const float y = 220.0f * float(p);
        s->FData.moveTo({0, y});
        // Odd points lie 200 above the base line and even ones on it. With an even number of teeth
        // the last point is on the base, and closing the path draws one long straight edge back to
        // the start.
        for (int k = 1; k <= teeth; ++k) s->FData.lineTo({float(k), y + (k % 2 ? 200.0f : 0.0f)});
        s->FData.closePath();
        s->FCatalogGUID = guid;
        doc.add(std::move(s), 0);
    }
    TCanvasPaintState paintState;
    // Chosen from the width: 3,000 teeth one unit wide come to 1400 pixels at a scale of about
    // 0.467.
    const float scale = 1400.0f / float(teeth);
    paintState.View = {TPointF(scale, scale), TPointF(0.0f, 0.0f)};
    paintState.CanvasWidth = 1400;
    paintState.CanvasHeight = 900;
    TCanvasPainter painter;
    painter.setContext(paintState, palette, &doc);
    const TLeatherFillContext context{&catalog, true, true};
    // The hook keeps its own copy of the context, but that copy only points at the catalog, which
    // therefore has to outlive the painting.
    painter.Hooks.fillShapeWithLeather = [context](TCanvasPainter& cp, QPainter& p, TKV_Path& shape,
                                                   const QPainterPath& outline) {
        fillShapeWithLeather(cp, p, shape, outline, context);
    };
    QImage canvas(1400, 900, QImage::Format_ARGB32_Premultiplied);
    PeakMemory peak;
    peak.start();
    for (auto _ : state) {
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        painter.paintShapes(p);
        p.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.counters["points"] = double(paths) * teeth;
    state.counters["peak_MiB"] = PeakMemory::peakMiB();
}
// A single iteration, so that the figure is that of a first paint and not an average with later
// ones, which could profit from anything kept by the painter.
BENCHMARK(BM_PaintZigzagLeather)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Packed pictures and parts archives --------------------------------------------------------

QByteArray pngOf(int w, int h) {
    // One flat colour packs into very little, while the decoded picture takes 4 bytes a pixel:
    // 8000 × 8000 pixels are 256 MB.
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(qRgb(200, 180, 150));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

void BM_BackdropEntry(benchmark::State& state) {
    const char* name = "";
    QString packed;
    {
        // Stays 1 MiB below the limit, so the size of the entry alone is no ground for refusal;
        // the small PNG put before it in case 1 fits into that margin. The inner block frees these
        // buffers before the peak is reset, so only the packed text counts as input.
        const QByteArray nearLimit(int(TBackdrop::kMaxPictureBytes - 1024 * 1024), '\0');
        QByteArray entry;
        switch (state.range(0)) {
        case 0: entry = nearLimit; name = "255 MiB of zeros"; break;
        case 1: entry = pngOf(64, 64) + nearLimit; name = "a small PNG and 255 MiB of zeros"; break;
        case 2: entry = pngOf(8000, 8000); name = "a PNG of 64 megapixels"; break;
        default: entry = QByteArray(int(TBackdrop::kMaxPictureBytes - 1024 * 1024), 'x'); name = "255 MiB of text"; break;
        }
        packed = zipbase64::toBase64Mime(zipbase64::zipOneEntry("trace_image.bmp", entry));
    }
    bool refused = false;
    PeakMemory peak;
    peak.start();
    for (auto _ : state) {
        TBackdrop b;
        b.FBase64ZippedBitmap = packed;
        try {
            // Only an EBackdropError counts as a refusal; an exception of another type would leave
            // the benchmark.
            b.decodeZippedBitmap();
        } catch (const EBackdropError&) {
            refused = true;
        }
    }
    state.SetLabel(name);
    state.counters["MB"] = double(packed.size()) / 1e6;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["peak_MiB"] = PeakMemory::peakMiB();
}
BENCHMARK(BM_BackdropEntry)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RepositoryArchive(benchmark::State& state) {
    QTemporaryDir dir;
    const char* name = "";
    QString packed;
    {
        std::vector<zipbase64::TZipEntryToWrite> entries{{"repository/", {}, true}};
        // Case 0 tries a single part 1 MiB below the limit for one entry. Case 1 keeps each part
        // far below it, and only their sum is large: 20 × 60 MiB = 1200 MiB.
        if (state.range(0) == 0) {
            entries.push_back({"repository/{6F1C2A40-0D1B-4C5E-9E77-2B3C4D5E6F70}.kvcr",
                               QByteArray(int(zipbase64::kDefaultEntrySizeLimit - 1024 * 1024), ' '), false});
            name = "one part of 255 MiB";
        } else {
            // One buffer shared by every entry.
            const QByteArray part(60 * 1024 * 1024, ' ');
            for (int i = 0; i < 20; ++i) entries.push_back({QStringLiteral("repository/part%1.kvcr").arg(i), part, false});
            name = "twenty parts of 60 MiB";
        }
        packed = zipbase64::toBase64Mime(zipbase64::zipEntries(entries, 9));
    }
    bool refused = false;
    PeakMemory peak;
    peak.start();
    for (auto _ : state) {
        // The entries' names begin with repository/, so unpacking into the temporary folder itself
        // puts them in the very folder the store is opened on.
        TPartsRepositoryStore store(QDir(dir.path()).filePath(QStringLiteral("repository")));
        refused = !store.extractRepositoryArchive(packed, dir.path());
    }
    state.SetLabel(name);
    state.counters["MB"] = double(packed.size()) / 1e6;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["peak_MiB"] = PeakMemory::peakMiB();
}
BENCHMARK(BM_RepositoryArchive)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The whole program: the window's Load command and its first paint ----------------------------

// 40 closed zigzag free paths of 3,000 teeth, 3 m long, filled with a leather
// the catalog does not hold (its fill colour then), as the file of the review.
void writeZigzagProject(const QString& file, int teeth) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    const TGUID leather = newGUID();
    for (int p = 0; p < 40; ++p) {
        auto s = std::make_unique<TKV_Path>(0, 0xFF000000u, 2.0f, TStrokeDash::Solid, doc.getNextID());
        const float y = 220.0f * float(p);
        s->FData.moveTo({0, y});
        for (int k = 1; k <= teeth; ++k) s->FData.lineTo({float(k), y + (k % 2 ? 200.0f : 0.0f)});
        s->FData.closePath();
        s->FCatalogGUID = leather;
        // The points went straight into FData and not through one of the draw methods, so the
        // boundary is reset once the outline is complete and before the shape is saved.
        s->resetBoundary();
        doc.add(std::move(s), 0);
    }
    TBackdropList none;
    saveProjectFile(file, doc, none);
}

struct OpenWindow {
    // Declared before the window and so destroyed after it: the folder that HOME names is still
    // there while the window closes.
    QTemporaryDir home;
    std::unique_ptr<TfrmKorv> window;
    QStringList messages;
    OpenWindow() {
        // Must come before the window is made, so that whatever it looks up through HOME is found
        // in the empty temporary folder and not in the user's own.
        qputenv("HOME", home.path().toLocal8Bit());
        window = std::make_unique<TfrmKorv>();
        window->resize(1600, 1000);
        window->show();
        window->FProjectDialogs.ShowError = [this](const QString& text) { messages << text; };
        // Lets the events of showing and resizing the window run out before a case starts its
        // clock.
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    }
};

// Case 0: the zigzags; 1..8: the heaped drawings of HeapedDrawings.h.
void BM_OpenAndPaint_Window(benchmark::State& state) {
    OpenWindow& w = bench_support::untilAppQuits<OpenWindow>();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("adversarial.kvc"));
    const int index = int(state.range(0));
    if (index == 0) {
        writeZigzagProject(file, 3000);
        state.SetLabel("40 zigzags of 3,000 teeth, filled");
    } else {
        // Argument 0 is taken by the zigzags, so argument 1 stands for entry 0 of the table and 8
        // for entry 7.
        const heaped::TDrawingSpec& spec = heaped::kHeapedDrawings[std::size_t(index - 1)];
        TShapeList doc(nullptr, QStringLiteral("en"));
        heaped::grow(doc, spec.Kind, spec.Count);
        TBackdropList none;
        saveProjectFile(file, doc, none);
        state.SetLabel(spec.Name);
    }
    QImage canvas(1400, 900, QImage::Format_ARGB32_Premultiplied);
    PeakMemory peak;
    peak.start();
    for (auto _ : state) {
        // Loading and painting are timed together. The paint handler is called directly on an
        // image, so the time does not depend on when the screen would ask for a repaint.
        w.window->loadProject(file);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        w.window->pboxPaint(p);
        p.end();
    }
    state.counters["MB"] = double(QFile(file).size()) / 1e6;
    state.counters["shapes"] = w.window->project.PathList->count();
    state.counters["messages"] = w.messages.size();
    state.counters["peak_MiB"] = PeakMemory::peakMiB();
}
BENCHMARK(BM_OpenAndPaint_Window)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
