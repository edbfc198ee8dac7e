// The pricking-iron toolbox dialog (see the header).
#include "stitching/fChangePrickingIron.h"

#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"
#include "settings/uOptions.h"
#include "model/UKorvel.h"
#include "model/UPrickingIrons.h"
#include "platform/NumberText.h"
#include "texts/uMultiLang.h"

#include <QCheckBox>
#include <QComboBox>
#include <string_view>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The item holds a plain, non-owning pointer in its user data, so a group must outlive the list
// item that shows it. A null item gives a null group.
TPrickingIronGroup* groupOf(const QListWidgetItem* item) {
    return item ? static_cast<TPrickingIronGroup*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// The hole of an iron as the previews draw it: scaled about the origin, moved, stroked white.
void drawPreviewHole(QPainter& p, const std::shared_ptr<TPrickingIron>& iron, bool inverted, TPointF centre,
                     float rotation, float crossSize, float scale, TPointF shift) {
    // The path's own colour and width are not used for drawing: only its outline is taken, and the
    // painter's current pen strokes it, so callers set pen and brush first.
    TKV_Path hole(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, -1);
    hole.createStichPath(centre, inverted, iron, rotation, crossSize);
    TPathData path = hole.FData;
    // Scaling comes before moving, so centre is in the iron's units while shift is in pixels. With
    // centre x = 4, scale 10 and shift 23 the hole lands at 4 * 10 + 23 = 63. Since the path is
    // scaled and not the painter, the pen keeps its width.
    path.scale(double(scale), double(scale));
    path.translate(shift.X, shift.Y);
    p.drawPath(path.toQPainterPath());
}

} // namespace

// Turns the blades field into a list of counts, or into the text key of an error. Parsing stops at
// the first bad piece, and that piece decides which key is returned; Counts is filled only once
// the whole text has passed.
TBladeCountsParse parseBladeCounts(const QString& aText) {
    TBladeCountsParse result;
    QString unified = aText;
    unified.replace(QLatin1Char(','), QLatin1Char(' '));
    // Empty pieces are kept so that they fail below: an empty field, a leading or trailing space,
    // and "2, 4" (which becomes "2", "", "4") all give a format error, while "2,4" and "2 4" pass.
    const QStringList pieces = unified.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    std::vector<int> numbers;
    for (const QString& piece : pieces) {
        const std::optional<int64_t> n = numtext::parseInt(piece.toStdString());
        // The trimmed comparison refuses pieces that still carry other white space, such as a tab,
        // whatever the number parser accepts.
        if (piece.isEmpty() || !n || piece.trimmed() != piece) {
            result.ErrorKey = QStringLiteral("bladeformaterror");
            return result;
        }
        if (*n <= 0) {
            result.ErrorKey = QStringLiteral("bladeformaterror2");
            return result;
        }
        // Testing the 64-bit value here, before the cast to int below, keeps a huge number from
        // being cut down to a plausible count.
        if (*n > kMaxBladeCount) {
            // More blades than any iron has: not a count.
            result.ErrorKey = QStringLiteral("bladeformaterror");
            return result;
        }
        numbers.push_back(int(*n));
    }
    // A single blade is part of every valid list and comes first. The others follow in the order
    // typed, without repeats: "4 2 4 1" gives 1, 4, 2.
    result.Counts.push_back(1);
    for (int n : numbers)
        if (std::find(result.Counts.begin(), result.Counts.end(), n) == result.Counts.end()) result.Counts.push_back(n);
    return result;
}

// Builds the widgets at fixed positions and connects the field signals last, so setting ranges,
// items and default values does not run handlers that use widgets not yet created. No group is
// chosen yet, so the properties panel, Delete and Apply start disabled.
TfrmChangeStitchingHoleType::TfrmChangeStitchingHoleType(QWidget* aParent) : QDialog(aParent) {
    setObjectName(QStringLiteral("frmChangeStitchingHoleType"));
    setWindowTitle(QStringLiteral("Change Stitching Hole Type"));
    resize(652, 576);
    setMinimumSize(652, 576);

    // The dialog's messages and questions go through these three callables, so replacing one
    // redirects it for all the methods that use it.
    ShowMessage = [this](const QString& t) { QMessageBox::information(this, windowTitle(), t); };
    ShowError = [this](const QString& t) { QMessageBox::critical(this, windowTitle(), t); };
    AskQuestion = [this](const QString& t, QMessageBox::StandardButtons buttons) {
        return QMessageBox::question(this, windowTitle(), t, buttons);
    };

    lblPTB_Title = named(new QLabel(QStringLiteral("Pricking Iron Toolbox"), this), "lblPTB_Title");
    QFont titleFont = lblPTB_Title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    lblPTB_Title->setFont(titleFont);
    lblPTB_Title->setGeometry(16, 10, 620, 30);

    // The list of groups with its buttons.
    btnCreateNewGroup = named(new QPushButton(QStringLiteral("Add New"), this), "btnCreateNewGroup");
    btnCreateNewGroup->setGeometry(16, 48, 200, 28);
    lbPrickingIronGroups = named(new QListWidget(this), "lbPrickingIronGroups");
    lbPrickingIronGroups->setGeometry(16, 82, 200, 394);
    btnDeletePrickingIronGroup =
        named(new QPushButton(QStringLiteral("Delete"), this), "btnDeletePrickingIronGroup");
    btnDeletePrickingIronGroup->setGeometry(16, 482, 104, 28);
    btnDeletePrickingIronGroup->setEnabled(false);
    btnUp = named(new QPushButton(QString::fromUtf8("\u25B3"), this), "btnUp");
    btnUp->setGeometry(126, 482, 42, 28);
    btnDown = named(new QPushButton(QString::fromUtf8("\u25BD"), this), "btnDown");
    btnDown->setGeometry(174, 482, 42, 28);

    // The properties of the chosen iron.
    pnlProperties = named(new QWidget(this), "pnlProperties");
    pnlProperties->setGeometry(232, 48, 404, 462);
    pnlProperties->setEnabled(false);
    int y = 0;
    // Places one label, field and optional unit, then moves y down by 36 for the next call, so the
    // order of calls is the order on screen. The fields are created without a parent and get their
    // owner here. After the seven rows y is 252, which puts pbMag at 256 to 392, above
    // pbHorizontal at 412.
    const auto row = [&](const char* labelName, const char* labelText, QWidget* field, int fieldWidth,
                         const char* unit) {
        auto* l = named(new QLabel(QString::fromUtf8(labelText), pnlProperties), labelName);
        l->setGeometry(0, y + 3, 76, 22);
        field->setParent(pnlProperties);
        field->setGeometry(80, y, fieldWidth, 28);
        if (unit) {
            auto* u = new QLabel(QString::fromUtf8(unit), pnlProperties);
            u->setObjectName(QStringLiteral("lblUnit_") + QString::fromLatin1(labelName));
            if (std::string_view(unit) == "degree") u->setProperty(kTextKeyProperty, QStringLiteral("unitDegree"));
            u->setGeometry(80 + fieldWidth + 4, y + 3, 50, 22);
        }
        y += 36;
    };
    cmbStitchingHoleType = named(new QComboBox, "cmbStitchingHoleType");
    // The order of these items is a contract: the index is passed to bladeTypeToStr when the
    // fields are read and comes from bladeTypeFromStr when they are filled. Reordering them means
    // changing both conversions.
    cmbStitchingHoleType->addItems({QString::fromUtf8("菱目 (Diamond Shape)"),
                                    QString::fromUtf8("ヨーロッパ目 (French Style)"), QString::fromUtf8("平目 (Flat)"),
                                    QString::fromUtf8("丸目 (Round)")});
    row("lblPTB_Kind", "Kind:", cmbStitchingHoleType, 190, nullptr);
    const auto lengthBox = [](const char* name, double min, double max, float step, int decimals) {
        auto* b = named(new TNumberBox, name);
        b->setDecimals(decimals);
        b->setRange(min, max);
        b->setHorzIncrement(step);
        b->setVertIncrement(step);
        return b;
    };
    nbWidth1 = lengthBox("nbWidth1", 0.0, 10.0, 0.1f, 2);
    row("lblPTB_Width", "Width:", nbWidth1, 90, "mm");
    nbHeight1 = lengthBox("nbHeight1", 0.1, 10.0, 0.1f, 2);
    row("lblPTB_Height", "Height:", nbHeight1, 90, "mm");
    nbAngle = lengthBox("nbAngle", -45.0, 45.0, 0.1f, 1);
    row("lblPTB_Rotation", "Rotation:", nbAngle, 90, "degree");
    // The minimum keeps a typed pitch above zero, but an iron can still bring its stored pitch
    // past the box through lengthFieldMm, so the row previews test for zero themselves.
    nbPitch1 = lengthBox("nbPitch1", 0.1, 100.0, 0.05f, 2);
    row("lblPTB_Pitch", "Pitch:", nbPitch1, 90, "mm");
    edPrickingIronName = named(new QLineEdit, "edPrickingIronName");
    row("lblPTB_Name", "Name:", edPrickingIronName, 190, nullptr);
    edNumOfBlades = named(new QLineEdit, "edNumOfBlades");
    // Without an input method the field takes plain keystrokes, not composed full-width digits or
    // spaces; parseBladeCounts separates only at the ASCII space and comma.
    edNumOfBlades->setAttribute(Qt::WA_InputMethodEnabled, false);
    row("lblPTB_NumBlades", "Blades:", edNumOfBlades, 190, nullptr);

    pbMag = named(new TPaintBox(pnlProperties), "pbMag");
    pbMag->setGeometry(80, y + 4, 136, 136);
    chkShow5mm = named(new QCheckBox(QStringLiteral("Show Axis"), pnlProperties), "chkShow5mm");
    chkShow5mm->setGeometry(224, y + 4, 136, 22);
    pbVertical = named(new TPaintBox(pnlProperties), "pbVertical");
    pbVertical->setGeometry(364, 0, 40, 400);
    pbHorizontal = named(new TPaintBox(pnlProperties), "pbHorizontal");
    pbHorizontal->setGeometry(0, 412, 404, 46);

    // The bottom bar.
    chkPTB_Invert = named(new QCheckBox(QStringLiteral("Reverse Blade"), this), "chkPTB_Invert");
    chkPTB_Invert->setGeometry(16, 534, 200, 24);
    btnPTB_ApplyChange = named(new QPushButton(QStringLiteral("Apply Changes Made"), this), "btnPTB_ApplyChange");
    btnPTB_ApplyChange->setGeometry(282, 530, 170, 30);
    btnPTB_ApplyChange->setEnabled(false);
    Button1 = named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button1->setGeometry(462, 530, 80, 30);
    Button1->setDefault(true);
    Button2 = named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
    Button1->setProperty(kTextKeyProperty, QStringLiteral("commonOK"));
    Button2->setProperty(kTextKeyProperty, QStringLiteral("btnCancel"));
    Button2->setGeometry(552, 530, 84, 30);

    // Repaints ten times a second, so the previews also pick up a change in the fields that
    // arrives without a signal. The first tick needs the event loop, so starting it before the
    // paint handlers are set does no harm.
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { repaintPreviews(); });
    Timer1->start();

    pbMag->OnPaint = [this](TPaintBox*, QPainter& p) { pbMagPaint(p); };
    pbMag->OnMouseUp = [this](TPaintBox*, QMouseEvent*) { pbMag->update(); };
    pbHorizontal->OnPaint = [this](TPaintBox*, QPainter& p) { pbHorizontalPaint(p); };
    pbVertical->OnPaint = [this](TPaintBox*, QPainter& p) { pbVerticalPaint(p); };

    connect(lbPrickingIronGroups, &QListWidget::currentRowChanged, this, [this] { lbPrickingIronGroupsChange(); });
    connect(btnCreateNewGroup, &QPushButton::clicked, this, [this] { btnCreateNewGroupClick(); });
    connect(btnDeletePrickingIronGroup, &QPushButton::clicked, this, [this] { btnDeletePrickingIronGroupClick(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { btnUpClick(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { btnUpClick(+1); });
    connect(btnPTB_ApplyChange, &QPushButton::clicked, this, [this] { btnPTB_ApplyChangeClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmbStitchingHoleType, &QComboBox::currentIndexChanged, this,
            [this] { nbWidth1Change(cmbStitchingHoleType); });
    // One handler serves all the fields; each lambda captures its own widget by value, and the
    // handler uses it to tell view switches from properties of the iron.
    for (TNumberBox* box : {nbWidth1, nbHeight1, nbAngle, nbPitch1})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] { nbWidth1Change(box); });
    for (QLineEdit* edit : {edPrickingIronName, edNumOfBlades})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { nbWidth1Change(edit); });
    for (QCheckBox* box : {chkShow5mm, chkPTB_Invert})
        connect(box, &QCheckBox::toggled, this, [this, box] { nbWidth1Change(box); });
}

// The child widgets are deleted by the base class, after this class's members have been destroyed.
// Cutting the connections in the body, while everything still exists, stops a late signal from
// calling a handler on dead fields. A new widget with a connected handler belongs in this list.
TfrmChangeStitchingHoleType::~TfrmChangeStitchingHoleType() {
    // The boxes signal while they go; nothing may reach the fields then.
    for (QObject* o : std::initializer_list<QObject*>{cmbStitchingHoleType, nbWidth1, nbHeight1, nbAngle, nbPitch1,
                                                      edPrickingIronName, edNumOfBlades, chkShow5mm, chkPTB_Invert,
                                                      lbPrickingIronGroups, Timer1})
        if (o) o->disconnect(this);
}

// Looks up a text in the current language and falls back to the English one when no table is set
// or the translation is empty. The key is read as Latin-1, the English text as UTF-8.
QString TfrmChangeStitchingHoleType::text(const char* aKey, const char* aEnglish) const {
    const QString t = FMultiLang ? FMultiLang->getTranslation(FLangID, QString::fromLatin1(aKey)) : QString();
    return t.isEmpty() ? QString::fromUtf8(aEnglish) : t;
}

// Keeps only the pointer, so the table must live as long as the dialog may show a text. Nothing is
// relabelled here; text() reads the table at each call.
void TfrmChangeStitchingHoleType::setMultiLang(const TMultiLang* aMultiLang, const QString& aLangID) {
    FMultiLang = aMultiLang;
    FLangID = aLangID;
}

// Takes over the unit settings for the three length boxes; the angle has no length unit and is
// left out. The boxes are converted only when the mode differs from the one they show, so calling
// this again with the same options does not convert twice.
void TfrmChangeStitchingHoleType::setUnitMode(const TKV_Options& aOptions) {
    FLengthFormat = aOptions.FLengthFormatSettings;
    FLengthFormat.UnitMode = aOptions.FUnitMode;
    const QList<TNumberBox*> boxes{nbWidth1, nbHeight1, nbPitch1};
    installExpressionEdit(boxes);
    for (TNumberBox* box : boxes)
        box->OnMouseEnter = [this](TNumberBox* b) { setDualUnitText(b, FLengthFormat); };
    if (aOptions.FUnitMode != FCurrentUnitMode) {
        // The conversion changes the numbers but not the iron, so FFilling keeps nbWidth1Change
        // from enabling Apply. The old flag is put back, not simply cleared, so this also works
        // inside another fill.
        const bool filling = std::exchange(FFilling, true);
        switchNumberBoxUnits(boxes, FLengthFormat);
        FFilling = filling;
        FCurrentUnitMode = aOptions.FUnitMode;
    }
}

// Rebuilds the list in the order of the groups, so that a row number is also an index into the
// vector, as btnUpClick requires. Signals are blocked, so the selected group and the fields stay
// as they were until a row is chosen.
void TfrmChangeStitchingHoleType::fillList() {
    const QSignalBlocker block(lbPrickingIronGroups);
    lbPrickingIronGroups->clear();
    if (!FPrickingIronGroups) return;
    for (const auto& g : *FPrickingIronGroups) {
        auto* item = new QListWidgetItem(g->FPrickingIron->FName, lbPrickingIronGroups);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(g.get())));
    }
}

// A list can have a current item that is not selected; that counts as no choice and gives null.
TPrickingIronGroup* TfrmChangeStitchingHoleType::getSelectedGroup() const {
    const QListWidgetItem* item = lbPrickingIronGroups->currentItem();
    return item && item->isSelected() ? groupOf(item) : nullptr;
}

// ---- Fields ------------------------------------------------------------------------------------

void TfrmChangeStitchingHoleType::setLengthField(TNumberBox* aBox, float aMm) {
    setLengthValue(aBox, FLengthFormat, double(aMm));
}

// Returns the iron's own value while the box is untouched, so display rounding never creeps into
// the iron. A width of 1.234 shows as 1.23; unedited it reads back as 1.234, and typing 1.25 gives
// 1.25. A focused box is always read, as its text may be in the middle of an edit. Meant for the
// three length boxes only: any box other than width and height is compared with the pitch.
float TfrmChangeStitchingHoleType::lengthFieldMm(const TNumberBox* aBox, float aIronValue) const {
    const double filled = aBox == nbWidth1 ? FFilled.Width : aBox == nbHeight1 ? FFilled.Height : FFilled.Pitch;
    if (!aBox->hasFocus() && aBox->value() == filled) return aIronValue;
    return float(readLengthMm(aBox, FCurrentUnitMode == umIN));
}

// Overwrites only the properties shown in the form, so callers pass a copy of an existing iron to
// keep the rest. The blade counts belong to the group and are handled by btnPTB_ApplyChangeClick.
void TfrmChangeStitchingHoleType::readPrickingIronFields(TPrickingIron& aIron) const {
    const TPrickingIron* own = FSelectedPrickingIron.get();
    aIron.FName = edPrickingIronName->text();
    aIron.FBladeType = bladeTypeToStr(cmbStitchingHoleType->currentIndex());
    aIron.FWidth = lengthFieldMm(nbWidth1, own ? own->FWidth : 0.0f);
    aIron.FHeight = lengthFieldMm(nbHeight1, own ? own->FHeight : 0.0f);
    aIron.FPitch = lengthFieldMm(nbPitch1, own ? own->FPitch : 0.0f);
    aIron.FAngle = float(nbAngle->value());
}

// Loads the chosen group into the fields. With no choice it only disables the panel and Delete;
// the remembered group and iron stay set, which is why deleting a group clears them itself.
void TfrmChangeStitchingHoleType::lbPrickingIronGroupsChange() {
    TPrickingIronGroup* group = getSelectedGroup();
    if (!group) {
        btnDeletePrickingIronGroup->setEnabled(false);
        pnlProperties->setEnabled(false);
        return;
    }
    FSelectedPrickingIronGroup = group;
    FSelectedPrickingIron = group->FPrickingIron;
    btnDeletePrickingIronGroup->setEnabled(!group->FIsSystemGroup);
    const TPrickingIron& iron = *FSelectedPrickingIron;
    {
        const bool filling = std::exchange(FFilling, true);
        edPrickingIronName->setText(iron.FName);
        setLengthField(nbWidth1, iron.FWidth);
        setLengthField(nbHeight1, iron.FHeight);
        setLengthField(nbPitch1, iron.FPitch);
        // Read back from the boxes after setting them, because a box rounds to its decimals;
        // lengthFieldMm needs the rounded numbers to recognise an untouched field.
        FFilled = {nbWidth1->value(), nbHeight1->value(), nbPitch1->value()};
        nbAngle->setValue(double(iron.FAngle));
        // A letter of no kind shows no kind.
        cmbStitchingHoleType->setCurrentIndex(bladeTypeFromStr(iron.FBladeType));
        QStringList counts;
        for (int n : group->FAvailableBlades) counts << QString::number(n);
        FNumBladesString = counts.join(QLatin1Char(' '));
        edNumOfBlades->setText(FNumBladesString);
        FFilling = filling;
    }
    pnlProperties->setEnabled(true);
    repaintPreviews();
    // The fields now match the iron, so there is nothing to apply. This button's enabled state
    // doubles as the dialog's "unsaved edits" flag, which Button1Click tests.
    btnPTB_ApplyChange->setEnabled(false);
}

// Repaints for every change, even during a fill, but marks the iron as edited only for a user's
// change to one of its properties. The reverse and axis boxes affect just the previews.
void TfrmChangeStitchingHoleType::nbWidth1Change(QObject* aSender) {
    repaintPreviews();
    if (FFilling) return;
    if (aSender == chkPTB_Invert || aSender == chkShow5mm) return;
    if (FSelectedPrickingIronGroup) btnPTB_ApplyChange->setEnabled(true);
}

// Writes the fields into the chosen group. Returns false, with group and iron unchanged, when no
// group is chosen or the blade counts do not parse; the counts are checked before the first write
// for that reason.
bool TfrmChangeStitchingHoleType::btnPTB_ApplyChangeClick() {
    TPrickingIronGroup* group = FSelectedPrickingIronGroup;
    if (!group) return false;
    const TBladeCountsParse counts = parseBladeCounts(edNumOfBlades->text());
    if (!counts.ErrorKey.isEmpty()) {
        ShowMessage(text(counts.ErrorKey.toLatin1().constData(),
                         counts.ErrorKey == QLatin1String("bladeformaterror2")
                             ? "Please put 1 or larger number(s) in the numbers of blades field separated by space."
                             : "Error in number of blades. Please put numbers separated by space."));
        return false;
    }
    group->FAvailableBlades = counts.Counts;
    // Starting from a copy keeps the properties the form does not show.
    TPrickingIron edited = *group->FPrickingIron;
    readPrickingIronFields(edited);
    // In place: every hole that refers to the iron follows at the next rebuild.
    *group->FPrickingIron = edited;
    btnPTB_ApplyChange->setEnabled(false);
    if (QListWidgetItem* item = lbPrickingIronGroups->currentItem()) item->setText(edited.FName);
    {
        const bool filling = std::exchange(FFilling, true);
        // The boxes now agree with the stored iron, so their present values become the new mark
        // for "untouched" in lengthFieldMm.
        FFilled = {nbWidth1->value(), nbHeight1->value(), nbPitch1->value()};
        FFilling = filling;
    }
    FIsUpdated = true;
    return true;
}

void TfrmChangeStitchingHoleType::btnCreateNewGroupClick() {
    if (!FPrickingIronGroups) return;
    auto group = std::make_unique<TPrickingIronGroup>(false);
    // The raw pointer is taken before the move, which leaves the unique_ptr empty.
    TPrickingIronGroup* raw = group.get();
    FPrickingIronGroups->push_back(std::move(group));
    auto* item = new QListWidgetItem(raw->FPrickingIron->FName, lbPrickingIronGroups);
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(raw)));
    FIsUpdated = true;
    // Making the item current runs lbPrickingIronGroupsChange, which reads the group from the
    // item, so the user data must be set by now.
    lbPrickingIronGroups->setCurrentItem(item);
    item->setSelected(true);
}

void TfrmChangeStitchingHoleType::btnDeletePrickingIronGroupClick() {
    TPrickingIronGroup* group = getSelectedGroup();
    if (!group || !FPrickingIronGroups) return;
    // The button is disabled for system groups already; this holds the rule for any other way into
    // the method.
    if (group->FIsSystemGroup) {
        ShowError(text("CannotDeleteSystePrickingIrons",
                       "This pricking iron group is defined by system. Cannot be deleted."));
        return;
    }
    const QString name = group->FPrickingIron->FName;
    // One text with the name in its place keeps every language's word order.
    const QString question = FMultiLang
                                 ? FMultiLang->formatTranslation(FLangID, QStringLiteral("OK2DeletePrickingIron"), {name})
                                 : QStringLiteral("Are you sure you want to delete %1?").arg(name);
    if (AskQuestion(question, QMessageBox::Yes | QMessageBox::Cancel) == QMessageBox::Cancel) return;
    auto it = std::find_if(FPrickingIronGroups->begin(), FPrickingIronGroups->end(),
                           [group](const auto& g) { return g.get() == group; });
    if (it == FPrickingIronGroups->end()) return;
    // The group is moved aside rather than destroyed, so the list item and other plain pointers to
    // it stay valid while the list is updated below.
    FDeletedGroups.push_back(std::move(*it));
    FPrickingIronGroups->erase(it);
    // Cleared before the item is taken out: removing the current row can signal a new one, whose
    // handler sets these fields, and clearing them afterwards would wipe that choice.
    if (FSelectedPrickingIronGroup == group) {
        FSelectedPrickingIronGroup = nullptr;
        FSelectedPrickingIron.reset();
    }
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete lbPrickingIronGroups->takeItem(lbPrickingIronGroups->currentRow());
    FIsUpdated = true;
    // Called directly as well, so that the buttons and fields match the final list, including an
    // empty one.
    lbPrickingIronGroupsChange();
}

// Moves the current group one row up (-1) or down (+1). With three rows, moving row 2 down gives 3
// and is refused, as is moving row 0 up. Only steps of one are valid: the vector swaps two entries
// while the list takes out and reinserts, and the two agree only for neighbours.
void TfrmChangeStitchingHoleType::btnUpClick(int aDirection) {
    if (!FPrickingIronGroups) return;
    const int from = lbPrickingIronGroups->currentRow();
    const int to = from + aDirection;
    if (from < 0 || to < 0 || to >= lbPrickingIronGroups->count() || to >= int(FPrickingIronGroups->size())) return;
    FIsUpdated = true;
    {
        // Taking the item out would make a neighbour current and load it over the fields; with
        // signals blocked, edits not yet applied survive the move.
        const QSignalBlocker block(lbPrickingIronGroups);
        QListWidgetItem* item = lbPrickingIronGroups->takeItem(from);
        lbPrickingIronGroups->insertItem(to, item);
        std::swap((*FPrickingIronGroups)[std::size_t(from)], (*FPrickingIronGroups)[std::size_t(to)]);
        lbPrickingIronGroups->setCurrentRow(to);
        item->setSelected(true);
    }
}

void TfrmChangeStitchingHoleType::Button1Click() {
    // Unapplied edits raise a question first. No closes the dialog as rejected without writing
    // them, and Cancel leaves it open with the edits in place.
    if (btnPTB_ApplyChange->isEnabled()) {
        const QMessageBox::StandardButton answer =
            AskQuestion(text("applychanges", "Do you want to apply changes before closing?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            btnPTB_ApplyChangeClick();
            done(QDialog::Accepted);
        } else if (answer == QMessageBox::No) {
            done(QDialog::Rejected);
        }
        return;
    }
    done(QDialog::Accepted);
}

// ---- Previews ----------------------------------------------------------------------------------

void TfrmChangeStitchingHoleType::repaintPreviews() {
    for (TPaintBox* box : {pbMag, pbHorizontal, pbVertical})
        if (box) box->update();
}

// A private copy of the chosen iron with the present field values laid over it, so the previews
// show edits before they are applied and painting never alters the real iron. Null when no iron is
// chosen.
std::unique_ptr<TPrickingIron> TfrmChangeStitchingHoleType::previewIron() const {
    if (!FSelectedPrickingIron) return nullptr;
    std::unique_ptr<TPrickingIron> iron = FSelectedPrickingIron->Clone();
    readPrickingIronFields(*iron);
    return iron;
}

void TfrmChangeStitchingHoleType::pbMagPaint(QPainter& aCanvas) {
    aCanvas.fillRect(QRectF(0, 0, pbMag->width(), pbMag->height()), Qt::black);
    const std::shared_ptr<TPrickingIron> iron = previewIron();
    if (!iron) return;
    const bool cross = chkShow5mm->isChecked();
    float m = std::max(iron->FWidth, iron->FHeight);
    // The axis cross is 3 units in size, so a smaller hole must not set the scale alone or the
    // cross would run out of the box.
    if (cross) m = std::max(m, 3.0f);
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes,
    // before the division.
    if (!(m > 0.0f)) return;
    // The larger side fills 95% of the box: for a hole of 1 by 3 in the 136-pixel box the scale is
    // 129.2 / 3, about 43 pixels per mm.
    const float scale = 0.95f * float(pbMag->width()) / m;
    aCanvas.setRenderHint(QPainter::Antialiasing, true);
    aCanvas.setPen(QPen(Qt::white, 1.0));
    aCanvas.setBrush(Qt::NoBrush);
    drawPreviewHole(aCanvas, iron, chkPTB_Invert->isChecked(), {0.0f, 0.0f}, 0.0f, cross ? 3.0f : 0.0f, scale,
                    {float(pbMag->width()) / 2.0f, float(pbMag->height()) / 2.0f});
}

// Draws a row of holes at the iron's pitch, each turned by -90 degrees so that the row runs
// sideways. The larger side of a hole takes 80% of the box height: with height 3 in 46 pixels the
// scale is 36.8 / 3, about 12.3.
void TfrmChangeStitchingHoleType::pbHorizontalPaint(QPainter& aCanvas) {
    aCanvas.fillRect(QRectF(0, 0, pbHorizontal->width(), pbHorizontal->height()), Qt::black);
    const std::shared_ptr<TPrickingIron> iron = previewIron();
    if (!iron || FSelectedPrickingIron->FPitch == 0.0f || iron->FPitch == 0.0f) return;
    const float m = std::max(iron->FWidth, iron->FHeight);
    if (!(m > 0.0f) || !(iron->FPitch > 0.0f)) return;
    const float scale = 0.8f * float(pbHorizontal->height()) / m;
    const float half = float(pbHorizontal->height()) / 2.0f;
    aCanvas.setRenderHint(QPainter::Antialiasing, true);
    aCanvas.setPen(QPen(Qt::white, 1.0));
    aCanvas.setBrush(Qt::NoBrush);
    // A pitch too fine to tell the holes apart draws no more than the box can hold.
    int guard = 0;
    // With width 1, pitch 3 and that scale, x runs 1, 4, ... 31 and stops before 34, giving 11
    // holes in 404 pixels. The test ignores the half-box shift, so the last holes may fall outside
    // and are clipped.
    for (float x = iron->FWidth; x * scale < float(pbHorizontal->width()) && guard < 2000; x += iron->FPitch, ++guard)
        drawPreviewHole(aCanvas, iron, chkPTB_Invert->isChecked(), {x, 0.0f}, -90.0f, 0.0f, scale, {half, half});
}

// The same row drawn downwards with the holes unturned. The scale comes from the box width, and
// only x is shifted, to centre the row.
void TfrmChangeStitchingHoleType::pbVerticalPaint(QPainter& aCanvas) {
    aCanvas.fillRect(QRectF(0, 0, pbVertical->width(), pbVertical->height()), Qt::black);
    const std::shared_ptr<TPrickingIron> iron = previewIron();
    if (!iron || FSelectedPrickingIron->FPitch == 0.0f || iron->FPitch == 0.0f) return;
    const float m = std::max(iron->FWidth, iron->FHeight);
    if (!(m > 0.0f) || !(iron->FPitch > 0.0f)) return;
    const float scale = 0.8f * float(pbVertical->width()) / m;
    aCanvas.setRenderHint(QPainter::Antialiasing, true);
    aCanvas.setPen(QPen(Qt::white, 1.0));
    aCanvas.setBrush(Qt::NoBrush);
    int guard = 0;
    // Starts one larger side down, so the first hole is not cut by the top edge. With m = 3 and
    // pitch 3 the scale is 32 / 3, and y runs 3, 6, ... 36: 12 holes in 400 pixels.
    for (float y = m; y * scale < float(pbVertical->height()) && guard < 2000; y += iron->FPitch, ++guard)
        drawPreviewHole(aCanvas, iron, chkPTB_Invert->isChecked(), {0.0f, y}, 0.0f, 0.0f, scale,
                        {float(pbVertical->width()) / 2.0f, 0.0f});
}
