// The main window: owns the document and everything around it. Its methods are
// spread over the folders of the subsystems they serve and stay thin: they read
// the window's state, call the pure code of korvel_core and apply the result.
#pragma once

#include <QMainWindow>

class TfrmKorv : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmKorv(QWidget* parent = nullptr);
    ~TfrmKorv() override;

    static QString productCaption();
};
