#include "mainwindow/fKV_CAD_Main.h"

TfrmKorv::TfrmKorv(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmKorv"));
    setWindowTitle(productCaption());
    resize(1280, 800);
}

TfrmKorv::~TfrmKorv() = default;

QString TfrmKorv::productCaption() { return QStringLiteral("Korvel ver3.7.9"); }
