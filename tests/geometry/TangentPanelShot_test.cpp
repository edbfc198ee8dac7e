// Pictures of the tangent panel and of the scenes on the canvas, for a look
// by eye: written only when KORVEL_TANGENT_GRAB names a folder.
#include "mainwindow/fKV_CAD_Main.h"
#include "common/TestSupport.h"
#include "widgets/fPaintBox.h"
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QRadioButton>
#include <QImage>
#include <QPainter>
TEST(TangentPanelShot, GrabForViewing) {
    const QString folder = qEnvironmentVariable("KORVEL_TANGENT_GRAB");
    // GTEST_SKIP leaves the test here, so an ordinary run creates neither the window nor a file.
    if (folder.isEmpty()) GTEST_SKIP() << "KORVEL_TANGENT_GRAB not set";
    // Declared before the window, so that it is destroyed after it.
    TemporaryHome home;
    TfrmKorv w;
    w.resize(1300, 850);
    w.show();
    auto add = [&](TPointF c, float d) {
        auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, w.project.PathList->getNextID());
        s->drawEllipsePath(c, d, d);
        s->SetSelected(true);
        w.project.PathList->add(std::move(s), 0);
    };
    add({30, 40}, 30);
    add({90, 40}, 30);
    w.ui.chkTangentCircleMode->setChecked(true);
    // Lets events queued by the switch run before the first picture is taken.
    QCoreApplication::processEvents();
    const TPointF at = w.canvas.view().realToScreen({60, 20});
    // The same mouse move follows each change of a setting, as the preview is worked out from the
    // mouse position; (60, 20) lies midway between the circles in x.
    w.pboxMouseMove(Qt::NoModifier, at.X, at.Y);
    w.ui.LayoutTangent->grab().save(folder + "/tangent_panel.png");
    w.ui.pbox->grab().save(folder + "/tangent_canvas.png");
    w.ui.rbTG_CommonTangent->setChecked(true);
    w.pboxMouseMove(Qt::NoModifier, at.X, at.Y);
    w.ui.pbox->grab().save(folder + "/tangent_canvas_line.png");
    w.ui.rbTG_TangentCircle->setChecked(true);
    w.ui.chkTG_ArcMode->setChecked(true);
    w.ui.chkTG_SymmetryMode->setChecked(true);
    w.pboxMouseMove(Qt::NoModifier, at.X, at.Y);
    w.ui.pbox->grab().save(folder + "/tangent_canvas_arc.png");
    // The release ends the preview and makes the arc, so it has to come after the pictures of the
    // preview.
    w.tangentToolMouseUp(Qt::NoModifier, at.X, at.Y);
    w.ui.pbox->grab().save(folder + "/tangent_canvas_arc_made.png");
}
