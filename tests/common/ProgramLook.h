// The program's look (style, palette, font) for the life of the object, as
// main() sets it, for the screenshot tests; the test application's own look
// comes back afterwards.
#pragma once

#include "mainwindow/fKV_CAD_Main.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

class ProgramLook {
public:
    ProgramLook()
        : FPalette(QApplication::palette()), FFont(QApplication::font()), FStyle(QApplication::style()->name()) {
        applyKorvelLook(*qApp);
    }
    ~ProgramLook() {
        QApplication::setStyle(QStyleFactory::create(FStyle));
        QApplication::setPalette(FPalette);
        QApplication::setFont(FFont);
    }
    ProgramLook(const ProgramLook&) = delete;
    ProgramLook& operator=(const ProgramLook&) = delete;

private:
    QPalette FPalette;
    QFont FFont;
    QString FStyle;
};
