// A titled strip that shows or hides the widget below it, as the project
// memo at the bottom of the drawing area needs.
#pragma once

#include <QFrame>

class QToolButton;
class QVBoxLayout;

class TExpander : public QFrame {
    Q_OBJECT
public:
    TExpander(const QString& title, int expandedHeight, QWidget* parent = nullptr);

    void setContent(QWidget* content);
    bool isExpanded() const { return FExpanded; }
    void setExpanded(bool expanded);
    QToolButton* header() const { return FHeader; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    QToolButton* FHeader;
    QWidget* FContent = nullptr;
    QVBoxLayout* FLayout;
    int FExpandedHeight;
    bool FExpanded = true;
};
