/*
 * Draws up to three triangle meshes with one shared shader program and turns Qt mouse events into
 * callbacks. The setters only store data and request a repaint; OpenGL work waits for paintGL,
 * where the context is current. A slot's Dirty flag links the two sides: setMesh raises it, and
 * drawSlot uploads the mesh the next time the slot is visible. The CPU copy of each mesh is kept,
 * so everything can be rebuilt after releaseGL or in a new context.
 */
#include "stl/fSTLPreviewView.h"

#include <QGuiApplication>
#include <QMatrix4x4>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QVector3D>
#include <QWheelEvent>

#include <optional>

namespace {

// Vertex position and face normal interleaved, in scene units.
constexpr int kFloatsPerVertex = 6;

// GLSL of the oldest desktop dialect and of GLES 2, so any context Qt gives will do.
const char* kVertexShader = R"(
attribute highp vec3 aPosition;
attribute highp vec3 aNormal;
uniform highp mat4 uViewProjection;
varying highp vec3 vPosition;
varying highp vec3 vNormal;
void main() {
    vPosition = aPosition;
    vNormal = aNormal;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Two directional lights, Phong highlights; faces are lit from whichever side
// the camera sees, since the meshes are drawn from both sides.
const char* kFragmentShader = R"(
#ifdef GL_ES
precision highp float;
#endif
varying highp vec3 vPosition;
varying highp vec3 vNormal;
uniform vec3 uEye;
uniform vec3 uLightDir[2];
uniform vec3 uLightColor[2];
uniform vec3 uDiffuse;
uniform vec3 uAmbient;
uniform vec4 uSpecular;
uniform vec3 uEmissive;
uniform float uShininess;
uniform float uOpacity;
void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = normalize(uEye - vPosition);
    if (dot(n, toEye) < 0.0) n = -n;
    vec3 colour = uEmissive + uAmbient;
    for (int i = 0; i < 2; ++i) {
        vec3 toLight = -normalize(uLightDir[i]);
        float diffuse = max(dot(n, toLight), 0.0);
        vec3 halfway = normalize(toLight + toEye);
        float highlight = diffuse > 0.0 ? pow(max(dot(n, halfway), 0.0), uShininess) : 0.0;
        colour += uLightColor[i] * (uDiffuse * diffuse + uSpecular.rgb * uSpecular.a * highlight);
    }
    gl_FragColor = vec4(min(colour, vec3(1.0)), uOpacity);
}
)";

// Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7; the top byte is ignored here. For
// example 0xFFFF8000 gives (1.0, 0.502, 0.0).
QVector3D rgb(TAlphaColor c) {
    return {float((c >> 16) & 0xFFu) / 255.0f, float((c >> 8) & 0xFFu) / 255.0f, float(c & 0xFFu) / 255.0f};
}

float alpha(TAlphaColor c) { return float((c >> 24) & 0xFFu) / 255.0f; }

QVector3D vec(const TPoint3D& p) { return {p.X, p.Y, p.Z}; }

} // namespace

TSTLPreviewView::TSTLPreviewView(QWidget* parent) : QOpenGLWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, so OnMouseMove reports
    // drags, not hovering.
    setMouseTracking(false);
    setFocusPolicy(Qt::WheelFocus);
    FSlots[msModel].Visible = true;
}

// The context handler is disconnected first because it captures this, and the base class may
// destroy the context after the members here are gone. A non-null FProgram means initializeGL has
// run and releaseGL has not yet followed it.
TSTLPreviewView::~TSTLPreviewView() {
    // The buffers belong to the widget's context; free them while it exists.
    if (context()) disconnect(context(), nullptr, this, nullptr);
    if (FProgram && context()) {
        makeCurrent();
        releaseGL();
        doneCurrent();
    }
}

// The first answer is kept for the life of the process, so the trial context is built at most
// once. It needs a running QGuiApplication.
bool TSTLPreviewView::openGLAvailable() {
    static std::optional<bool> available;
    if (available) return *available;
    // The headless platforms have no window surface for the widget to render into.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        available = false;
        return false;
    }
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    available = context.create() && surface.isValid() && context.makeCurrent(&surface);
    if (*available) context.doneCurrent();
    return *available;
}

// Makes no OpenGL call, so it may be called before the widget is first shown. Setting a mesh twice
// between repaints uploads only the second.
void TSTLPreviewView::setMesh(TMeshSlot slot, const TPreviewMeshData& mesh) {
    TSlot& s = FSlots[size_t(slot)];
    s.Data = mesh;
    s.Dirty = true;
    update();
}

void TSTLPreviewView::setMeshVisible(TMeshSlot slot, bool visible) {
    FSlots[size_t(slot)].Visible = visible;
    update();
}

void TSTLPreviewView::setLook(const TPreviewLook& look) {
    FLook = look;
    update();
}

void TSTLPreviewView::setCamera(const TPreviewCamera& camera) {
    FCamera = camera;
    update();
}

void TSTLPreviewView::initializeGL() {
    initializeOpenGLFunctions();
    FProgram = std::make_unique<QOpenGLShaderProgram>();
    // If compiling or linking fails, FGLReady stays false and paintGL shows just the background.
    FGLReady = FProgram->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) &&
               FProgram->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) &&
               FProgram->link();
    // Qt calls initializeGL again when the widget gets a new context, for instance after moving to
    // another top-level window; buffers filled earlier do not carry over.
    for (TSlot& s : FSlots) s.Dirty = true;
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        releaseGL();
        doneCurrent();
    });
}

// Needs the context to be current, since it destroys OpenGL objects. Marking the slots dirty makes
// a later paint fill them again from Data.
void TSTLPreviewView::releaseGL() {
    for (TSlot& s : FSlots) {
        if (s.Buffer.isCreated()) s.Buffer.destroy();
        s.Dirty = true;
    }
    FProgram.reset();
    FGLReady = false;
}

// Expands the indexed mesh into a flat vertex list, so glDrawArrays can draw it without an index
// buffer. One index picks both position and normal, so it must be in range for both arrays. Twelve
// triangles have 36 indices and become 216 floats, or 864 bytes.
void TSTLPreviewView::upload(TSlot& slot) {
    slot.Dirty = false;
    const TPreviewMeshData& d = slot.Data;
    std::vector<float> interleaved;
    interleaved.reserve(d.Indices.size() * kFloatsPerVertex);
    for (uint32_t i : d.Indices) {
        const TPoint3D& p = d.Vertices[i];
        const TPoint3D& n = d.Normals[i];
        interleaved.insert(interleaved.end(), {p.X, p.Y, p.Z, n.X, n.Y, n.Z});
    }
    slot.VertexCount = int(d.Indices.size());
    if (!slot.Buffer.isCreated()) slot.Buffer.create();
    slot.Buffer.bind();
    slot.Buffer.allocate(interleaved.data(), int(interleaved.size() * sizeof(float)));
    slot.Buffer.release();
}

// Expects the program to be bound already. Visibility is tested before Dirty, so a hidden mesh is
// not uploaded until it is shown.
void TSTLPreviewView::drawSlot(TSlot& slot, const TPreviewMaterial& material, float opacity) {
    if (!slot.Visible) return;
    if (slot.Dirty) upload(slot);
    if (slot.VertexCount == 0) return;
    FProgram->setUniformValue("uDiffuse", rgb(material.Diffuse));
    FProgram->setUniformValue("uAmbient", rgb(material.Ambient));
    const QVector3D spec = rgb(material.Specular);
    FProgram->setUniformValue("uSpecular", QVector4D(spec, alpha(material.Specular)));
    // An emissive colour with alpha 0 (the presets' "none") adds nothing.
    FProgram->setUniformValue("uEmissive", rgb(material.Emissive) * alpha(material.Emissive));
    // GLSL leaves pow(0, 0) undefined, so the exponent is kept at 1 or more.
    FProgram->setUniformValue("uShininess", std::max(1.0f, material.Shininess));
    FProgram->setUniformValue("uOpacity", opacity);

    slot.Buffer.bind();
    const int stride = kFloatsPerVertex * int(sizeof(float));
    FProgram->enableAttributeArray("aPosition");
    FProgram->enableAttributeArray("aNormal");
    // The attribute pointers refer to the buffer bound at this moment, so the bind must come
    // first. A vertex takes 24 bytes, with its normal starting at byte 12.
    FProgram->setAttributeBuffer("aPosition", GL_FLOAT, 0, 3, stride);
    FProgram->setAttributeBuffer("aNormal", GL_FLOAT, 3 * int(sizeof(float)), 3, stride);
    glDrawArrays(GL_TRIANGLES, 0, slot.VertexCount);
    FProgram->disableAttributeArray("aPosition");
    FProgram->disableAttributeArray("aNormal");
    slot.Buffer.release();
}

void TSTLPreviewView::paintGL() {
    const QVector3D bg = rgb(kPreviewBackground);
    glClearColor(bg.x(), bg.y(), bg.z(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!FGLReady || !FProgram) return;

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // drawn from both sides

    // Y points down and Z away from the viewer, so "up" on screen is -Y.
    QMatrix4x4 projection, view;
    const float aspect = height() > 0 ? float(width()) / float(height()) : 1.0f;
    // The clipping range grows with the camera distance to preserve depth precision: at 200 it
    // runs from 0.2 to 900, at 5 from the floor of 0.01 to 120.
    const float far = std::max(100.0f, FCamera.FCameraDistance * 4.0f + 100.0f);
    projection.perspective(FCamera.FFieldOfView, aspect, std::max(0.01f, FCamera.FCameraDistance / 1000.0f), far);
    view.lookAt(vec(FCamera.eye()), vec(FCamera.target()), QVector3D(0.0f, -1.0f, 0.0f));

    FProgram->bind();
    FProgram->setUniformValue("uViewProjection", projection * view);
    FProgram->setUniformValue("uEye", vec(FCamera.eye()));
    const QVector3D dirs[2] = {vec(PreviewLightDirection(35.0f, -25.0f, 0.0f)),
                               vec(PreviewLightDirection(-20.0f, 150.0f, 0.0f))};
    const QVector3D colours[2] = {rgb(kPreviewKeyLightColor), rgb(kPreviewFillLightColor)};
    FProgram->setUniformValueArray("uLightDir", dirs, 2);
    FProgram->setUniformValueArray("uLightColor", colours, 2);

    // Opaque meshes first, so a see-through model shows what lies behind it.
    drawSlot(FSlots[msRecess], FLook.Recess, 1.0f);
    drawSlot(FSlots[msText], FLook.Text, 1.0f);
    const bool blend = FLook.MainOpacity < 1.0f;
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Depth testing stays on, so opaque meshes in front still cover the model, but its own
        // faces no longer hide one another by drawing order.
        glDepthMask(GL_FALSE);
    }
    drawSlot(FSlots[msModel], FLook.Main, FLook.MainOpacity);
    if (blend) {
        // glClear obeys the depth mask, so leaving it off would keep the next frame from clearing
        // its depth buffer.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    FProgram->release();
}

void TSTLPreviewView::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown)
        OnMouseDown({float(event->position().x()), float(event->position().y())},
                    event->button() == Qt::RightButton);
    event->accept();
}

void TSTLPreviewView::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove({float(event->position().x()), float(event->position().y())});
    event->accept();
}

// Runs for the release of any button and does not say which one.
void TSTLPreviewView::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp) OnMouseUp();
    event->accept();
}

void TSTLPreviewView::wheelEvent(QWheelEvent* event) {
    if (OnMouseWheel) OnMouseWheel(event->angleDelta().y());
    event->accept();
}
