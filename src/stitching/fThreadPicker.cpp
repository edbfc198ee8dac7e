// The thread picker dialog (see the header).
#include "stitching/fThreadPicker.h"

#include "platform/NumberText.h"
#include "texts/uMultiLang.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Leaves 3 pixels above and below the 20-pixel swatch and text of a row: 3 + 20 + 3 = 26.
constexpr int kRowHeight = 26;

// The "%.0f" and "%.1f" texts of the edit boxes, "." whatever the locale.
QString fixed(float value, int decimals) {
    return QString::fromStdString(numtext::formatFixed(double(value), decimals));
}

// The boxes' validator admits any mix of digits and points, even "1.2.3", so the text is checked
// again here. None means the caller falls back to its own default.
std::optional<float> parseBox(const QLineEdit* box) {
    const std::optional<float> v = numtext::parseFloat(box->text().toStdString());
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Sets the flag for the life of the object and puts back what it was, also
// when a step throws (a refill may run inside another).
class TUpdating {
public:
    // FBefore takes the old value before the body sets the flag. Nested use therefore works: an
    // inner object puts back true, and only the outermost one returns the flag to false.
    explicit TUpdating(bool& flag) : FFlag(flag), FBefore(flag) { FFlag = true; }
    ~TUpdating() { FFlag = FBefore; }
    TUpdating(const TUpdating&) = delete;
    TUpdating& operator=(const TUpdating&) = delete;

private:
    // Held by reference, so the flag must outlive the object; here it is a member of the dialog
    // and the object a local of its methods.
    bool& FFlag;
    bool FBefore;
};

} // namespace

TThreadPickerForm::TThreadPickerForm(QWidget* aOwner, const TMultiLang* aTexts, const QString& aLangID,
                                     bool aHideStrokeLines)
    : QDialog(aOwner), FTexts(aTexts), FLangID(aLangID) {
    setObjectName(QStringLiteral("TThreadPickerForm"));
    // The catalog must be filled before its series are counted. FSeries is then complete before
    // the controls are built, and its order is that of the series box, so one index serves both.
    // selectedSeries and selectedColor hand out pointers into it, so it must not grow or shrink
    // while one is in use.
    initThreadCatalog();
    const int n = getThreadSeriesCount();
    FSeries.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) FSeries.push_back(getThreadSeries(i));
    buildThreadPickerUI(aHideStrokeLines);
}

// Without a text table the key itself is shown, so the dialog still works unlabelled by any
// language.
QString TThreadPickerForm::text(const QString& aKey) const {
    return FTexts ? FTexts->getTranslation(FLangID, aKey) : aKey;
}

QLabel* TThreadPickerForm::addPickerLabel(const QString& aKey, int aX, int aY) {
    auto* l = new QLabel(text(aKey), this);
    l->setObjectName(QStringLiteral("lbl_") + aKey);
    l->setGeometry(aX, aY, 96, 22);
    // A caption wider than its 96 pixels ("Leather thickness (mm)") breaks
    // into two lines centred on its field, in a smaller font when even two
    // lines are too narrow; the hint shows it whole.
    l->setToolTip(l->text());
    QFont font = l->font();
    // Measures the text wrapped to the 96 pixels of the label. The width is tested too because
    // word wrap does not split a single long word, which then sticks out of the rectangle.
    const auto fits = [&](const QFont& f, int lines) {
        const QFontMetrics m(f);
        const QRect r = m.boundingRect(QRect(0, 0, 96, 1000), Qt::TextWordWrap, l->text());
        return r.width() <= 96 && r.height() <= lines * m.lineSpacing();
    };
    if (!fits(font, 1)) {
        l->setWordWrap(true);
        // The label grows from 22 to 36 pixels and moves up by half the difference, (36 - 22) / 2
        // = 7, so its middle stays where it was.
        l->setGeometry(aX, aY - 7, 96, 36);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // QFontInfo gives the real pixel size, since a font set in points reports -1 itself. Each
        // round tests the current font and takes one pixel off if it fails: 13 fails, 12 is set
        // and tested next. At 9 the loop stops whether the text fits or not. The second condition
        // keeps two lines inside the 36-pixel label.
        for (int px = QFontInfo(font).pixelSize(); px > 9 && !(fits(font, 2) && 2 * QFontMetrics(font).lineSpacing() <= 36);
             --px) {
            font.setPixelSize(px - 1);
        }
        l->setFont(font);
    }
    return l;
}

void TThreadPickerForm::buildThreadPickerUI(bool aHideStrokeLines) {
    setWindowTitle(text(QStringLiteral("threadPickerTitle")));
    // Sizeable; the controls keep their places.
    setSizeGripEnabled(true);
    resize(460, 568);

    const auto combo = [this](int x, int y, int w) {
        auto* c = new QComboBox(this);
        c->move(x, y);
        c->resize(w, c->sizeHint().height());
        return c;
    };
    addPickerLabel(QStringLiteral("threadSeries"), 12, 14);
    FSeriesCmb = combo(112, 12, 330);
    addPickerLabel(QStringLiteral("threadWebSite"), 12, 50);
    FSiteCmb = combo(112, 48, 170);
    FSiteBtn = new QPushButton(text(QStringLiteral("goToProductPage")), this);
    FSiteBtn->move(292, 48);
    FSiteBtn->resize(150, FSiteBtn->sizeHint().height());
    addPickerLabel(QStringLiteral("threadSize"), 12, 86);
    FSizeCmb = combo(112, 84, 330);

    FColorList = new QListWidget(this);
    FColorList->setGeometry(12, 120, 430, 240);
    FColorList->setSelectionMode(QAbstractItemView::SingleSelection);
    FColorList->setUniformItemSizes(true);

    FInfoLbl = new QLabel(this);
    FInfoLbl->setGeometry(12, 366, 430, 22);
    FInfoLbl->setWordWrap(false);

    const auto numberEdit = [this](int x, int y) {
        auto* e = new QLineEdit(this);
        e->move(x, y);
        e->resize(90, e->sizeHint().height());
        // No minus sign and no comma can be typed, which matches the "." that fixed writes.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
        return e;
    };
    addPickerLabel(QStringLiteral("threadCycleMm"), 12, 398);
    FCycleEd = numberEdit(112, 396);
    addPickerLabel(QStringLiteral("leatherThicknessMm"), 232, 398);
    FLeatherEd = numberEdit(352, 396);
    addPickerLabel(QStringLiteral("threadStartPos"), 12, 434);
    FStartCmb = combo(112, 432, 330);
    // The item index carries the value: item i stands for a start phase of 0.5 - 0.1 * i, so "3 :
    // 7" at index 2 is 0.3. SetInitial and SelectedStartPhase both calculate with it, so neither
    // order nor number of items may change alone.
    FStartCmb->addItems({QStringLiteral("5 : 5"), QStringLiteral("4 : 6"), QStringLiteral("3 : 7"),
                         QStringLiteral("2 : 8"), QStringLiteral("1 : 9"), QStringLiteral("0 : 10")});
    FStartCmb->setCurrentIndex(0);

    FHideChk = new QCheckBox(text(QStringLiteral("chkHideStrokeLines")), this);
    FHideChk->setGeometry(12, 466, 300, 22);
    FHideChk->setChecked(aHideStrokeLines);

    FOkBtn = new QPushButton(text(QStringLiteral("commonOK")), this);
    FOkBtn->move(252, 500);
    FOkBtn->resize(90, FOkBtn->sizeHint().height());
    FOkBtn->setDefault(true);
    FCancelBtn = new QPushButton(text(QStringLiteral("btnCancel")), this);
    FCancelBtn->move(352, 500);
    FCancelBtn->resize(90, FCancelBtn->sizeHint().height());

    // Connected only after the start item and the checkbox have their first values, so setting
    // those calls no handler.
    connect(FSeriesCmb, &QComboBox::currentIndexChanged, this, [this] { SeriesCmbChange(); });
    connect(FSiteCmb, &QComboBox::currentIndexChanged, this, [this] { updateSiteButton(); });
    connect(FSiteBtn, &QPushButton::clicked, this, [this] { OpenSiteClick(); });
    connect(FSizeCmb, &QComboBox::currentIndexChanged, this, [this] { SizeCmbChange(); });
    connect(FColorList, &QListWidget::currentRowChanged, this, [this] { ColorListChange(); });
    // textEdited reports typing only, not setText. The handlers can fill the boxes without
    // starting a preview for each one.
    connect(FCycleEd, &QLineEdit::textEdited, this, [this] { ValueChanged(); });
    connect(FLeatherEd, &QLineEdit::textEdited, this, [this] { ValueChanged(); });
    connect(FStartCmb, &QComboBox::currentIndexChanged, this, [this] { ValueChanged(); });
    connect(FHideChk, &QCheckBox::toggled, this, [this] { HideChkChange(); });
    connect(FOkBtn, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancelBtn, &QPushButton::clicked, this, [this] { CancelClick(); });

    // The series, the first chosen, and its lists.
    {
        // Adding the first series already makes it current and runs SeriesCmbChange. The flag
        // keeps that from reaching FOnPreview while the dialog is still being built.
        TUpdating updating(FUpdating);
        for (const TThreadSeriesInfo& s : FSeries) FSeriesCmb->addItem(getThreadSeriesLabel(s, FLangID));
        FSeriesCmb->setCurrentIndex(FSeries.empty() ? -1 : 0);
        fillSiteList();
        fillSizeList();
        fillColorList();
    }
}

// ---- Lists ------------------------------------------------------------------------------------

const TThreadSeriesInfo* TThreadPickerForm::selectedSeries() const {
    const int i = FSeriesCmb ? FSeriesCmb->currentIndex() : -1;
    return i >= 0 && i < int(FSeries.size()) ? &FSeries[std::size_t(i)] : nullptr;
}

// The row is also the index into Colors, because fillColorList adds one row per colour in the same
// order.
const TThreadColorInfo* TThreadPickerForm::selectedColor() const {
    const TThreadSeriesInfo* s = selectedSeries();
    const int row = FColorList ? FColorList->currentRow() : -1;
    if (!s || row < 0 || row >= int(s->Colors.size())) return nullptr;
    // A row counts only while it is selected, not merely current.
    const QListWidgetItem* item = FColorList->item(row);
    if (!item || !item->isSelected()) return nullptr;
    return &s->Colors[std::size_t(row)];
}

void TThreadPickerForm::fillSiteList() {
    // With the box's signals blocked, its own handler cannot refresh the button, hence the direct
    // call to updateSiteButton at the end.
    const QSignalBlocker block(FSiteCmb);
    FSiteCmb->clear();
    const TThreadSeriesInfo* s = selectedSeries();
    if (!s) return;
    for (const TThreadSiteInfo& site : s->Sites) FSiteCmb->addItem(getThreadSiteLabel(site, FLangID));
    if (FSiteCmb->count() > 0) FSiteCmb->setCurrentIndex(0);
    updateSiteButton();
}

void TThreadPickerForm::updateSiteButton() {
    // A shop without a web address of ours has no page to go to.
    const TThreadSeriesInfo* s = selectedSeries();
    const int site = FSiteCmb->currentIndex();
    FSiteBtn->setEnabled(s && site >= 0 && site < int(s->Sites.size()) &&
                         isThreadSiteUrlOpenable(s->Sites[std::size_t(site)].URL));
}

// Signals are not blocked here, so clearing and filling reach SizeCmbChange. The callers hold
// FUpdating, which makes that handler skip its refill of the colours and the preview.
void TThreadPickerForm::fillSizeList() {
    FSizeCmb->clear();
    const TThreadSeriesInfo* s = selectedSeries();
    if (!s) return;
    const int n = int(s->Sizes.size());
    for (int i = 0; i < n; ++i) FSizeCmb->addItem(getThreadSizeLabel(*s, i, FLangID));
    // The middle size, the lower of the two middle ones for an even count.
    if (n > 0) FSizeCmb->setCurrentIndex((n - 1) / 2);
}

QImage TThreadPickerForm::makeColorSwatch(const TThreadColorInfo& aColor) {
    QImage image(72, 20, QImage::Format_ARGB32);
    const int n = int(aColor.Cycle.size());
    // A multicoloured thread with an empty cycle falls through to the plain colour, which also
    // avoids dividing by zero below.
    if (aColor.Kind != tkSolid && n > 0) {
        QPainter p(&image);
        for (int i = 0; i < n; ++i) {
            // Multiplying before dividing makes each band start where the last one ended and the
            // final one end at 72. Five colours give the edges 0, 14, 28, 43, 57 and 72, with no
            // gap from rounding.
            const int x0 = i * 72 / n, x1 = (i + 1) * 72 / n;
            p.fillRect(QRect(x0, 0, x1 - x0, 20), QColor::fromRgba(aColor.Cycle[std::size_t(i)]));
        }
    } else {
        image.fill(QColor::fromRgba(aColor.Color));
    }
    return image;
}

// Rebuilds all rows and leaves none selected, without telling ColorListChange. A caller that wants
// to keep the row must remember it before the call and set it again afterwards.
void TThreadPickerForm::fillColorList() {
    const QSignalBlocker block(FColorList);
    FColorList->setUpdatesEnabled(false);
    FColorList->clear();
    const TThreadSeriesInfo* s = selectedSeries();
    if (s) {
        const int size = FSizeCmb->currentIndex();
        for (const TThreadColorInfo& c : s->Colors) {
            auto* item = new QListWidgetItem(FColorList);
            item->setSizeHint(QSize(FColorList->viewport()->width(), kRowHeight));
            // Created without a parent; setItemWidget hands it to the list, which deletes it with
            // its item on clear.
            auto* row = new QWidget;
            // The row widget covers its item, so it and its labels let the mouse through;
            // otherwise a click would not reach the list and select the row.
            row->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* swatch = new QLabel(row);
            swatch->setGeometry(6, 3, 72, 20);
            swatch->setPixmap(QPixmap::fromImage(makeColorSwatch(c)));
            swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* label = new QLabel(row);
            label->setGeometry(88, 3, 320, 20);
            label->setObjectName(QStringLiteral("rowText"));
            label->setText(QStringLiteral("%1   %2").arg(getThreadSizeColorCode(*s, size, c.Code), c.Name));
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            FColorList->setItemWidget(item, row);
        }
    }
    FColorList->setCurrentRow(-1);
    FColorList->clearSelection();
    FColorList->setUpdatesEnabled(true);
}

// The text sits in the label of the row widget and not in the item, so it is found by the object
// name fillColorList gave it. A row that does not exist gives an empty text.
QString TThreadPickerForm::colorRowText(int aRow) const {
    QListWidgetItem* item = FColorList->item(aRow);
    if (!item) return {};
    const QWidget* row = FColorList->itemWidget(item);
    const auto* label = row ? row->findChild<QLabel*>(QStringLiteral("rowText")) : nullptr;
    return label ? label->text() : QString();
}

// ---- Reacting to the user ------------------------------------------------------------------

void TThreadPickerForm::SeriesCmbChange() {
    {
        // The sizes are filled before the colours because the code shown in a colour row depends
        // on the chosen size. The flag is released at the closing brace, so the three refills end
        // in a single preview.
        TUpdating updating(FUpdating);
        fillSiteList();
        fillSizeList();
        fillColorList();
    }
    ValueChanged();
}

void TThreadPickerForm::SizeCmbChange() {
    if (!FUpdating) {
        // The row is read before the refill clears it, and a row that is current but not selected
        // counts as none.
        const int row = FColorList->currentItem() && FColorList->currentItem()->isSelected() ? FColorList->currentRow()
                                                                                             : -1;
        TUpdating updating(FUpdating);
        fillColorList();
        if (row >= 0 && row < FColorList->count()) {
            // Blocked because ColorListChange would put the initial cycle back into its box and
            // overwrite what the user typed. The colour is the same; only the size changed.
            const QSignalBlocker block(FColorList);
            FColorList->setCurrentRow(row);
        }
    }
    ValueChanged();
}

// Shows the kind of the chosen colour and opens or locks the boxes that depend on it. Without a
// chosen colour only the info text is cleared, and the boxes stay as they are.
void TThreadPickerForm::ColorListChange() {
    FInfoLbl->clear();
    const TThreadSeriesInfo* s = selectedSeries();
    const TThreadColorInfo* c = selectedColor();
    if (s && c) {
        if (c->Kind == tkGradient)
            FInfoLbl->setText(text(QStringLiteral("threadKindGradient")));
        else if (c->Kind == tkSequence)
            FInfoLbl->setText(text(QStringLiteral("threadKindSequence")));
        else
            FInfoLbl->setText(text(QStringLiteral("threadKindSolid")));
        fitInfoLabel();
        const bool multi = c->Kind != tkSolid;
        FLeatherEd->setEnabled(multi);
        FStartCmb->setEnabled(multi);
        if (multi) {
            // The default of 0 marks a colour without a cycle of its own. A positive length is
            // shown and locked; otherwise the box opens with the cycle given to SetInitial,
            // replacing anything typed for the previous colour.
            const float fixedCycle = getThreadCycleMm(s->Key + QLatin1Char(':') + c->Code, 0.0f);
            if (fixedCycle > 0.0f) {
                FCycleEd->setText(fixed(fixedCycle, 0));
                FCycleEd->setEnabled(false);
            } else {
                FCycleEd->setText(fixed(FInitialCycleMm, 0));
                FCycleEd->setEnabled(true);
            }
        } else {
            // The 0 is for display only: SelectedCycleMm does not read a disabled box, so the
            // initial cycle is kept for a solid thread.
            FCycleEd->setText(QStringLiteral("0"));
            FCycleEd->setEnabled(false);
        }
    }
    ValueChanged();
}

void TThreadPickerForm::fitInfoLabel() {
    // The gradient's text is two lines long: it wraps, in a smaller font
    // where two lines of the dialog's font do not fit between the list and
    // the boxes below; the hint shows it whole.
    FInfoLbl->setToolTip(FInfoLbl->text());
    // Starts from the dialog's font and not the label's, so a size reduced for an earlier text
    // does not carry over to the next one.
    QFont f = font();
    const QFontMetrics normal(f);
    if (normal.horizontalAdvance(FInfoLbl->text()) <= 430) {
        FInfoLbl->setWordWrap(false);
        FInfoLbl->setFont(f);
        FInfoLbl->setGeometry(12, 366, 430, 22);
        return;
    }
    FInfoLbl->setWordWrap(true);
    // The list ends at 360 and the boxes below start at 396, so 30 pixels from 361 to 391 use the
    // gap without touching either.
    FInfoLbl->setGeometry(12, 361, 430, 30);
    // Tries the sizes from the normal one downwards and keeps the first whose wrapped text is at
    // most 30 pixels high. The smallest tried is 10, which stays even if the text is still higher.
    for (int px = QFontInfo(f).pixelSize(); px > 9; --px) {
        f.setPixelSize(px);
        const QFontMetrics m(f);
        if (m.boundingRect(QRect(0, 0, 430, 1000), Qt::TextWordWrap, FInfoLbl->text()).height() <= 30) break;
    }
    FInfoLbl->setFont(f);
}

// The one gate to the preview: handlers call it freely, and it stays silent while FUpdating is set
// or no callback is given.
void TThreadPickerForm::ValueChanged() {
    if (!FUpdating && FOnPreview) FOnPreview();
}

void TThreadPickerForm::OpenSiteClick() {
    const TThreadSeriesInfo* s = selectedSeries();
    const int site = FSiteCmb->currentIndex();
    if (!s || site < 0 || site >= int(s->Sites.size())) return;
    // The dialog opens nothing itself; the address goes to the callback, and without one the click
    // does nothing.
    if (FOnOpenUrl) FOnOpenUrl(s->Sites[std::size_t(site)].URL);
}

void TThreadPickerForm::HideChkChange() {
    // Passed on with each toggle instead of waiting for OK.
    if (FOnHideStrokeLines) FOnHideStrokeLines(FHideChk->isChecked());
}

void TThreadPickerForm::OkClick() {
    // Set before done, which closes the dialog and emits its signals, so code reacting to them
    // already reads the final result.
    FResult = QDialog::Accepted;
    done(QDialog::Accepted);
}

void TThreadPickerForm::CancelClick() {
    FResult = QDialog::Rejected;
    done(QDialog::Rejected);
}

// ---- Values -------------------------------------------------------------------------------------

void TThreadPickerForm::SetInitial(const QString& aCode, float aDiameter, float aCycleMm, float aLeatherMm,
                                   float aStartPhase) {
    {
        // All boxes are set under the flag, so intermediate states start no preview.
        // ColorListChange after the block then sets the dependent boxes and triggers one preview
        // with the complete choice.
        TUpdating updating(FUpdating);
        FInitialCycleMm = aCycleMm;
        FCycleEd->setText(fixed(aCycleMm, 0));
        FLeatherEd->setText(fixed(aLeatherMm, 1));
        // Turns the phase into the item index: 0.3 gives (0.5 - 0.3) * 10, about 2, the item "3 :
        // 7". Rounding absorbs the float error. A phase outside 0 to 0.5, such as 0.8 with index
        // -3, leaves the current item, and a value that is not finite is never rounded.
        const double start = (0.5 - double(aStartPhase)) * 10.0;
        if (std::isfinite(start)) {
            const std::int64_t i = rounding::roundTiesToEven(start);
            if (i >= 0 && i < FStartCmb->count()) FStartCmb->setCurrentIndex(int(i));
        }
        QStringView key, code;
        if (splitThreadId(aCode, key, code)) {
            const int series = findThreadSeriesIndex(key.toString());
            if (series >= 0 && series < FSeriesCmb->count()) {
                FSeriesCmb->setCurrentIndex(series);
                // Filled explicitly because setCurrentIndex emits nothing when the series is
                // already the current one, as the first is after construction.
                fillSiteList();
                fillSizeList();
                fillColorList();
                const TThreadSeriesInfo& s = FSeries[std::size_t(series)];
                for (std::size_t i = 0; i < s.Colors.size(); ++i)
                    if (sameThreadText(s.Colors[i].Code, code)) {
                        // Blocked so that ColorListChange runs only at the end, once the size is
                        // settled too.
                        const QSignalBlocker block(FColorList);
                        FColorList->setCurrentRow(int(i));
                        break;
                    }
            }
        }
        // Sizes are matched by diameter within 0.001, and the first match wins. With a diameter of
        // 0 or less, or without a match, the size chosen by fillSizeList stays.
        if (aDiameter > 0.0f) {
            if (FSeriesCmb->currentIndex() < 0 && FSeriesCmb->count() > 0) FSeriesCmb->setCurrentIndex(0);
            if (const TThreadSeriesInfo* s = selectedSeries())
                for (std::size_t i = 0; i < s->Sizes.size(); ++i)
                    if (std::fabs(s->Sizes[i].Diameter - aDiameter) <= 0.001f) {
                        // Read before the refill below, which clears the selection. SizeCmbChange
                        // does not refill or restore the row here because FUpdating is set.
                        const int row = FColorList->currentRow();
                        FSizeCmb->setCurrentIndex(int(i));
                        // The codes follow the size's prefix; the row stays selected.
                        fillColorList();
                        if (row >= 0) {
                            const QSignalBlocker block(FColorList);
                            FColorList->setCurrentRow(row);
                        }
                        break;
                    }
        }
        // The chosen colour in the middle of the list.
        if (QListWidgetItem* item = FColorList->currentItem())
            FColorList->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    }
    ColorListChange();
}

// Joins series key and colour code with a colon, the same form ColorListChange uses to ask for the
// cycle. Empty when no colour row is selected.
QString TThreadPickerForm::SelectedCode() const {
    const TThreadSeriesInfo* s = selectedSeries();
    const TThreadColorInfo* c = selectedColor();
    if (!s || !c) return {};
    return s->Key + QLatin1Char(':') + c->Code;
}

float TThreadPickerForm::SelectedDiameter() const {
    const TThreadSeriesInfo* s = selectedSeries();
    const int i = FSizeCmb->currentIndex();
    // A diameter of 0 stands for no size; SetInitial leaves the size alone when it is given one.
    if (!s || i < 0 || i >= int(s->Sizes.size())) return 0.0f;
    return s->Sizes[std::size_t(i)].Diameter;
}

float TThreadPickerForm::SelectedCycleMm() const {
    // A disabled box shows a fixed number or the 0 of a solid thread, so the cycle from SetInitial
    // is returned instead of its text. An open box without a readable number gives 1260.
    if (!FCycleEd->isEnabled()) return FInitialCycleMm;
    return parseBox(FCycleEd).value_or(1260.0f);
}

float TThreadPickerForm::SelectedLeatherMm() const { return parseBox(FLeatherEd).value_or(2.0f); }

float TThreadPickerForm::SelectedStartPhase() const {
    const int i = FStartCmb->currentIndex();
    // The reverse of the index calculation in SetInitial: index 3 gives 0.5 - 0.3 = 0.2. No
    // current item (-1) counts as the first and gives 0.5, and the outer max keeps the phase from
    // going below 0.
    return std::max(0.0f, 0.5f - 0.1f * float(std::max(i, 0)));
}
