// A main window started on a data folder that holds a small leather
// catalog, with every modal step of the catalog commands replaced so that
// nothing waits for a click; what the commands asked and showed is kept.
#pragma once

#include "CatalogTestSupport.h"

#include "catalog/UKV_Catalog.h"
#include "common/TestSupport.h"
#include "mainwindow/fKV_CAD_Main.h"

#include <QDialog>
#include <QDir>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace leatherwindow {

// Writes the catalog the window loads at start: shop "Alpha" (brands "A1"
// with two leathers with pictures, "A2" empty) and shop "Beta" (one brand
// with one leather).
inline void writeTestCatalog(const QString& home) {
    TKV_CatalogDict catalog;
    auto alpha = catalogtest::shop("Alpha", 2);
    alpha->FURL = QStringLiteral("https://alpha.example");
    alpha->FMemo = QStringLiteral("Alpha memo");
    alpha->FItems[0]->FName = QStringLiteral("A1");
    alpha->FItems[0]->FURL = QStringLiteral("https://alpha.example/a1");
    TKV_Catalog& first = *alpha->FItems[0]->FItems[0];
    first.setPicture(catalogtest::picture(40, 30, qRgb(150, 90, 30)));
    first.FImageDPI = 254.0f;
    first.FUnitPrice = 12.5f;
    first.FUnitStr = QStringLiteral("dm2");
    alpha->FItems[0]->FItems[1]->setPicture(catalogtest::picture(20, 20, qRgb(20, 60, 160)));
    auto a2 = std::make_unique<TKV_CatalogGroup>();
    a2->FName = QStringLiteral("A2");
    alpha->FItems.push_back(std::move(a2));
    auto beta = catalogtest::shop("Beta", 1);
    for (auto* s : {alpha.get(), beta.get()}) s->FIsModified = true;
    catalog.addShop(std::move(alpha));
    catalog.addShop(std::move(beta));
    catalog.saveShops(QDir(home).filePath(QStringLiteral("korvel/catalogs/v2")), QStringLiteral("3.7.9"));
}

struct TRecordedDialogs {
    QStringList Messages;
    QStringList Errors;
    QStringList Questions;
    bool ConfirmAnswer = true;
    // Run on the dialog instead of showing it; returns the result code.
    std::function<int(QDialog&)> OnExec;
    // Answers of the input box in order; a null text cancels.
    std::deque<QString> Inputs;
    QString SaveFileName;
    QString OpenFileName;
    QString Folder;
    QStringList OpenedUrls;
};

// Routes every modal step of the window's catalog and repository commands to the record.
inline void recordDialogs(TfrmKorv& w, TRecordedDialogs& r) {
    w.FLeatherDialogs.Exec = [&r](QDialog& d) { return r.OnExec ? r.OnExec(d) : int(QDialog::Rejected); };
    w.FLeatherDialogs.Confirm = [&r](const QString& text) {
        r.Questions << text;
        return r.ConfirmAnswer;
    };
    w.FLeatherDialogs.ShowMessage = [&r](const QString& text) { r.Messages << text; };
    w.FLeatherDialogs.ShowError = [&r](const QString& text) { r.Errors << text; };
    w.FLeatherDialogs.InputQuery = [&r](const QString&, const QString&, const QString&) -> std::optional<QString> {
        const QString answer = r.Inputs.empty() ? QString() : r.Inputs.front();
        if (!r.Inputs.empty()) r.Inputs.pop_front();
        if (answer.isNull()) return std::nullopt;
        return answer;
    };
    w.FLeatherDialogs.AskSaveFileName = [&r](const QString&, const QString&, const QString&) {
        return r.SaveFileName;
    };
    w.FLeatherDialogs.AskOpenFileName = [&r](const QString&, const QString&) { return r.OpenFileName; };
    w.FLeatherDialogs.AskFolder = [&r](const QString&) { return r.Folder; };
    w.FLeatherDialogs.OpenUrl = [&r](const QString& url) { r.OpenedUrls << url; };
}

// A closed square free path of side `side` from `from`, selected, in the document.
inline TKV_Path* addClosedPath(TfrmKorv& w, TPointF from, float side, bool selected = true) {
    auto s = std::make_unique<TKV_Path>(0, w.newShapeStyle.FCurrentColor, w.newShapeStyle.FCurrentThickness,
                                        w.newShapeStyle.FCurrentDash, w.project.PathList->getNextID());
    s->FData.moveTo(from);
    s->FData.lineTo(from + TPointF(side, 0));
    s->FData.lineTo(from + TPointF(side, side));
    s->FData.lineTo(from + TPointF(0, side));
    s->FData.closePath();
    s->getBoundary(true);
    s->SetSelected(selected);
    TKV_Path* p = s.get();
    w.project.PathList->add(std::move(s), w.editing.FActiveLayer);
    return p;
}

inline TKV_Path* addLine(TfrmKorv& w, TPointF a, TPointF b, bool selected = true) {
    auto s = std::make_unique<TKV_Path>(0, w.newShapeStyle.FCurrentColor, w.newShapeStyle.FCurrentThickness,
                                        w.newShapeStyle.FCurrentDash, w.project.PathList->getNextID());
    s->drawLinePath(a, b);
    s->SetSelected(selected);
    TKV_Path* p = s.get();
    w.project.PathList->add(std::move(s), w.editing.FActiveLayer);
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, p);
    return p;
}

} // namespace leatherwindow
