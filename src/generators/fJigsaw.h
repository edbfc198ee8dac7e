// The jigsaw dialog: grid size, piece length and the seed that makes the
// knobs reproducible, with the choices of straight outer edges and of one
// free path per row and column. The main window's command builds the puzzle.
#pragma once

#include "generators/uKV_Jigsaw.h"
#include "settings/uUnitLengthFormat.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class TKV_Options;
class TNumberBox;

class TfrmJigsaw : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJigsaw(QWidget* parent = nullptr);

    const TKV_Options* FOptions = nullptr;
    TUnitMode FCurrentUnitMode = umMM;
    // The clock "Randomize Seed" seeds its numbers from; tests set a fixed one.
    std::function<std::uint32_t()> FClockSeed;

    void setUnitMode(const TKV_Options& options);
    // The boxes as the command reads them (the piece length in millimetres).
    TJigsawSettings settings() const;
    void btnJIGSAW_RandomClick();

    QLabel* lblJIGSAW_Num_x;
    TNumberBox* nbJIGSAW_NumPiecesX;
    QLabel* lblJIGSAW_Num_y;
    TNumberBox* nbJIGSAW_NumPiecesY;
    QLabel* lblJIGSAW_Piece_Len;
    TNumberBox* nbJIGSAW_PieceLen1;
    QLabel* lblJIGSAW_Seed;
    TNumberBox* nbJIGSAW_RandomSeed;
    QPushButton* btnJIGSAW_Random;
    QCheckBox* chkJIGSAW_FlatEdge;
    QCheckBox* chkJIGSAW_FlattenPath;
    QPushButton* btnJIGSAW_OK;
    QPushButton* btnJIGSAW_Cancel;
};
