// The main window's settings: the options with the interface language and
// units, the palette and the style new shapes take, and the data folders.
// The window holds each as a part; the options file and the palette are
// what persists, the rest is kept for the running window.
#pragma once

#include "geometry/uShapeConversions.h"
#include "settings/UKV_Pallet.h"
#include "settings/uOptions.h"
#include "settings/uUserFileProblems.h"
#include "platform/TAlphaColor.h"
#include "platform/TStrokeDash.h"
#include "texts/uMultiLang.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QObject;
class TNumberBox;
class TQtStandardTexts;

// The options, the text table and the interface language.
struct TInterfaceSettings {
    std::unique_ptr<TKV_Options> FOptions;
    std::unique_ptr<TMultiLang> FMultiLang;
    QString FLangID;
    // What this copy read of the options file.
    TOptionsFileState FOptionsFile;

    // A text of the table in the interface language, as is and with its arguments filled in.
    QString text(const QString& aKey) const { return FMultiLang->getTranslation(FLangID, aKey); }
    QString format(const QString& aKey, const std::vector<TTextArg>& aArgs) const {
        return FMultiLang->formatTranslation(FLangID, aKey, aArgs);
    }
};

// What the running window keeps for the settings: the length boxes the unit
// switch rewrites, the texts they had, and messages waiting for the window.
struct TInterfaceRunState {
    QList<TNumberBox*> FNBList;
    // Texts that controls had before their "mm" became "in".
    QHash<QObject*, QString> FMmInchDict;
    // Problems with per-user files met while the window was being built.
    std::vector<TUserFileReport> FPendingUserFileProblems;
    // Qt's standard button words in the interface language (owned by the window).
    TQtStandardTexts* FQtTexts = nullptr;
};

// The palette and the style of new shapes.
struct TNewShapeStyle {
    TPalletList FPalletList;
    TDrawPallet* FSelectedPalette = nullptr;
    TAlphaColor FCurrentColor = 0xFFFFFFFFu;
    float FCurrentThickness = 2.0f;
    TStrokeDash FCurrentDash = TStrokeDash::Solid;

    TDrawPallet* selectedPalette() const { return ::getSelectedPalette(FPalletList); }
    int currentPaletteIndex() const { return paletteIndexOf(FPalletList, selectedPalette()); }
    TDrawPallet* paletteOf(const TKV_Path& aShape) const { return ::getPaletteOfShape(FPalletList, aShape); }
    // The style new shapes take: the chosen palette entry with the current colour, width and dash.
    TShapeStyle currentStyle() const { return {currentPaletteIndex(), FCurrentColor, FCurrentThickness, FCurrentDash}; }
};

// The data folders (createDataFolders).
struct TDataFolders {
    QString FAppDataPath;
    QString FRepositoryPath;
    QString FCatalogPath;
};
