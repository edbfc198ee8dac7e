// The 3-D view of the STL export dialog: an OpenGL widget that draws the
// three preview meshes (the model, its inner horizontal faces, the text
// solids) lit by a key and a fill light, from the orbiting camera of
// uSTLPreviewMesh. It holds no model logic: the dialog hands it buffers,
// materials and the camera, and gets the mouse back through callbacks.
// Where no OpenGL context can be made (the offscreen platform of the tests,
// a machine without drivers) the dialog shows a message in its place.
#pragma once

#include "platform/TPointF.h"
#include "stl/uSTLPreviewMesh.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>

#include <array>
#include <functional>
#include <memory>

class TSTLPreviewView : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    enum TMeshSlot { msModel = 0, msRecess = 1, msText = 2 };

    explicit TSTLPreviewView(QWidget* parent = nullptr);
    ~TSTLPreviewView() override;

    // Whether this platform can give the view an OpenGL context; asked once.
    static bool openGLAvailable();

    void setMesh(TMeshSlot slot, const TPreviewMeshData& mesh);
    void setMeshVisible(TMeshSlot slot, bool visible);
    bool meshVisible(TMeshSlot slot) const { return FSlots[size_t(slot)].Visible; }
    void setLook(const TPreviewLook& look);
    void setCamera(const TPreviewCamera& camera);

    // The view's mouse, in widget pixels; the wheel in eighths of a degree
    // (120 per notch).
    std::function<void(TPointF position, bool rightButton)> OnMouseDown;
    std::function<void(TPointF position)> OnMouseMove;
    std::function<void()> OnMouseUp;
    std::function<void(double delta)> OnMouseWheel;

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct TSlot {
        TPreviewMeshData Data;
        QOpenGLBuffer Buffer{QOpenGLBuffer::VertexBuffer};
        bool Dirty = true;
        bool Visible = false;
        int VertexCount = 0;
    };

    void upload(TSlot& slot);
    void drawSlot(TSlot& slot, const TPreviewMaterial& material, float opacity);
    void releaseGL();

    std::array<TSlot, 3> FSlots;
    TPreviewLook FLook;
    TPreviewCamera FCamera;
    std::unique_ptr<QOpenGLShaderProgram> FProgram;
    bool FGLReady = false;
};
