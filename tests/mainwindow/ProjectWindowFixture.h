// The main window with its project dialogs answered by a script and its
// clock in the test's hand, offscreen with HOME in a temporary folder, and
// small project files made on the spot: the fixture of the project command,
// autosave and recovery tests.
#pragma once

#include "mainwindow/fKV_CAD_Main.h"

#include "ServiceHooksFixture.h"
#include "common/TestSupport.h"
#include "io/uProjectFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <deque>
#include <memory>

namespace project_test {

using TSaveAnswer = TSaveAnswer;

inline constexpr double kSecond = 1.0 / (24.0 * 60.0 * 60.0);

// What the dialogs answer and what they were shown.
struct Dialogs {
    std::deque<TSaveAnswer> SaveAnswers;
    QStringList SaveNames;   // answers of the save dialog; empty text = cancelled
    QStringList OpenNames;   // answers of the open dialog
    QStringList Questions;
    QStringList SaveSuggestions;
    QStringList Errors;

    void attach(TfrmKorv& w) {
        w.FProjectDialogs.AskSaveChanges = [this](const QString& q) {
            Questions << q;
            if (SaveAnswers.empty()) {
                ADD_FAILURE() << "unexpected save question";
                return TSaveAnswer::Cancel;
            }
            const TSaveAnswer a = SaveAnswers.front();
            SaveAnswers.pop_front();
            return a;
        };
        w.FProjectDialogs.AskSaveFileName = [this](const QString& suggested) {
            SaveSuggestions << suggested;
            return SaveNames.isEmpty() ? QString() : SaveNames.takeFirst();
        };
        w.FProjectDialogs.AskOpenFileName = [this](const QString&) {
            return OpenNames.isEmpty() ? QString() : OpenNames.takeFirst();
        };
        w.FProjectDialogs.ShowError = [this](const QString& text) { Errors << text; };
    }
};

struct FakeClock {
    TDateTime Now = dateTimeNow();
    void attach(TfrmKorv& w) {
        w.session.FClock = [this] { return Now; };
    }
    void advance(double seconds) { Now += seconds * kSecond; }
};

// A window whose dialogs and clock the test holds; its timer is stopped so
// that only the test ticks it.
struct Window {
    // Before the window: an interactive start already asks its questions.
    std::unique_ptr<TServiceRecord> Services = std::make_unique<TServiceRecord>();
    std::unique_ptr<TfrmKorv> W;
    Dialogs D;
    FakeClock Clock;

    explicit Window(const QStringList& args = {}, TStartMode mode = TStartMode::Quiet)
        : W(std::make_unique<TfrmKorv>(args, nullptr, mode, recordingServiceHooks(*Services))) {
        D.attach(*W);
        Clock.attach(*W);
        W->ui.TimerAutoSave->stop();
    }
    TfrmKorv* operator->() const { return W.get(); }
    TfrmKorv& operator*() const { return *W; }
};

// An edit as every editing command ends it: the shape, its records, one snapshot.
inline TKV_Path* addLine(TfrmKorv& w, TPointF a, TPointF b, int layer = 0) {
    auto s = std::make_unique<TKV_Path>(0, w.newShapeStyle.FCurrentColor, w.newShapeStyle.FCurrentThickness,
                                        w.newShapeStyle.FCurrentDash, w.project.PathList->getNextID());
    s->drawLinePath(a, b);
    TKV_Path* raw = s.get();
    w.project.PathList->add(std::move(s), layer);
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, raw);
    w.saveUndoSnapshot("test");
    return raw;
}

// A small project file written by the file module itself.
inline void writeProject(const QString& path, int lines, const QString& memo) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    for (int i = 0; i < lines; ++i) {
        auto s = std::make_unique<TKV_Path>(0, 0xFF00FFFFu, 1.5f, TStrokeDash::Solid, doc.getNextID());
        s->drawLinePath(TPointF(0, float(i * 10)), TPointF(50, float(i * 10)));
        doc.add(std::move(s), 0);
    }
    doc.FMemo = memo;
    doc.clearPrintPagesInfo();
    TBackdropList none;
    ASSERT_TRUE(saveProjectFile(path, doc, none).Saved) << path.toStdString();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QString dataPath(const TemporaryHome& home, const char* name) { return home.path() + "/korvel/" + name; }

inline QStringList dataFiles(const TemporaryHome& home, const char* pattern) {
    return QDir(home.path() + "/korvel").entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name);
}

// What a round trip must keep: layers, shapes in order with id, type and layer, memo.
inline QString summary(const TShapeList& doc) {
    QString s = "memo=" + doc.FMemo + " layers:";
    for (int id : doc.Layers()) s += QString(" %1/%2/%3").arg(id).arg(doc.GetLayerName(id)).arg(doc.GetlayerVisible(id));
    s += " shapes:";
    for (const TKV_Path* p : doc) s += QString(" %1:%2@%3").arg(p->FID).arg(p->FShapeType).arg(p->FLayerID);
    return s;
}

} // namespace project_test
