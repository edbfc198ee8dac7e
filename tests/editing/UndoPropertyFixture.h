// The undo convention as a property, shared by the property tests of the
// window's commands and of its canvas gestures: a main window whose every
// dialog is answered, the crafter's drawing opened with a prepared
// selection, and the check that a run either leaves the project text as it
// was with no undo step, or takes exactly one step that marks the document
// changed, that undo takes back byte for byte and redo gives again.
#pragma once

#include "mainwindow/fKV_CAD_Main.h"

#include "CrafterWindowDrawing.h"
#include "common/TestSupport.h"
#include "editing/fChangeShapeSize.h"
#include "io/uProjectFile.h"
#include "stl/fSTLExportOptions.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace undoproperty {

using crafter::TCrafterDrawing;

// ---- Answering every dialog ---------------------------------------------------------

enum class TAnswer { Ok, Cancel };

inline const char* answerName(TAnswer a) { return a == TAnswer::Ok ? "OK" : "Cancel"; }

// A text box answered OK: the proposal when it is a number, a name built on
// it when it is text, and 2 (degrees, times, mm) when it is empty.
inline QString typedAnswer(const QString& aProposal) {
    if (aProposal.isEmpty()) return QStringLiteral("2");
    bool number = false;
    aProposal.toDouble(&number);
    return number ? aProposal : aProposal + QStringLiteral(" 2");
}

// A main window whose every dialog, question and message is answered with
// Answer: OK takes the dialog as it stands (Yes, a file in Dir), Cancel
// declines. What was shown is kept in Shown.
class TAnsweringWindow {
public:
    TAnswer Answer = TAnswer::Ok;
    QStringList Shown;
    QString Dir;
    // The project the open dialog answers with OK.
    QString OpenProject;
    std::unique_ptr<TfrmKorv> W;

    explicit TAnsweringWindow(const QString& aDir) : Dir(aDir) {
        W = std::make_unique<TfrmKorv>(QStringList(), nullptr, TStartMode::Quiet, serviceHooks());
        W->resize(1400, 1000);
        answerEverything();
    }

    bool ok() const { return Answer == TAnswer::Ok; }
    int dialogResult() const { return ok() ? int(QDialog::Accepted) : int(QDialog::Rejected); }
    QString file(const QString& aName) const { return QDir(Dir).filePath(aName); }

    // Runs aCommand with modal dialogs that have no hook answered as they open.
    void run(const std::function<void()>& aCommand) {
        QTimer answerer;
        answerer.setInterval(0);
        QObject::connect(&answerer, &QTimer::timeout, [this] { answerModal(); });
        answerer.start();
        aCommand();
        answerer.stop();
        // Work a command leaves to a timer runs now: the print job.
        if (W->ui.timerPrint && W->ui.timerPrint->isActive()) W->timerPrintTimer();
        closePopups();
    }

    static void closePopups() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

private:
    std::function<void(const QString&)> note() {
        return [this](const QString& t) { Shown << t; };
    }
    std::optional<QString> typed(const QString& aWhat, const QString& aProposal) {
        Shown << aWhat;
        if (!ok()) return std::nullopt;
        return typedAnswer(aProposal);
    }

    TServiceHooks serviceHooks() {
        TServiceHooks h;
        h.ExecDocuments = [this](TfrmDocuments&) { Shown << "documents"; return dialogResult(); };
        h.ExecFontList = [this](TfrmFontList&) { Shown << "font list"; return dialogResult(); };
        h.AskNewVersion = [](const QString&) { return false; };
        h.AskCatalogDownload = [](const QString&) { return false; };
        h.AskLeatherImageDownload = [](const QString&) { return false; };
        h.ShowMessage = note();
        h.OpenUrl = [this](const QUrl& u) { Shown << u.toString(); return true; };
        h.StartDetached = [this](const QString& p, const QStringList&) { Shown << p; return true; };
        h.Fetch = [](const QString&) -> QString { throw std::runtime_error("offline"); };
        return h;
    }

    void answerEverything() {
        TfrmKorv& w = *W;
        w.FProjectDialogs.AskSaveChanges = [this](const QString& q) {
            Shown << q;
            return ok() ? TSaveAnswer::No : TSaveAnswer::Cancel;
        };
        w.FProjectDialogs.AskSaveFileName = [this](const QString&) {
            Shown << "save project";
            return ok() ? file(QStringLiteral("saved.kvc")) : QString();
        };
        w.FProjectDialogs.AskOpenFileName = [this](const QString&) {
            Shown << "open project";
            return ok() ? OpenProject : QString();
        };
        w.FProjectDialogs.ShowError = note();

        w.FEditDialogs.Exec = [this](QDialog& d) {
            Shown << d.metaObject()->className();
            if (ok()) typeIntoSizeDialog(d);
            return dialogResult();
        };
        w.FEditDialogs.Confirm = [this](const QString& q) { Shown << q; return ok(); };
        w.FEditDialogs.AskText = [this](const QString& t, const QString&, const QString& p) { return typed(t, p); };
        w.FEditDialogs.ShowError = note();
        w.FEditDialogs.ShowNotice = note();

        w.FLeatherDialogs.Exec = w.FEditDialogs.Exec;
        w.FLeatherDialogs.Confirm = w.FEditDialogs.Confirm;
        w.FLeatherDialogs.ShowMessage = note();
        w.FLeatherDialogs.ShowError = note();
        w.FLeatherDialogs.InputQuery = [this](const QString& c, const QString&, const QString& p) { return typed(c, p); };
        w.FLeatherDialogs.AskSaveFileName = [this](const QString& t, const QString&, const QString&) {
            Shown << t;
            return ok() ? file(QStringLiteral("catalog.kvcat")) : QString();
        };
        w.FLeatherDialogs.AskOpenFileName = [this](const QString& t, const QString&) {
            Shown << t;
            return QString();
        };
        w.FLeatherDialogs.AskFolder = [this](const QString& t) {
            Shown << t;
            return ok() ? Dir : QString();
        };
        w.FLeatherDialogs.OpenUrl = note();

        w.FPrintDialogs.ExecPrintDialog = [this](QPrinter& printer) {
            Shown << "print";
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file(QStringLiteral("printed.pdf")));
            return ok();
        };
        w.FPrintDialogs.ExecPageSetup = [this](QPrinter&) { Shown << "page setup"; return ok(); };
        w.FPrintDialogs.ExecPreview = [this](TfrmPreview&) { Shown << "preview"; return dialogResult(); };
        w.FPrintDialogs.ExecLengthAdjust = [this](TfrmLengthAdjustDialog&) { Shown << "stretch"; return dialogResult(); };
        w.FPrintDialogs.ShowMessage = [this](TPrintMessageKind, const QString& t) { Shown << t; };

        w.FGeneratorDialogs.Exec = w.FEditDialogs.Exec;
        w.FGeneratorDialogs.InputQuery = [this](const QString& c, const QString&, const QString& p) { return typed(c, p); };
        w.FGeneratorDialogs.ShowMessage = note();

        w.FStitchingDialogs.ExecThreadPicker = [this](TThreadPickerForm&) { Shown << "thread picker"; return dialogResult(); };
        w.FStitchingDialogs.ExecPrickingToolbox = [this](TfrmChangeStitchingHoleType&) {
            Shown << "pricking irons";
            return dialogResult();
        };
        w.FStitchingDialogs.AskStripCompensation = [this](float, TStripCompensation&, float&, float&) {
            Shown << "strip compensation";
            return ok();
        };
        w.FStitchingDialogs.ShowMessage = note();
        w.FStitchingDialogs.PopupMenu = [this](QMenu&) { Shown << "shops"; };

        w.FBackdropDialogs.AskOpenFileName = [this] {
            Shown << "open backdrop";
            if (!ok()) return QString();
            const QString picture = file(QStringLiteral("backdrop.png"));
            QImage image(40, 30, QImage::Format_ARGB32);
            image.fill(Qt::darkYellow);
            image.save(picture);
            return picture;
        };
        w.FBackdropDialogs.ExecPDFViewer = [this](TfrmPDFViewer&) { Shown << "pdf pages"; return dialogResult(); };
        w.FBackdropDialogs.AskPassword = [this](const QString& c, const QString&) {
            Shown << c;
            return std::optional<QString>();
        };
        w.FBackdropDialogs.ShowError = note();

        w.FGeometryDialogs.ShowMessage = note();

        w.FExchangeDialogs.Exec = w.FEditDialogs.Exec;
        w.FExchangeDialogs.AskSaveFileName = [this](const TExportFileDialogSpec& spec) {
            Shown << spec.Title;
            return ok() ? file(QStringLiteral("export.") + spec.DefaultSuffix) : QString();
        };
        w.FExchangeDialogs.AskOpenFileName = [this](const QString& t, const QString&) {
            Shown << t;
            return ok() ? QString::fromStdString(testDataPath("svg/basic_shapes.svg")) : QString();
        };
        w.FExchangeDialogs.Confirm = w.FEditDialogs.Confirm;
        w.FExchangeDialogs.AskText = w.FEditDialogs.AskText;
        w.FExchangeDialogs.ShowMessage = [this](TExchangeMessageKind, const QString& t) { Shown << t; };

        TfrmSTLExportOptions& stl = w.stlExportDialog();
        stl.FDialogs.Exec = w.FEditDialogs.Exec;
        stl.FDialogs.ShowMessage = note();
        stl.FDialogs.AskSaveFileName = [this](const QString&) {
            Shown << "save STL";
            return ok() ? file(QStringLiteral("template.stl")) : QString();
        };
    }

    // The exact-size dialog answered OK has a new value typed into the box it
    // shows: 5 mm longer, 2 mm wider, 10 degrees more.
    static void typeIntoSizeDialog(QDialog& aDialog) {
        auto* size = qobject_cast<TfrmChangeShapeSize*>(&aDialog);
        if (!size) return;
        switch (size->currentPage()) {
        case TfrmChangeShapeSize::pgLineLength: size->nbLineLength->setValue(size->nbLineLength->value() + 5); break;
        case TfrmChangeShapeSize::pgLineAngle: size->nbLineAngle->setValue(size->nbLineAngle->value() + 10); break;
        case TfrmChangeShapeSize::pgEllipse: size->nbEllipseXlen->setValue(size->nbEllipseXlen->value() + 2); break;
        case TfrmChangeShapeSize::pgArc: size->nbArcAngle->setValue(size->nbArcAngle->value() + 10); break;
        }
    }

    // A dialog without a hook: a message box gets Yes or OK (No or Cancel), a
    // file dialog is cancelled, any other dialog accepted (rejected). A menu
    // run modally is closed without a choice.
    void answerModal() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            Shown << QString::fromLatin1(popup->metaObject()->className());
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        Shown << QString::fromLatin1(modal->metaObject()->className());
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const auto buttons = ok() ? std::vector{QMessageBox::Yes, QMessageBox::Ok}
                                      : std::vector{QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok};
            for (QMessageBox::StandardButton b : buttons)
                if (QAbstractButton* button = box->button(b)) {
                    button->click();
                    return;
                }
            box->reject();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            if (ok() && !qobject_cast<QFileDialog*>(dialog)) dialog->accept();
            else dialog->reject();
        } else {
            modal->close();
        }
    }
};

// ---- The project text and the property --------------------------------------------

// The bytes a save would write now (the memo box's text included, as a save
// takes it). The format carries no save or change time, so nothing is masked.
inline std::string projectText(TfrmKorv& w) {
    w.project.PathList->FMemo = w.ui.memoProject->toPlainText();
    return projectFileText(*w.project.PathList, w.project.FBackdrops);
}

// Where two texts first differ, with a little of each around it.
inline std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const std::size_t from = i > 60 ? i - 60 : 0;
    return "at byte " + std::to_string(i) + ": expected ..." + a.substr(from, 160) + "... got ..." +
           b.substr(from, 160) + "...";
}

// ---- Change counts ----------------------------------------------------------------

// Every state of a shape seen during one check, by its change count: a shape
// that shows a count seen before must still be that state (sameAs over every
// field a copy keeps), or a change did not raise its count.
class TCountedStates {
public:
    // Empty when every shape of the list keeps the state its count names;
    // else the first that does not. Then the list's states are learnt.
    std::string check(const TShapeList& aList, const std::string& aWhen) {
        std::string failure;
        for (const TKV_Path* s : aList) {
            const auto it = FStates.find(s->changeCount());
            if (it == FStates.end()) {
                FStates.emplace(s->changeCount(), s->createCopy());
            } else if (failure.empty() && !s->sameAs(*it->second, TShapeFields::Copy)) {
                failure = aWhen + ": shape " + std::to_string(s->FID) + " (" + s->FShapeType.toStdString() +
                          ") changed without raising its change count, " +
                          firstRecordDifference(*it->second, *s);
            }
        }
        return failure;
    }

    // The counts and copies of the shapes as they are now, to tell afterwards
    // which were raised and which of those really changed.
    void remember(const TShapeList& aList) {
        FBefore.clear();
        for (const TKV_Path* s : aList) FBefore[s] = {s->changeCount(), s->createCopy()};
    }
    // Shapes still in the list whose count was raised since remember, and of
    // those the ones equal to what they were (a raise without a change).
    void tally(const TShapeList& aList, long& aRaised, long& aRaisedUnchanged) const {
        for (const TKV_Path* s : aList) {
            const auto it = FBefore.find(s);
            if (it == FBefore.end() || it->second.first == s->changeCount()) continue;
            ++aRaised;
            if (s->sameAs(*it->second.second, TShapeFields::Copy)) ++aRaisedUnchanged;
        }
    }

private:
    static std::string firstRecordDifference(const TKV_Path& aWas, const TKV_Path& aIs) {
        const std::string was = jsonio::write(aWas.toJson()), is = jsonio::write(aIs.toJson());
        if (was == is) return "in a field the record does not write (selection, click point, symmetry flag, ...)";
        std::size_t i = 0;
        while (i < was.size() && i < is.size() && was[i] == is[i]) ++i;
        const std::size_t from = i > 40 ? i - 40 : 0;
        return "record was ..." + was.substr(from, 100) + "... is ..." + is.substr(from, 100) + "...";
    }
    std::unordered_map<std::uint64_t, std::unique_ptr<TKV_Path>> FStates;
    std::unordered_map<const TKV_Path*, std::pair<std::uint64_t, std::unique_ptr<TKV_Path>>> FBefore;
};

// Over every check of the run: shapes whose count a command raised, and of
// those the ones it left as they were.
struct TCountTally {
    long Raised = 0;
    long RaisedUnchanged = 0;
};
inline TCountTally gCountTally;

enum class TKind { Edit, ReplacesDocument, BackdropsOnly };

// The project text without its trace pictures.
inline std::string withoutBackdrops(const std::string& aText) {
    std::optional<TJson> json = jsonio::parse(std::string_view(aText).substr(aText.find('{')));
    if (!json || !json->is_object()) return aText;
    json->erase("backdrops");
    return jsonio::write(*json);
}

// Runs the command once on the document as it stands and checks the
// property; empty when it holds, else what went wrong. The command, its undo
// and its redo also keep the change counts: a shape they change has its
// count raised (checked against copies of every state seen, and by the undo
// step itself, which then compares the shapes it trusts by count as well).
inline std::string checkProperty(TAnsweringWindow& a, const std::function<void()>& aCommand, TKind aKind) {
    TfrmKorv& w = *a.W;
    gCheckShapeChangeCounts = true;
    takeUnraisedShapeChanges();
    TCountedStates states;
    std::string counts = states.check(*w.project.PathList, "before");
    states.remember(*w.project.PathList);
    auto countsHold = [&](const std::string& aWhen) {
        if (counts.empty()) counts = states.check(*w.project.PathList, aWhen);
        if (counts.empty())
            for (int id : takeUnraisedShapeChanges())
                counts = aWhen + ": the undo step found shape " + std::to_string(id) +
                         " changed without a raised change count";
        return counts;
    };
    const std::string before = projectText(w);
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.project.PathList->FIsChanged = false;
    a.run(aCommand);
    w.flushPendingSnapshots();
    states.tally(*w.project.PathList, gCountTally.Raised, gCountTally.RaisedUnchanged);
    if (!countsHold("after the command").empty()) return counts;
    const std::string after = projectText(w);
    const int steps = w.editing.FUndoHistory.undoDepth() - depth;
    if (aKind == TKind::ReplacesDocument) {
        if (after == before && steps == 0) return {};
        if (w.editing.FUndoHistory.undoDepth() == 1 && !w.project.PathList->FIsChanged) return {};
        return "replaced the document but its history has " + std::to_string(w.editing.FUndoHistory.undoDepth()) +
               " entries, changed " + (w.project.PathList->FIsChanged ? "true" : "false");
    }
    if (aKind == TKind::BackdropsOnly) {
        if (withoutBackdrops(after) != withoutBackdrops(before))
            return "changed the drawing, " + firstDifference(withoutBackdrops(before), withoutBackdrops(after));
        if (steps > 1) return "took " + std::to_string(steps) + " undo steps";
        if (after != before && !w.project.PathList->FIsChanged)
            return "added a picture without marking the document changed";
        return {};
    }
    if (after == before) {
        if (steps == 0) return {};
        return "left the project text as it was but added " + std::to_string(steps) + " undo step(s)";
    }
    if (steps != 1)
        return "changed the project text with " + std::to_string(steps) + " undo steps, " + firstDifference(before, after);
    if (!w.project.PathList->FIsChanged) return "changed the project text without marking the document changed";
    QAction* undo = w.action(QStringLiteral("actUndo"));
    if (!undo->isEnabled()) return "took a step but left Undo disabled";
    undo->trigger();
    if (!countsHold("after undo").empty()) return counts;
    const std::string undone = projectText(w);
    if (undone != before) return "undo did not give back the project text, " + firstDifference(before, undone);
    QAction* redo = w.action(QStringLiteral("actRedo"));
    redo->trigger();
    if (!countsHold("after redo").empty()) return counts;
    const std::string redone = projectText(w);
    if (redone != after) return "redo did not give back the command's result, " + firstDifference(after, redone);
    return {};
}

// ---- The drawing and the selections -----------------------------------------------

struct TFixture {
    std::string Text;   // the saved drawing, byte for byte
    TCrafterDrawing Drawing;
};

// Draws the crafter's drawing in a window of its own and keeps its saved text.
inline TFixture makeFixture(const QString& aDir) {
    TAnsweringWindow a(aDir);
    TFixture f;
    f.Drawing = crafter::drawCrafterDrawing(*a.W);
    f.Text = projectText(*a.W);
    return f;
}

struct TScenario {
    const char* Name;
    std::vector<std::string> Roles;  // "*" for every shape, "holes" for the row of holes
    std::string Anchor;              // the shape right-clicked (empty: no right click)
    TPointF AnchorPoint{0, 0};       // right-clicked here instead when set
    bool LiningActive = false;
};

inline const std::vector<TScenario>& scenarios() {
    static const std::vector<TScenario> s = {
        {"nothing selected", {}, ""},
        {"everything", {"*"}, "top"},
        {"two lines at a corner", {"top", "right"}, "top"},
        {"two lines at a square corner", {"left", "bottom"}, "bottom"},
        {"corner arc", {"cornerTR"}, "cornerTR"},
        {"Bezier chain", {"bezier1", "bezier2"}, "bezier1"},
        // The first handle of the second curve, opposite the first curve's last one.
        {"Bezier handle", {"bezier1", "bezier2"}, "", {120, 12}},
        {"text", {"text"}, "text"},
        {"mandala member", {"mandalaLine"}, "mandalaLine"},
        {"middle hole", {"holeMid"}, "holeMid"},
        {"stitch line with its holes", {"stitchLine", "holes"}, "stitchLine"},
        {"free path", {"stamp"}, "stamp"},
        {"lining group on its layer", {"liningCircle", "liningLine"}, "liningLine", {0, 0}, true},
        // A right click over a shape of the other layer.
        {"other layer under the mouse", {"top"}, "", {103, 70}},
    };
    return s;
}

// Opens the fixture as the user would and prepares the scenario's selection:
// the shapes selected, then a right click on the anchor (which readies the
// shape menu and its commands, as before a choice from it).
inline void openWithSelection(TAnsweringWindow& a, const TFixture& f, const TScenario& s) {
    TfrmKorv& w = *a.W;
    const QString path = a.file(QStringLiteral("cardholder.kvc"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(f.Text.data(), qint64(f.Text.size()));
    }
    a.OpenProject = path;
    ASSERT_TRUE(w.loadProject(path));
    w.canvas.FScale = {6.0f, 6.0f};
    w.canvas.FOffset = {0.0f, 0.0f};
    w.canvas.FShowGrid = false;
    ASSERT_EQ(projectText(w), f.Text) << "the fixture opens as it was saved";
    // Each run is a gesture of its own, not a repeat of a held key.
    w.servicesRun.FStopwatchDict.clear();

    const TCrafterDrawing& d = f.Drawing;
    std::vector<int> ids;
    for (const std::string& role : s.Roles) {
        if (role == "*") {
            for (const TKV_Path* p : *w.project.PathList) ids.push_back(p->FID);
        } else if (role == "holes") {
            ids.insert(ids.end(), d.Holes.begin(), d.Holes.end());
        } else {
            ids.push_back(d.id(role));
        }
    }
    w.editing.FFirstSelection = nullptr;
    for (int id : ids) {
        TKV_Path* p = w.project.PathList->findShapeByID(id);
        ASSERT_NE(p, nullptr) << s.Name << ": no shape " << id;
        p->SetSelected(true);
        if (!w.editing.FFirstSelection) w.editing.FFirstSelection = p;
    }
    if (s.LiningActive) {
        w.editing.FActiveLayer = d.LiningLayer;
        w.refreshLayerList();
    }
    w.updateSelectionInfo();
    if (!s.Anchor.empty() || s.AnchorPoint.X != 0 || s.AnchorPoint.Y != 0) {
        const TPointF at = s.Anchor.empty() ? s.AnchorPoint : crafter::pointOn(w, d, s.Anchor);
        crafter::TCanvasUser{w}.click(at, Qt::NoModifier, Qt::RightButton);
        TAnsweringWindow::closePopups();
    }
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::ostringstream s;
    for (const std::string& l : lines) s << "\n  " << l;
    return s.str();
}

} // namespace undoproperty
