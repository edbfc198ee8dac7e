// A benchmark's shared window lives until the application quits: freed from
// QApplication's destructor, while the widgets it owns can still close, not
// by static destruction after the application is gone.
#pragma once

#include <QCoreApplication>

namespace bench_support {

template <class T>
T& untilAppQuits() {
    static T* instance = nullptr;
    if (!instance) {
        instance = new T;
        qAddPostRoutine([] {
            delete instance;
            instance = nullptr;
        });
    }
    return *instance;
}

} // namespace bench_support
