// Bars of controls that reflow into rows on a narrow screen, and tab titles
// that break into two lines: random bars of captions and boxes at widths from
// a netbook's to a wide screen's, checked against the laid-out geometry
// (every control inside the bar, the controls in their order, a box on the
// row of the caption that names it, one row where one row fits) and random
// tab titles against their tabs' rectangles.
#include "common/ProgramLook.h"

#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QWidget>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Words of the lengths translated captions have, in Latin, Cyrillic and Armenian script.
const QStringList kWords = {QStringLiteral("Pitch"),         QStringLiteral("Auto"),
                            QStringLiteral("Stecheisen"),    QStringLiteral("Lochanzahl"),
                            QStringLiteral("festlegen"),     QStringLiteral("Постоянный"),
                            QStringLiteral("шаг"),           QStringLiteral("Показать"),
                            QStringLiteral("Կարի"),          QStringLiteral("ծակիչներ"),
                            QStringLiteral("Gekachelt"),     QStringLiteral("drucken"),
                            QStringLiteral("Überlappung"),   QStringLiteral("of"),
                            QStringLiteral("Thresh"),        QStringLiteral("Reduce")};

QString caption(std::mt19937& rng, int maxWords) {
    const int n = std::uniform_int_distribution<int>(1, maxWords)(rng);
    QStringList words;
    for (int i = 0; i < n; ++i) words << kWords[std::uniform_int_distribution<int>(0, int(kWords.size()) - 1)(rng)];
    return words.join(u' ');
}

// A bar as the tool pages build theirs: groups of a caption and what it names.
struct TBar {
    QWidget Panel;
    std::vector<QWidget*> Controls;  // in the order added
    std::vector<int> Group;          // the group of each control
};

void build(TBar& bar, std::mt19937& rng) {
    QHBoxLayout* row = addControlRows(&bar.Panel, QMargins(8, 2, 8, 2), 5);
    const int groups = std::uniform_int_distribution<int>(2, 12)(rng);
    auto add = [&](QWidget* w, int group) {
        w->setObjectName(QStringLiteral("c%1").arg(bar.Controls.size()));
        row->addWidget(w);
        bar.Controls.push_back(w);
        bar.Group.push_back(group);
    };
    for (int g = 0; g < groups; ++g) {
        switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
        case 0: {  // caption, length box, unit
            add(new QLabel(caption(rng, 3) + u':'), g);
            auto* box = new TNumberBox;
            box->setFixedWidth(70);
            add(box, g);
            add(new QLabel(QStringLiteral("mm")), g);
            // Named as the program names its unit words.
            bar.Controls.back()->setObjectName(QStringLiteral("c%1Unit").arg(bar.Controls.size() - 1));
            break;
        }
        case 1: add(new QCheckBox(caption(rng, 3)), g); break;
        case 2: {  // a choice with its box
            add(new QRadioButton(caption(rng, 2)), g);
            auto* box = new TNumberBox;
            box->setFixedWidth(60);
            add(box, g);
            break;
        }
        case 3: {  // caption and list
            add(new QLabel(caption(rng, 2)), g);
            auto* list = new QComboBox;
            list->addItem(caption(rng, 2));
            add(list, g);
            break;
        }
        default: add(new QPushButton(caption(rng, 2)), g); break;
        }
    }
    row->addStretch(1);
}

QString describe(const TBar& bar) {
    QStringList parts;
    for (const QWidget* w : bar.Controls) {
        if (auto* l = qobject_cast<const QLabel*>(w)) parts << QStringLiteral("L[%1]").arg(l->text());
        else if (auto* b = qobject_cast<const QAbstractButton*>(w)) parts << QStringLiteral("B[%1]").arg(b->text());
        else parts << QString::fromLatin1(w->metaObject()->className());
    }
    return parts.join(u' ');
}

} // namespace

TEST(ControlRows, EveryBarFitsItsWidthInOrderWithItsBoxesBesideTheirCaptions) {
    ProgramLook look;
    int reflowed = 0;  // bars that took more than one row
    for (uint32_t seed = 1; seed <= 80; ++seed) {
        std::mt19937 rng(seed);
        TBar bar;
        build(bar, rng);
        const int width = std::uniform_int_distribution<int>(420, 1600)(rng);
        bar.Panel.layout()->invalidate();
        const int oneRow = bar.Panel.layout()->sizeHint().width();
        const int rows = fitControlRows(&bar.Panel, width);
        bar.Panel.resize(width, bar.Panel.layout()->sizeHint().height());
        bar.Panel.layout()->activate();
        const std::string where = "seed " + std::to_string(seed) + " width " + std::to_string(width) + ": " +
                                  describe(bar).toStdString();
        if (oneRow <= width) EXPECT_EQ(rows, 1) << where;
        if (rows > 1) ++reflowed;
        // Rows from the geometry: a control below the last one's row starts a new one.
        int row = 0;
        QRect last;
        for (size_t i = 0; i < bar.Controls.size(); ++i) {
            const QRect r = bar.Controls[i]->geometry();
            ASSERT_TRUE(bar.Panel.rect().contains(r))
                << where << "\n control " << i << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                << r.height() << " outside " << width;
            if (i > 0) {
                const bool below = r.top() > last.center().y();
                if (below) {
                    ++row;
                    // A row starts at a caption, never at the box or unit it names.
                    EXPECT_NE(bar.Group[i], bar.Group[i - 1]) << where << "\n row break inside group at " << i;
                } else {
                    EXPECT_GE(r.left(), last.right()) << where << "\n control " << i << " out of order";
                }
            }
            last = r;
        }
        EXPECT_EQ(row + 1, rows) << where;
        // A control is never narrower than it needs: captions are whole or broken, never overlapped.
        for (QWidget* w : bar.Controls)
            EXPECT_GE(w->width() + 1, w->minimumSizeHint().width()) << where << " " << w->objectName().toStdString();
        // Laid out again wider, the bar goes back to one row where that fits.
        EXPECT_EQ(fitControlRows(&bar.Panel, std::max(oneRow, 2000)), 1) << where;
    }
    // The cases reach the reflow often, not by chance.
    EXPECT_GT(reflowed, 15);
}

TEST(TabTitles, TitlesShareTheBarWholeInOneOrTwoLines) {
    ProgramLook look;
    int broken = 0;  // bars with a title in two lines
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        QTabBar bar;
        bar.setUsesScrollButtons(false);
        bar.setElideMode(Qt::ElideRight);
        const int count = std::uniform_int_distribution<int>(2, 4)(rng);
        QStringList titles;
        for (int i = 0; i < count; ++i) bar.addTab(titles.emplace_back(caption(rng, 3)));
        const int width = std::uniform_int_distribution<int>(120, 400)(rng);
        const int need = fitTabTitles(&bar, width);
        bar.resize(std::max(width, need), bar.sizeHint().height());
        bar.show();
        QApplication::processEvents();
        const std::string where = "seed " + std::to_string(seed) + " width " + std::to_string(width) + ": " +
                                  titles.join(u'|').toStdString();
        const int space = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
        for (int i = 0; i < count; ++i)
            if (bar.tabText(i).contains(u'\n')) {
                ++broken;
                break;
            }
        for (int i = 0; i < count; ++i) {
            // The whole title, in at most two lines, and its tab as wide as its widest line.
            QString shown = bar.tabText(i);
            EXPECT_LE(shown.count(u'\n'), 1) << where;
            EXPECT_EQ(shown.replace(u'\n', u' '), titles[i]) << where;
            EXPECT_EQ(bar.tabToolTip(i), titles[i]) << where;
            const int text = QFontMetrics(bar.font()).size(Qt::TextShowMnemonic, bar.tabText(i)).width();
            EXPECT_GE(bar.tabRect(i).width(), text + space / 2) << where << " tab " << i;
            const int lines = QFontMetrics(bar.font()).size(Qt::TextShowMnemonic, bar.tabText(i)).height();
            EXPECT_GE(bar.tabRect(i).height(), lines + 2) << where << " tab " << i;
            EXPECT_LE(bar.tabRect(i).right(), bar.width()) << where;
        }
        // Titles broken only where one line does not fit.
        if (need <= width) {
            QTabBar whole;
            for (const QString& t : titles) whole.addTab(t);
            if (whole.sizeHint().width() <= width)
                for (int i = 0; i < count; ++i) EXPECT_FALSE(bar.tabText(i).contains(u'\n')) << where;
        }
    }
    EXPECT_GT(broken, 10);
}
