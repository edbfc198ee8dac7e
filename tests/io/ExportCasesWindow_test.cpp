// The export and import faults a crafter met, each on the path a user takes:
// the main window's commands with their dialogs answered (buttons clicked
// where the dialog is shown), the files read back by the peer tools. The
// printed PDF's holes are checked in PrintCommand_test.
#include "IoTestSupport.h"
#include "PeerReaders.h"

#include "common/TestSupport.h"
#include "io/fSVGExportOptions.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "stl/MeshCheck.h"
#include "stl/fSTLExportOptions.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <optional>

using namespace iotest;

namespace {

// A press and a release of the left button in the middle of the button.
void clickButton(QAbstractButton* button) {
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

struct CaseWindow {
    TemporaryHome home;
    QTemporaryDir out;
    TfrmKorv w;
    QString target;
    QString openTarget;
    std::deque<std::optional<QString>> sizeAnswers;
    QStringList messages, proposals;
    std::function<void(TfrmSVGExportOptions&)> inDialog;

    CaseWindow() {
        w.FExchangeDialogs.Exec = [this](QDialog& d) {
            if (inDialog) inDialog(static_cast<TfrmSVGExportOptions&>(d));
            return int(QDialog::Accepted);
        };
        w.FExchangeDialogs.AskSaveFileName = [this](const TExportFileDialogSpec&) { return target; };
        w.FExchangeDialogs.AskOpenFileName = [this](const QString&, const QString&) { return openTarget; };
        w.FExchangeDialogs.Confirm = [](const QString&) { return true; };
        w.FExchangeDialogs.AskText = [this](const QString&, const QString&,
                                            const QString& proposal) -> std::optional<QString> {
            proposals << proposal;
            if (sizeAnswers.empty()) return std::nullopt;
            auto a = sizeAnswers.front();
            sizeAnswers.pop_front();
            // No answer given: the user takes what is offered.
            return a ? a : std::optional<QString>(proposal);
        };
        w.FExchangeDialogs.ShowMessage = [this](TExchangeMessageKind, const QString& text) {
            messages << text;
        };
        TfrmSTLExportOptions& stl = w.stlExportDialog();
        stl.FDialogs.ShowMessage = [this](const QString& m) { messages << m; };
        stl.FDialogs.AskSaveFileName = [this](const QString&) { return target; };
        // The dialog is shown and its save button pressed, as a user would.
        stl.FDialogs.Exec = [](QDialog& d) {
            d.show();
            clickButton(static_cast<TfrmSTLExportOptions&>(d).btnOK);
            const int result = d.result();
            if (d.isVisible()) d.reject();
            return result;
        };
    }

    TKV_Path* add(std::unique_ptr<TKV_Path> s, bool selected = true) {
        s->SetSelected(selected);
        TKV_Path* raw = s.get();
        w.project.PathList->add(std::move(s), 0);
        return raw;
    }
    std::unique_ptr<TKV_Path> newShape(TStrokeDash dash = TStrokeDash::Solid) {
        return std::make_unique<TKV_Path>(0, kBlack, 2.0f, dash, w.project.PathList->getNextID());
    }
    TKV_Path* line(TPointF a, TPointF b, TStrokeDash dash = TStrokeDash::Solid) {
        auto s = newShape(dash);
        s->drawLinePath(a, b);
        return add(std::move(s));
    }
    TKV_Path* arc(TPointF c, float r, float startDeg, float sweep) {
        const double a = startDeg * M_PI / 180, b = (startDeg + sweep) * M_PI / 180;
        auto s = newShape();
        s->drawArcPath(c, {r, r}, {c.X + float(r * std::cos(a)), c.Y + float(r * std::sin(a))},
                       {c.X + float(r * std::cos(b)), c.Y + float(r * std::sin(b))}, sweep);
        return add(std::move(s));
    }
    TKV_Path* hole(TPointF c) {
        auto s = std::make_unique<TKV_Path>(kPalletStitchingHole, kBlack, 1.0f, TStrokeDash::Solid,
                                            w.project.PathList->getNextID());
        s->createStichPath(c, false, w.session.FSelectedPrickingIron, 0, 0);
        return add(std::move(s));
    }
    // A rectangle of four lines.
    void rectangle(float l, float t, float r, float b) {
        line({l, t}, {r, t});
        line({r, t}, {r, b});
        line({r, b}, {l, b});
        line({l, b}, {l, t});
    }
};

} // namespace

// 1. A strap whose tip is a half circle drawn +180 degrees reaching y = 100,
// and a slot with both ends round, exported as DXF R14 and R12 from the
// window: ezdxf finds the tip at y = -100 and the slot's ends bulging out.
TEST(ExportCasesWindow, DxfHalfCirclesBendAsDrawn) {
    if (!pythonHasModule("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
    CaseWindow x;
    x.line({0, 0}, {20, 0});
    x.line({20, 0}, {20, 90});
    x.line({0, 90}, {0, 0});
    x.arc({10, 90}, 10, 0, 180);
    x.line({5, 40}, {15, 40});
    x.line({15, 50}, {5, 50});
    x.arc({15, 45}, 5, -90, 180);
    x.arc({5, 45}, 5, 90, 180);
    QStringList files;
    for (const bool r14 : {true, false}) {
        x.target = x.out.filePath(r14 ? "strap14.dxf" : "strap12.dxf");
        x.inDialog = [r14](TfrmSVGExportOptions& d) { (r14 ? d.rbDxfR14 : d.rbDxfR12)->setChecked(true); };
        x.w.action("actExportAsDXF")->trigger();
        ASSERT_TRUE(QFile::exists(x.target));
        files << x.target;
    }
    QString error;
    const std::vector<QJsonObject> reports = peer::ezdxfGeometry(files, &error);
    ASSERT_EQ(reports.size(), 2u) << error.toStdString();
    for (int i = 0; i < 2; ++i) {
        const std::vector<peer::TPolyline> written = peer::polylinesOf(reports[size_t(i)]);
        EXPECT_LT(peer::distanceTo({10, -100}, written), 0.05) << files[i].toStdString();
        EXPECT_GT(peer::distanceTo({10, -80}, written), 5) << files[i].toStdString();
        EXPECT_LT(peer::distanceTo({20, -45}, written), 0.3) << files[i].toStdString();
        EXPECT_LT(peer::distanceTo({0, -45}, written), 0.3) << files[i].toStdString();
    }
}

// 2. An outline, its stitch line selected with it and holes punched along
// that line (each crossing it): the saved STL is the whole body less the
// holes, one closed solid, as admesh reads it.
TEST(ExportCasesWindow, StlKeepsTheBodyWhenHolesCrossASelectedStitchLine) {
    CaseWindow x;
    x.rectangle(0, 0, 80, 50);
    x.rectangle(4, 4, 76, 46);
    int holes = 0;
    for (float px = 8; px <= 72; px += 4, holes += 2) {
        x.hole({px, 4});
        x.hole({px, 46});
    }
    x.target = x.out.filePath("pouch.stl");
    x.w.action("actExportAsSTL")->trigger();
    ASSERT_TRUE(QFile::exists(x.target)) << x.messages.join('\n').toStdString();
    EXPECT_TRUE(x.messages.isEmpty()) << x.messages.join('\n').toStdString();
    const meshcheck::TAdmeshReport admesh = meshcheck::runAdmesh(x.target);
    if (!admesh.Ran) GTEST_SKIP() << "admesh is not installed";
    EXPECT_EQ(admesh.Disconnected, 0) << admesh.Output.toStdString();
    EXPECT_EQ(admesh.Backwards, 0) << admesh.Output.toStdString();
    EXPECT_EQ(meshcheck::admeshValue(admesh.Output, "Number of parts"), 1) << admesh.Output.toStdString();
    // The default thickness of 2.5 mm; 1.6 mm holes, flattened as 128-gons.
    const double hole = 0.5 * 128 * 0.64 * std::sin(2 * M_PI / 128);
    EXPECT_NEAR(admesh.Volume, (4000 - holes * hole) * 2.5, 1.0) << admesh.Output.toStdString();
}

// 3. Outline, fold line, S-curve, snap circle and a text selected together:
// what is saved is a closed solid (the open lines enclose nothing, the snap
// circle is cut out, the text engraved). Outlines that cross make no body:
// the dialog says where, and no file is written.
TEST(ExportCasesWindow, StlIsAClosedSolidOrNotWrittenAtAll) {
    CaseWindow x;
    x.rectangle(0, 0, 70, 40);
    x.line({35, 0}, {35, 40}, TStrokeDash::Dash);  // fold line
    auto s = x.newShape();
    s->drawBezierPath({5, 30}, {15, 5}, {25, 40}, {30, 10});  // an S-curve, open
    x.add(std::move(s));
    auto snap = x.newShape();
    snap->drawEllipsePath({55, 20}, 10, 10);
    x.add(std::move(snap));
    auto text = x.newShape();
    text->FShapeType = ShapeTypes::Text;
    text->drawTextPath(QStringLiteral("Fob"), {40, 30}, 8, 0, QStringLiteral("DejaVu Sans"), 0, 1);
    x.add(std::move(text));
    x.target = x.out.filePath("fob.stl");
    x.w.action("actExportAsSTL")->trigger();
    ASSERT_TRUE(QFile::exists(x.target)) << x.messages.join('\n').toStdString();
    const meshcheck::TAdmeshReport admesh = meshcheck::runAdmesh(x.target);
    if (admesh.Ran) {
        EXPECT_EQ(admesh.Disconnected, 0) << admesh.Output.toStdString();
        EXPECT_EQ(admesh.Backwards, 0) << admesh.Output.toStdString();
        EXPECT_GT(admesh.Volume, 0);
        EXPECT_LT(admesh.Volume, 2800 * 2.5 - 78 * 2.5 + 1) << "the snap circle is cut out";
    }

    // A second outline across the first: refused, with the crossing named.
    x.messages.clear();
    x.rectangle(60, 10, 90, 30);
    const QString refused = x.out.filePath("refused.stl");
    x.target = refused;
    x.w.action("actExportAsSTL")->trigger();
    EXPECT_FALSE(QFile::exists(refused));
    ASSERT_FALSE(x.messages.isEmpty());
    // The rectangles cross at (70, 10) and (70, 30); the message names one.
    const QString& m = x.messages.front();
    EXPECT_TRUE(m.startsWith("No 3D pattern: outlines cross each other near x 70.0, y 10.0 mm") ||
                m.startsWith("No 3D pattern: outlines cross each other near x 70.0, y 30.0 mm"))
        << m.toStdString();
}

// 5. DXF files of both releases, exported from the window, state
// millimetres in their header; ezdxf audits them without an error.
TEST(ExportCasesWindow, DxfHeadersStateMillimetres) {
    if (!pythonHasModule("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
    CaseWindow x;
    x.rectangle(0, 0, 100, 50);
    x.arc({50, 25}, 10, 0, 270);
    x.hole({10, 10});
    QStringList files;
    for (const bool r14 : {true, false}) {
        x.target = x.out.filePath(r14 ? "units14.dxf" : "units12.dxf");
        x.inDialog = [r14](TfrmSVGExportOptions& d) { (r14 ? d.rbDxfR14 : d.rbDxfR12)->setChecked(true); };
        x.w.action("actExportAsDXF")->trigger();
        files << x.target;
    }
    QString error;
    const std::vector<QJsonObject> reports = peer::ezdxfGeometry(files, &error);
    ASSERT_EQ(reports.size(), 2u) << error.toStdString();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(reports[i]["insunits"].toInt(), 4) << files[int(i)].toStdString();
        EXPECT_EQ(reports[i]["measurement"].toInt(), 1) << files[int(i)].toStdString();
        EXPECT_TRUE(reports[i]["errors"].toArray().isEmpty()) << files[int(i)].toStdString();
    }
    EXPECT_EQ(reports[0]["version"].toString(), "AC1015") << "ezdxf lifts R14 on loading";
    EXPECT_EQ(reports[1]["version"].toString(), "AC1009");
}

// 6. Drawings from other editors come in at their true size: the size
// question offers it first, and taking the offer keeps it. A 100 by 50 mm
// rectangle as tools write it: pixels (96 per inch) without and with a
// viewBox, points, millimetres; blank-separated transform lists and rotate
// about a point without a warning; use and symbol drawn.
TEST(ExportCasesWindow, SvgFromOtherEditorsComesInAtTrueSize) {
    struct Case {
        const char* what;
        const char* svg;
        double width, height;
    } cases[] = {
        {"pixels, no viewBox",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="377.95276" height="188.97638">)svg"
         R"svg(<rect x="0" y="0" width="377.95276" height="188.97638"/></svg>)svg",
         100, 50},
        {"pixels over a viewBox",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="377.95276px" height="188.97638px" viewBox="0 0 377.95276 188.97638">)svg"
         R"svg(<rect width="377.95276" height="188.97638"/></svg>)svg",
         100, 50},
        {"points",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="283.46457pt" height="141.73228pt" viewBox="0 0 283.46457 141.73228">)svg"
         R"svg(<path d="M0 0 H283.46457 V141.73228 H0 Z"/></svg>)svg",
         100, 50},
        {"millimetres, transform list",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="210mm" height="297mm" viewBox="0 0 210 297">)svg"
         R"svg(<g transform="translate(10 10) scale(2)"><rect width="50" height="25"/></g></svg>)svg",
         100, 50},
        {"rotate about a point",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200mm" height="200mm" viewBox="0 0 200 200">)svg"
         R"svg(<rect x="0" y="25" width="100" height="50" transform="rotate(90 50 50)"/></svg>)svg",
         50, 100},
        {"use and symbol",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="200mm" height="200mm" viewBox="0 0 200 200">)svg"
         R"svg(<defs><symbol id="half" viewBox="0 0 10 10"><rect width="10" height="10"/></symbol></defs>)svg"
         R"svg(<use xlink:href="#half" x="0" y="0" width="50" height="50"/><use href="#half" x="50" y="0" width="50" height="50"/></svg>)svg",
         100, 50},
    };
    for (const Case& c : cases) {
        CaseWindow x;
        x.openTarget = x.out.filePath("drawing.svg");
        QFile f(x.openTarget);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.svg);
        f.close();
        x.sizeAnswers = {std::nullopt};  // take the size offered
        x.w.action("actImportSVG")->trigger();
        EXPECT_TRUE(x.messages.isEmpty()) << c.what << ": " << x.messages.join('\n').toStdString();
        ASSERT_EQ(x.proposals.size(), 1) << c.what;
        EXPECT_NEAR(x.proposals[0].toDouble(), c.width, 1e-3) << c.what << ": the file's own size is offered";
        std::vector<TKV_Path*> shapes(x.w.project.PathList->begin(), x.w.project.PathList->end());
        ASSERT_FALSE(shapes.empty()) << c.what;
        const TRectF box = calcBoundaryOfShapes(shapes);
        EXPECT_NEAR(box.width(), c.width, 1e-3) << c.what;
        EXPECT_NEAR(box.height(), c.height, 1e-3) << c.what;
    }
}
