/*
 * Folds a titled frame down to its header button and back. The constructor, the button's click and
 * outside callers all go through setExpanded, which keeps the arrow, the content's visibility and
 * the frame's fixed height in step.
 */
#include "widgets/fExpander.h"

#include <QToolButton>
#include <QVBoxLayout>

TExpander::TExpander(const QString& title, int expandedHeight, QWidget* parent)
    : QFrame(parent), FHeader(new QToolButton(this)), FLayout(new QVBoxLayout(this)), FExpandedHeight(expandedHeight) {
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FHeader->setObjectName(QStringLiteral("expanderHeader"));
    FHeader->setText(title);
    FHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FHeader->setAutoRaise(true);
    FHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FHeader->setFixedHeight(22);
    FLayout->addWidget(FHeader);
    connect(FHeader, &QToolButton::clicked, this, [this] { setExpanded(!FExpanded); });
    setExpanded(true);
}

void TExpander::setContent(QWidget* content) {
    FContent = content;
    FLayout->addWidget(content);
    content->setVisible(FExpanded);
}

void TExpander::setExpanded(bool expanded) {
    const bool changed = expanded != FExpanded;
    FExpanded = expanded;
    FHeader->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    if (FContent) FContent->setVisible(expanded);
    setFixedHeight(expanded ? FExpandedHeight : FHeader->height());
    // The constructor's call finds FExpanded already true, so it sets the arrow and the height
    // without a signal.
    if (changed) Q_EMIT expandedChanged(expanded);
}
