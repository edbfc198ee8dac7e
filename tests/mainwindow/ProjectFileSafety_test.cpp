// Nothing the user made is lost through the window's project paths: texts
// stored without outlines, ids at the top of the integer range, a drawing as
// large as the coordinates allow, a save on a full disk, damaged autosave
// files at start-up, trace images whose picture is missing, and project files
// that are no projects opened by every route. Offscreen, HOME in a temporary
// folder, dialogs answered by a script.
#include "mainwindow/fKV_CAD_Main.h"

#include "ProjectWindowFixture.h"
#include "common/TestFiles.h"
#include "common/TestSupport.h"
#include "io/uDemoProjects.h"
#include "io/uProjectFile.h"
#include "platform/JsonIO.h"
#include "texts/uPluralForms.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <string>

using namespace project_test;

namespace {

std::unique_ptr<TKV_Path> newShape(TShapeList& doc) {
    return std::make_unique<TKV_Path>(1, 0xFF000000u, 1.0f, TStrokeDash::Solid, doc.getNextID());
}

TKV_Path* put(TShapeList& doc, std::unique_ptr<TKV_Path> s, int layer) {
    TKV_Path* raw = s.get();
    doc.add(std::move(s), layer);
    return raw;
}

// A card holder as a crafter draws it: layer 0 the outline (straight edges,
// rounded corners, a curved thumb cut), layer 1 the stitching holes along
// the bottom edge, layer 2 the labels.
void drawCardHolder(TShapeList& doc) {
    doc.deleteLayer(0);
    doc.addLayer(0, QStringLiteral("Outline"), true);
    doc.addLayer(1, QStringLiteral("Stitching"), true);
    doc.addLayer(2, QStringLiteral("Labels"), true);
    auto line = [&](TPointF a, TPointF b) {
        auto s = newShape(doc);
        s->drawLinePath(a, b);
        put(doc, std::move(s), 0);
    };
    auto corner = [&](TPointF centre, TPointF from, TPointF to) {
        auto s = newShape(doc);
        s->drawArcPath(centre, {5, 5}, from, to, 90);
        put(doc, std::move(s), 0);
    };
    line({5, 0}, {95, 0});
    line({100, 5}, {100, 65});
    line({95, 70}, {5, 70});
    line({0, 65}, {0, 5});
    corner({95, 5}, {95, 0}, {100, 5});
    corner({95, 65}, {100, 65}, {95, 70});
    corner({5, 65}, {5, 70}, {0, 65});
    corner({5, 5}, {0, 5}, {5, 0});
    auto thumb = newShape(doc);
    thumb->drawBezierPath({35, 0}, {40, 15}, {60, 15}, {65, 0});
    put(doc, std::move(thumb), 0);
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = QStringLiteral("D");
    iron->FPitch = 4.0f;
    int previous = -1;
    std::vector<TKV_Path*> holes;
    for (int i = 0; i < 20; ++i) {
        auto h = newShape(doc);
        h->createStichPath({10.0f + 4.0f * float(i), 66.0f}, false, iron, 0.0f, 0.0f);
        h->FPrevStitchID = previous;
        previous = h->FID;
        holes.push_back(put(doc, std::move(h), 1));
    }
    for (std::size_t i = 0; i + 1 < holes.size(); ++i) holes[i]->FNextStitchID = holes[i + 1]->FID;
    for (const auto& [characters, at] : {std::pair{"FRONT", TPointF(10, 20)}, std::pair{"BACK", TPointF(10, 40)},
                                         std::pair{"POCKET", TPointF(60, 30)}}) {
        auto t = newShape(doc);
        t->FStartPt = at;
        t->drawTextPath(QString::fromLatin1(characters), at, 6.0f, 0.0f, QStringLiteral("Liberation Sans"), 0.0f,
                        1.0f);
        put(doc, std::move(t), 2);
    }
    doc.clearPrintPagesInfo();
}

TJson cardHolderJson() {
    TShapeList doc(nullptr, QStringLiteral("en"));
    drawCardHolder(doc);
    TBackdropList none;
    return projectToJson(doc, none);
}

QByteArray projectBytes(const TJson& root) {
    const std::string text = jsonio::write(root, jsonio::WriteOptions::dataFile());
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::vector<int> idsOf(const TShapeList& doc) {
    std::vector<int> ids;
    for (const TKV_Path* s : doc) ids.push_back(s->FID);
    return ids;
}

// Opens the file through the window's Load command.
void loadThroughWindow(Window& w, const QString& file) {
    w.D.OpenNames = {file};
    w->action("actLoadProject")->trigger();
}

void clickAt(TfrmKorv& w, TPointF real) {
    const TPointF s = w.canvas.view().realToScreen(real);
    w.pboxMouseMove({}, s.X, s.Y);
    w.pboxMouseDown(Qt::LeftButton, {}, s.X, s.Y);
    w.pboxMouseUp(Qt::LeftButton, {}, s.X, s.Y);
}

} // namespace

// ---- Load repairs through the window ------------------------------------------------------------

TEST(ProjectLoadRepairs, TextsStoredWithoutOutlinesAllArriveDrawnAndPickable) {
    TemporaryHome home;
    Window w;
    // The labels as a program that stores no outlines writes them, each once
    // on the labels layer and a copy of one on the outline layer.
    TJson root = cardHolderJson();
    TJson& shapes = root["shapes"];
    TJson copy = shapes.back();
    copy["id"] = "500";
    copy["layer"] = "0";
    shapes.push_back(copy);
    int texts = 0;
    for (TJson& record : shapes)
        if (record["type"] == "TEXT") {
            record["path"] = "";
            ++texts;
        }
    ASSERT_EQ(texts, 4);
    const QString file = home.path() + "/card holder.kvc";
    writeBytes(file, projectBytes(root));

    loadThroughWindow(w, file);
    EXPECT_TRUE(w.D.Errors.isEmpty()) << w.D.Errors.join("|").toStdString();
    EXPECT_EQ(w->project.PathList->count(), int(shapes.size())) << "every shape of the file arrived";
    EXPECT_EQ(w->session.FDuplicatesRemovedOnLoad, 0);
    EXPECT_FALSE(w->project.PathList->FIsChanged);
    std::set<QString> labels;
    TKV_Path* pocket = nullptr;
    for (TKV_Path* s : *w->project.PathList) {
        if (s->FShapeType != ShapeTypes::Text) continue;
        labels.insert(s->FText + "@" + QString::number(s->FLayerID));
        EXPECT_FALSE(s->FData.isEmpty()) << s->FText.toStdString() << " is drawn";
        if (s->FText == "POCKET") pocket = s;
    }
    EXPECT_EQ(labels, (std::set<QString>{"FRONT@2", "BACK@2", "POCKET@2", "POCKET@0"}));
    ASSERT_NE(pocket, nullptr);
    w->deselectAllShapes();
    clickAt(*w, pocket->getBoundary(false).centerPoint());
    const std::vector<TKV_Path*> picked = w->getSelectedShapes(false, false);
    ASSERT_EQ(picked.size(), 1u) << "a click on the label selects it";
    EXPECT_EQ(picked.front()->FText, "POCKET");
}

// More texts without outlines than one opening outlines: every text arrives,
// and one message says how many are left without letters, in the language
// of the interface; within the budget nothing is said.
TEST(ProjectLoadRepairs, TextsPastTheOpeningsOutlineBudgetAreCountedInOneMessage) {
    TemporaryHome home;
    struct Case {
        const char* what;
        int texts;
        int leftOut;
    };
    const Case cases[] = {{"within the budget", 400, 0}, {"twenty past it", 420, 20}, {"many past it", 1500, 1100}};
    for (const Case& c : cases) {
        Window w;
        TJson root = cardHolderJson();
        TJson& shapes = root["shapes"];
        TJson label;
        for (const TJson& record : shapes)
            if (record["type"] == "TEXT") label = record;
        ASSERT_FALSE(label.is_null());
        for (TJson& record : shapes)
            if (record["type"] == "TEXT") record["path"] = "";
        const int already = int(std::count_if(shapes.begin(), shapes.end(),
                                               [](const TJson& r) { return r["type"] == "TEXT"; }));
        for (int i = already; i < c.texts; ++i) {
            TJson copy = label;
            copy["id"] = std::to_string(1000 + i);
            copy["path"] = "";
            copy["tx"] = "L" + std::to_string(i);
            shapes.push_back(copy);
        }
        const QString file = home.path() + "/labels.kvc";
        writeBytes(file, projectBytes(root));

        loadThroughWindow(w, file);
        int texts = 0, withoutOutline = 0;
        for (TKV_Path* s : *w->project.PathList)
            if (s->FShapeType == ShapeTypes::Text) {
                ++texts;
                if (s->FData.isEmpty()) ++withoutOutline;
            }
        EXPECT_EQ(texts, c.texts) << c.what << ": every text arrives";
        EXPECT_EQ(withoutOutline, c.leftOut) << c.what;
        if (c.leftOut == 0) {
            EXPECT_TRUE(w.D.Errors.isEmpty()) << c.what << ": " << w.D.Errors.join("|").toStdString();
            continue;
        }
        ASSERT_EQ(w.D.Errors.size(), 1) << c.what << ": " << w.D.Errors.join("|").toStdString();
        EXPECT_EQ(w.D.Errors.front(), formatPlural(*w->interfaceSettings.FMultiLang, w->interfaceSettings.FLangID,
                                                   QStringLiteral("TextOutlinesLeftOut"), c.leftOut, {c.leftOut}))
            << c.what;
        EXPECT_TRUE(w.D.Errors.front().contains(QString::number(c.leftOut))) << c.what;
    }
}

TEST(ProjectLoadRepairs, IdsAtTheTopOfTheRangeAreReplacedAndStayAcrossSaveAndLoad) {
    TemporaryHome home;
    Window w;
    TJson root = cardHolderJson();
    // The last label and the stitching layer carry the largest id there is.
    root["shapes"].back()["id"] = std::to_string(INT_MAX);
    for (TJson& layer : root["layers"])
        if (layer["id"] == 1) layer["id"] = INT_MAX;
    for (TJson& record : root["shapes"])
        if (record["layer"] == "1") record["layer"] = std::to_string(INT_MAX);
    const QString file = home.path() + "/card holder.kvc";
    writeBytes(file, projectBytes(root));

    loadThroughWindow(w, file);
    // Said once, with what was renumbered.
    ASSERT_EQ(w.D.Errors.size(), 1) << w.D.Errors.join("|").toStdString();
    EXPECT_EQ(w.D.Errors.first(), "Some numbers in this project were out of range or repeated and were given new ones "
                                  "(stitch links follow): 1 shape id, 1 layer id, 0 group ids.");
    w.D.Errors.clear();
    const std::vector<int> loaded = idsOf(*w->project.PathList);
    for (int id : loaded) EXPECT_GT(id, 0);
    EXPECT_EQ(w->project.PathList->Layers(), (std::vector<int>{0, 3, 2})) << "the stitching layer keeps its place";
    EXPECT_EQ(w->project.PathList->GetLayerName(3), "Stitching");
    int holes = 0;
    for (const TKV_Path* s : *w->project.PathList)
        if (s->FShapeType == ShapeTypes::StitchHole) {
            EXPECT_EQ(s->FLayerID, 3);
            ++holes;
        }
    EXPECT_EQ(holes, 20);

    // New shapes and layers get ids an agent can address, and a layer name with a positive number.
    TKV_Path* drawn = addLine(*w, {0, 80}, {50, 80});
    EXPECT_EQ(drawn->FID, *std::max_element(loaded.begin(), loaded.end()) + 1);
    const std::vector<int> before = w->project.PathList->Layers();
    w->actLayer_AddNewLayerExecute();
    const std::vector<int> after = w->project.PathList->Layers();
    ASSERT_EQ(after.size(), before.size() + 1);
    const int newest = *std::find_if(after.begin(), after.end(), [&before](int id) {
        return std::find(before.begin(), before.end(), id) == before.end();
    });
    EXPECT_EQ(newest, 4);
    EXPECT_EQ(w->project.PathList->GetLayerName(newest), "Layer 5");

    // Saved and opened again, every shape keeps the id it got.
    w.D.SaveNames = {home.path() + "/again.kvc"};
    ASSERT_TRUE(w->saveProjectAs());
    const std::vector<int> saved = idsOf(*w->project.PathList);
    loadThroughWindow(w, home.path() + "/again.kvc");
    EXPECT_EQ(idsOf(*w->project.PathList), saved);
}

TEST(ProjectLoadRepairs, ADrawingAsLargeAsTheCoordinatesAllowGetsAUsableView) {
    TemporaryHome home;
    Window w;
    TJson root = cardHolderJson();
    int id = 900;
    for (const auto& [a, b] : {std::pair{TPointF(-3e38f, -3e38f), TPointF(3e38f, 3e38f)},
                               std::pair{TPointF(-3e38f, 3e38f), TPointF(3e38f, -3e38f)}}) {
        TKV_Path s(1, 0xFF000000u, 1.0f, TStrokeDash::Solid, id++);
        s.drawLinePath(a, b);
        root["shapes"].push_back(s.toJson());
    }
    const QString file = home.path() + "/far.kvc";
    writeBytes(file, projectBytes(root));
    loadThroughWindow(w, file);
    ASSERT_TRUE(w.D.Errors.isEmpty()) << w.D.Errors.join("|").toStdString();
    EXPECT_GE(w->canvas.FScale.X, 0.1f);
    EXPECT_TRUE(std::isfinite(w->canvas.FScale.X));
    EXPECT_TRUE(std::isfinite(w->canvas.FOffset.X) && std::isfinite(w->canvas.FOffset.Y));
    // The view works: a canvas point maps to a finite drawing point and back.
    const TPointF real = w->screenToReal(TPointF(100, 100), false);
    EXPECT_TRUE(std::isfinite(real.X) && std::isfinite(real.Y));
    EXPECT_LT(real.X, -2e38f) << "the canvas's top-left corner shows the drawing's";
}

// ---- Saving -------------------------------------------------------------------------------------

TEST(ProjectSave, ASaveOnAFullDiskKeepsTheOldFileAndNamesTheFileAndTheReason) {
    TemporaryHome home;
    Window w;
    drawCardHolder(*w->project.PathList);
    const QString file = home.path() + "/card holder.kvc";
    w.D.SaveNames = {file};
    ASSERT_TRUE(w->saveProjectAs());
    const QByteArray before = readFile(file);
    w.Clock.advance(1);
    for (int i = 0; i < 40; ++i) addLine(*w, {0, 100.0f + float(i)}, {90, 100.0f + float(i)});
    {
        FileSizeLimit fullDisk(qsizetype(before.size()) + 100);
        w->action("actSaveProject")->trigger();
    }
    EXPECT_EQ(readFile(file), before) << "the old file is intact";
    ASSERT_EQ(w.D.Errors.size(), 1);
    const QString message = w.D.Errors.first();
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    EXPECT_TRUE(message.contains("File too large")) << message.toStdString();
    EXPECT_FALSE(message.contains("Unknown error")) << message.toStdString();
    EXPECT_TRUE(w->project.PathList->FIsChanged);

    // The autosave on the same disk tells it in the status line.
    w.Clock.advance(5);
    {
        FileSizeLimit fullDisk(100);
        w->TimerAutoSaveTimer();
    }
    EXPECT_TRUE(w->ui.lblStatus->text().contains(w->getAutosaveFileName())) << w->ui.lblStatus->text().toStdString();
    EXPECT_TRUE(w->ui.lblStatus->text().contains("File too large")) << w->ui.lblStatus->text().toStdString();
}

// ---- Recovery at start --------------------------------------------------------------------------

TEST(ProjectRecovery, EveryAutosaveFileThatDidNotLoadIsKeptAsideWithOneMessage) {
    const QByteArray whole = projectBytes(cardHolderJson());
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a list at the top", QByteArray("[") + whole.mid(3).trimmed() + "]"},
        {"an empty file", QByteArray()},
        {"no project: a picture", QByteArray("\x89PNG\r\n\x1A\n") + QByteArray(200, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        QDir(home.path()).mkpath("korvel");
        writeBytes(dataPath(home, "autosave_7.tmp"), c.bytes);
        Window w;
        const QStringList kept = dataFiles(home, "autosave_7.tmp.*.bak");
        ASSERT_EQ(kept.size(), 1);
        const QString keptPath = dataPath(home, "") + kept.first();
        EXPECT_EQ(readFile(keptPath), c.bytes) << "byte for byte";
        EXPECT_EQ(dataFiles(home, "*.tmp"), QStringList()) << "no later start reads it again";
        EXPECT_EQ(dataFiles(home, "delete_anytime*"), QStringList());
        ASSERT_EQ(w->session.FPendingStartupErrors.size(), 1)
            << w->session.FPendingStartupErrors.join("|").toStdString();
        EXPECT_TRUE(w->session.FPendingStartupErrors.first().contains(keptPath))
            << w->session.FPendingStartupErrors.first().toStdString();
        EXPECT_EQ(w->project.PathList->count(), 0);
        EXPECT_FALSE(w->project.PathList->FIsChanged);
        EXPECT_TRUE(w->project.FFilename.isEmpty());
        EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), 1);

        // Closing and a new autosave leave the kept file alone.
        addLine(*w, {0, 0}, {10, 0});
        w.Clock.advance(5);
        w->TimerAutoSaveTimer();
        w.W.reset();
        EXPECT_EQ(readFile(keptPath), c.bytes);
    }
}

// An autosave with records that cannot be read (here every layer lacks its
// name) is recovered with everything else; its bytes are kept aside before
// a newer autosave replaces it, and one message names the records and the copy.
TEST(ProjectRecovery, APartlyReadAutosaveIsRecoveredAndItsBytesKept) {
    const QByteArray damaged = QByteArray(projectBytes(cardHolderJson())).replace("\"nam\":", "\"name\":");
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    writeBytes(dataPath(home, "autosave_7.tmp"), damaged);
    Window w;
    EXPECT_EQ(w->project.PathList->count(), 32) << "every shape";
    EXPECT_TRUE(w->project.PathList->FIsChanged);
    EXPECT_TRUE(w->project.FFilename.isEmpty());
    const QStringList kept = dataFiles(home, "autosave_7.tmp.*.bak");
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = dataPath(home, "") + kept.first();
    EXPECT_EQ(readFile(keptPath), damaged) << "byte for byte";
    ASSERT_EQ(w->session.FPendingStartupErrors.size(), 1) << w->session.FPendingStartupErrors.join("|").toStdString();
    const QString message = w->session.FPendingStartupErrors.first();
    EXPECT_TRUE(message.startsWith("Autosave data error: \n")) << message.toStdString();
    EXPECT_TRUE(message.contains("layer 0: key \"nam\" is missing")) << message.toStdString();
    EXPECT_TRUE(message.contains(keptPath)) << message.toStdString();

    // The newer autosave replaces the recovered file; the kept bytes stay.
    w.Clock.advance(5);
    w->TimerAutoSaveTimer();
    EXPECT_FALSE(QFileInfo::exists(dataPath(home, "autosave_7.tmp")));
    EXPECT_EQ(readFile(keptPath), damaged);
}

// ---- Projects from elsewhere ---------------------------------------------------------------------

// Another program's numbering: a shape id beyond the integer range and a layer
// list that repeats an id. Every shape opens; the renumbering is said once.
TEST(ProjectsFromElsewhere, IdsBeyondTheIntegerRangeAndARepeatedLayerOpenEveryShape) {
    TemporaryHome home;
    Window w;
    TJson root = cardHolderJson();
    const int shapes = int(root["shapes"].size());
    root["shapes"][0]["id"] = "2147483648";
    root["shapes"][1]["layer"] = "3000000000";
    root["layers"].push_back(TJson::parse(R"({"id":0,"chk":"-1","nam":"Copied outline","indp":"0"})"));
    const QString file = home.path() + "/from elsewhere.kvc";
    writeBytes(file, projectBytes(root));
    loadThroughWindow(w, file);
    EXPECT_EQ(w->project.PathList->count(), shapes) << "every shape opens";
    EXPECT_EQ(w->project.FFilename, file);
    ASSERT_EQ(w.D.Errors.size(), 1) << w.D.Errors.join("|").toStdString();
    EXPECT_TRUE(w.D.Errors.first().endsWith("1 shape id, 2 layer ids, 0 group ids.")) << w.D.Errors.first().toStdString();
    std::set<int> ids;
    for (const TKV_Path* s : *w->project.PathList) EXPECT_TRUE(ids.insert(s->FID).second) << "ids are unique";
    const std::vector<int> layers = w->project.PathList->Layers();
    EXPECT_EQ(std::set<int>(layers.begin(), layers.end()).size(), layers.size()) << "layer ids are unique";
    EXPECT_EQ(std::count_if(layers.begin(), layers.end(),
                            [&](int id) { return w->project.PathList->GetLayerName(id) == "Copied outline"; }),
              1);
    // A project read whole is saved in place, without asking.
    w->action("actSaveProject")->trigger();
    EXPECT_TRUE(w.D.SaveSuggestions.isEmpty());
}

// One damaged record among 6,000 (a point written as text, an id that is no
// number): the rest opens, one message names the records left out, and the
// file is not written over without the user's word.
TEST(ProjectsFromElsewhere, DamagedRecordsAmongThousandsAreLeftOutAndTheFileIsKept) {
    TemporaryHome home;
    Window w;
    TShapeList doc(nullptr, QStringLiteral("en"));
    for (int i = 0; i < 6000; ++i) {
        auto line = newShape(doc);
        line->drawLinePath(TPointF(float(i % 100) * 3.0f, float(i / 100) * 3.0f),
                           TPointF(float(i % 100) * 3.0f + 2.0f, float(i / 100) * 3.0f));
        put(doc, std::move(line), 0);
    }
    doc.clearPrintPagesInfo();
    TBackdropList none;
    TJson root = projectToJson(doc, none);
    root["shapes"][2999]["sp"] = "12.5, 40";
    root["shapes"][4499]["id"] = "four";
    const QByteArray bytes = projectBytes(root);
    const QString file = home.path() + "/strap.kvc";
    writeBytes(file, bytes);

    loadThroughWindow(w, file);
    EXPECT_EQ(w->project.PathList->count(), 5998) << "every record but the two";
    EXPECT_EQ(w->project.FFilename, file);
    ASSERT_EQ(w.D.Errors.size(), 1) << w.D.Errors.join("|").toStdString();
    const QString message = w.D.Errors.first();
    EXPECT_TRUE(message.startsWith("2 records of " + file + " could not be read and were left out")) << message.toStdString();
    EXPECT_TRUE(message.contains("shape 2999: key \"sp\"")) << message.toStdString();
    EXPECT_TRUE(message.contains("shape 4499: key \"id\"")) << message.toStdString();

    // Save asks for a name; cancelled, nothing is written.
    addLine(*w, {0, -10}, {20, -10});
    w->action("actSaveProject")->trigger();
    EXPECT_EQ(w.D.SaveSuggestions.size(), 1);
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_TRUE(w->project.PathList->FIsChanged);
    // An autosave into the project file goes to the autosave file instead.
    w->interfaceSettings.FOptions->FUseAutoSave = true;
    w.Clock.advance(5);
    w->TimerAutoSaveTimer();
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_TRUE(QFileInfo::exists(w->getAutosaveFileName()));
    // The user names the file again: that is their word.
    w.D.SaveNames = {file};
    w->action("actSaveProject")->trigger();
    EXPECT_NE(readFile(file), bytes);
    EXPECT_FALSE(w->project.PathList->FIsChanged);
    // From then on Save writes in place.
    addLine(*w, {0, -20}, {20, -20});
    w->action("actSaveProject")->trigger();
    EXPECT_EQ(w.D.SaveSuggestions.size(), 2);
    EXPECT_FALSE(w->project.PathList->FIsChanged);
}

// ---- Trace images ---------------------------------------------------------------------------------

TEST(ProjectBackdrops, ARecordWhosePictureIsMissingGoesBackIntoTheFileAtEverySave) {
    TemporaryHome home;
    Window w;
    TJson root = cardHolderJson();
    TJson record = TJson::object();
    record["fullpath"] = "/photos/cow hide.png";
    record["topleft"] = TJson::array({12.5, -3.0});
    record["angle"] = "15";
    record["dpi"] = "300";
    record["w"] = "80";
    record["h"] = "60";
    root["backdrops"].push_back(record);
    const QString file = home.path() + "/card holder.kvc";
    writeBytes(file, projectBytes(root));

    loadThroughWindow(w, file);
    ASSERT_EQ(w.D.Errors.size(), 1);
    EXPECT_TRUE(w.D.Errors.first().contains("cow hide.png")) << w.D.Errors.first().toStdString();
    EXPECT_TRUE(w->project.FBackdrops.empty());
    addLine(*w, {0, 90}, {40, 90});
    w->action("actSaveProject")->trigger();
    const std::optional<TJson> saved = jsonio::parse(readFile(file).toStdString());
    ASSERT_TRUE(saved);
    ASSERT_EQ((*saved)["backdrops"].size(), 1u);
    EXPECT_EQ((*saved)["backdrops"][0], record) << "the record as it was read";
    EXPECT_EQ((*saved)["shapes"].size(), root["shapes"].size() + 1);

    // A new project has no such record.
    w->action("actNewProject")->trigger();
    w.D.SaveNames = {home.path() + "/new.kvc"};
    ASSERT_TRUE(w->saveProjectAs());
    EXPECT_TRUE((*jsonio::parse(readFile(home.path() + "/new.kvc").toStdString()))["backdrops"].empty());
}

// ---- The sweep: each rule that keeps what the user made, and the tests that hold it --------------
//
// | rule                                                                  | held by                                   |
// |-----------------------------------------------------------------------|-------------------------------------------|
// | a file that is no project is never written over; one message names it | ProjectSweep.AProjectFileThatIsNoProject… |
// | a damaged per-user file is kept and named once                        | UserFilesRobustness.ADamagedFileIsKept…   |
// | a lock no live process holds is stale at once                         | SharedFile.ALockNoLiveProcessHolds…       |
// | a recovered autosave is kept until a newer one is on disk              | CrashRecovery.*                           |
// | locks exclude: one holder at a time, every update of every copy kept  | SharedFileLocks.*                         |
// | salvage what can be read: every untouched record opens, the rest is   | ProjectSweep.ADamagedFileOpens…,          |
// |   named, the file is protected (no write without a word; a .bak kept) |   ProjectSalvage.*                        |
// | renumbering is one to one, every link, group, layer, mandala follows  | ProjectIds.*                              |
// | rescue where a restart keeps it (data folder, else the state folder,  | ProjectSweep.AnAutosaveTheProjectFolder…, |
// |   never the temporary folder), and say where                          |   SessionEnd.FailedSavesAtASignal…        |
// | a note of the last end is kept until its message has been closed      | SessionEnd.FailedSavesAtASignal…          |
// | an end on a signal waits on other copies' locks one second in all     | SharedFile.LockWaitsShareOneBudget…       |
// | recovery offers the newest autosave first                             | Autosave.ListingGivesTheNewestFirst       |
// | leftovers of killed saves are removed by the next save of the file    | SafeFileWrite.LeftoversOfKilledSaves…     |

// ---- Files that are no projects, by every route ---------------------------------------------------

TEST(ProjectSweep, AProjectFileThatIsNoProjectIsNeverWrittenOverAndOneMessageNamesIt) {
    const QByteArray whole = projectBytes(cardHolderJson());
    const struct {
        const char* name;
        QByteArray bytes;
    } damages[] = {
        {"cut off", whole.left(whole.size() / 2)},
        {"a stray comma", QByteArray(whole).replace("\"layers\":[", "\"layers\":[,")},
        {"a list at the top", QByteArray("[1,2,3]")},
    };
    enum class Route { LoadCommand, CommandLine, DemoCommand };
    for (const Route route : {Route::LoadCommand, Route::CommandLine, Route::DemoCommand}) {
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(damage.name) + " / route " + std::to_string(int(route)));
            TemporaryHome home;
            QDir(home.path()).mkpath("korvel/demo");
            QString file = home.path() + "/card holder.kvc";
            if (route == Route::DemoCommand) file = demoProjectFilePath(home.path() + "/korvel", QStringLiteral("en"));
            writeBytes(file, damage.bytes);
            std::unique_ptr<Window> w;
            if (route == Route::CommandLine) {
                w = std::make_unique<Window>(QStringList{file});
                QApplication::processEvents();
            } else {
                w = std::make_unique<Window>();
                if (route == Route::LoadCommand) loadThroughWindow(*w, file);
                else (*w)->action("actOpenDemoProject")->trigger();
            }
            ASSERT_EQ(w->D.Errors.size(), 1) << w->D.Errors.join("|").toStdString();
            EXPECT_TRUE(w->D.Errors.first().contains(QDir::toNativeSeparators(file))) << w->D.Errors.first().toStdString();
            // Not named (no project), or named but protected (what could be read of a damaged one).
            EXPECT_TRUE((*w)->project.FFilename.isEmpty() ||
                        (*w)->project.FFilename == (*w)->project.FProtectedProjectFile);
            // Edits, an autosave, a save (its dialog cancelled) and closing never reach the file.
            addLine(**w, {0, 0}, {10, 0});
            w->Clock.advance(5);
            (*w)->TimerAutoSaveTimer();
            w->D.SaveNames = {QString()};
            (*w)->action("actSaveProject")->trigger();
            w.reset();
            EXPECT_EQ(readFile(file), damage.bytes);
        }
    }
}

// ---- Damaged files: what can be read opens --------------------------------------------------------

namespace {

// A strap of 300 lines, and where each shape record lies in the file's bytes.
struct TPlacedProject {
    QByteArray Bytes;
    std::vector<std::pair<qsizetype, qsizetype>> Records;  // [from, to)
};

TPlacedProject strapWithPlaces() {
    TShapeList doc(nullptr, QStringLiteral("en"));
    for (int i = 0; i < 300; ++i) {
        auto line = newShape(doc);
        line->drawLinePath(TPointF(float(i % 30) * 3.0f, float(i / 30) * 3.0f),
                           TPointF(float(i % 30) * 3.0f + 2.0f, float(i / 30) * 3.0f + 1.0f));
        put(doc, std::move(line), 0);
    }
    doc.clearPrintPagesInfo();
    TBackdropList none;
    TPlacedProject p;
    p.Bytes = QByteArray::fromStdString(projectFileText(doc, none));
    qsizetype at = 0;
    for (const TKV_Path* s : doc) {
        const QByteArray record = QByteArray::fromStdString(jsonio::write(s->toJson()));
        at = p.Bytes.indexOf(record, at);
        p.Records.emplace_back(at, at + record.size());
        at += record.size();
    }
    return p;
}

} // namespace

// A table of damages, each opened as a project and recovered as an autosave:
// every shape whose record the damage left alone opens, one message names what
// was left out, and the file is protected (a project is not written over
// without the user's word; an autosave's bytes are kept aside).
TEST(ProjectSweep, ADamagedFileOpensEveryReadableShapeNamesTheRestAndIsProtected) {
    const TPlacedProject p = strapWithPlaces();
    const QByteArray& whole = p.Bytes;
    const auto& records = p.Records;
    auto middleOf = [&](std::size_t i) { return (records[i].first + records[i].second) / 2; };
    const QByteArray zeros(40, '\0');
    struct TDamage {
        const char* name;
        QByteArray bytes;
        int readable;  // shapes whose records are untouched, counted from the table above
    };
    auto recordsBefore = [&](qsizetype cut) {
        return int(std::count_if(records.begin(), records.end(), [&](auto r) { return r.second <= cut; }));
    };
    const qsizetype third = whole.size() / 3;
    const TDamage damages[] = {
        {"cut at a third", whole.left(third), recordsBefore(third)},
        {"cut inside the last record", whole.left(middleOf(299)), 299},
        {"bytes after the end", whole + "trailing garbage", 300},
        {"40 zero bytes inserted in a record", QByteArray(whole).insert(middleOf(100), zeros), 299},
        {"40 zero bytes over a record in the middle", QByteArray(whole).replace(middleOf(150), 40, zeros), 299},
        {"a stray quote in the first record", QByteArray(whole).insert(middleOf(0), '"'), 299},
        {"a stray quote in the middle record", QByteArray(whole).insert(middleOf(150), '"'), 299},
        {"a stray quote in the last record", QByteArray(whole).insert(middleOf(299), '"'), 299},
    };
    for (const TDamage& d : damages) {
        SCOPED_TRACE(d.name);
        {
            SCOPED_TRACE("opened as a project");
            TemporaryHome home;
            Window w;
            const QString file = home.path() + "/strap.kvc";
            writeBytes(file, d.bytes);
            loadThroughWindow(w, file);
            EXPECT_EQ(w->project.PathList->count(), d.readable);
            ASSERT_EQ(w.D.Errors.size(), 1) << w.D.Errors.join("|").toStdString();
            EXPECT_TRUE(w.D.Errors.first().contains(file)) << w.D.Errors.first().toStdString();
            EXPECT_EQ(w->project.FProtectedProjectFile, file);
            addLine(*w, {0, -10}, {20, -10});
            w.D.SaveNames = {QString()};
            w->action("actSaveProject")->trigger();
            w->interfaceSettings.FOptions->FUseAutoSave = true;
            w.Clock.advance(5);
            w->TimerAutoSaveTimer();
            w.W.reset();
            EXPECT_EQ(readFile(file), d.bytes) << "never written over without the user's word";
        }
        {
            SCOPED_TRACE("recovered as an autosave");
            TemporaryHome home;
            QDir(home.path()).mkpath("korvel");
            writeBytes(dataPath(home, "autosave_7.tmp"), d.bytes);
            Window w;
            EXPECT_EQ(w->project.PathList->count(), d.readable);
            EXPECT_TRUE(w->project.PathList->FIsChanged);
            const QStringList kept = dataFiles(home, "autosave_7.tmp.*.bak");
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(readFile(dataPath(home, "") + kept.first()), d.bytes) << "byte for byte";
            ASSERT_EQ(w->session.FPendingStartupErrors.size(), 1)
                << w->session.FPendingStartupErrors.join("|").toStdString();
            EXPECT_TRUE(w->session.FPendingStartupErrors.first().contains(dataPath(home, "") + kept.first()));
        }
    }
}

// "Save automatically" writes into the project file; when its folder refuses
// that, the drawing goes to this copy's autosave file in the data folder
// (which the next start recovers), and the status line says where.
TEST(ProjectSweep, AnAutosaveTheProjectFolderRefusesGoesToTheDataFolder) {
    TemporaryHome home;
    const QString folder = home.path() + "/projects";
    QDir().mkpath(folder);
    const QString file = folder + "/card holder.kvc";
    writeBytes(file, projectBytes(cardHolderJson()));
    const QByteArray before = readFile(file);
    Window w;
    loadThroughWindow(w, file);
    ASSERT_EQ(w->project.FFilename, file);
    w->interfaceSettings.FOptions->FUseAutoSave = true;
    addLine(*w, {0, -10}, {20, -10});
    addLine(*w, {0, -20}, {20, -20});
    addLine(*w, {0, -30}, {20, -30});
    const int shapes = w->project.PathList->count();
    QFile::setPermissions(file, QFile::ReadOwner);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    {
        ObeyFilePermissions obey;
        w.Clock.advance(5);
        w->TimerAutoSaveTimer();
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(readFile(file), before) << "the refused file is as it was";
    const QString autosave = w->getAutosaveFileName();
    ASSERT_TRUE(QFileInfo::exists(autosave)) << w->ui.lblStatus->text().toStdString();
    EXPECT_TRUE(w->ui.lblStatus->text().contains(autosave)) << w->ui.lblStatus->text().toStdString();
    EXPECT_TRUE(w->project.PathList->FIsChanged) << "still not saved where the user wants it";
    // What a start after a kill finds there: the drawing with the new lines.
    {
        TShapeList doc(nullptr, QStringLiteral("en"));
        TIntersections intersections;
        TProjectReadContext context;
        readProjectFile(autosave, doc, intersections, context);
        EXPECT_EQ(doc.count(), shapes);
        clearIntersectionList(intersections);
    }
    // In every language the status line is that language's one message, the
    // path its second argument: no English words run on after a translation.
    for (const QString& code : w->interfaceSettings.FMultiLang->languageCodes()) {
        w->interfaceSettings.FLangID = code;
        w.Clock.advance(5);
        addLine(*w, {0, -40}, {20, -40}); // a change since the last autosave, so that the next one is due
        QFile::setPermissions(file, QFile::ReadOwner);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        {
            ObeyFilePermissions obey;
            w.Clock.advance(5);
            w->TimerAutoSaveTimer();
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const QString status = w->ui.lblStatus->text();
        const QString pattern = w->interfaceSettings.FMultiLang->getTranslation(code, QStringLiteral("statusAutosaveFellBack"));
        const QStringList parts = pattern.split(QStringLiteral("%s"));
        ASSERT_EQ(parts.size(), 3) << code.toStdString() << " " << pattern.toStdString();
        EXPECT_TRUE(status.startsWith(parts[0])) << code.toStdString() << ": " << status.toStdString();
        EXPECT_TRUE(status.endsWith(parts[1] + QDir::toNativeSeparators(autosave) + parts[2]))
            << code.toStdString() << ": " << status.toStdString();
        if (code != QStringLiteral("en"))
            EXPECT_FALSE(status.contains(QStringLiteral("autosaved to"))) << code.toStdString() << ": " << status.toStdString();
    }
}
