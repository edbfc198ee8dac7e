// The busy overlay shown while a second program window starts: a dimmed
// cover over the whole window that swallows clicks, and a dark box in its
// middle with a spinning indicator and a message. One overlay per process,
// rebuilt when it is shown over another window.
#pragma once

#include <QString>

class QWidget;

class TLaunchHUD {
public:
    static void Show(QWidget* aWindow, const QString& aMessage);
    static void Hide();
    static bool IsShown();
    // The overlay's message (empty when there is no overlay).
    static QString Message();
};
