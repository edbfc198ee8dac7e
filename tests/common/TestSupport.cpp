#include "TestSupport.h"

#include <QDir>
#include <QLocale>

#include <clocale>
#include <csignal>
#include <cstdlib>

#include <sys/resource.h>

TemporaryHome::TemporaryHome() : FOldHome(qgetenv("HOME")) { qputenv("HOME", FDir.path().toLocal8Bit()); }

TemporaryHome::~TemporaryHome() { qputenv("HOME", FOldHome); }

std::string testDataPath(const std::string& relative) { return std::string(KORVEL_TEST_DATA) + "/" + relative; }

CommaLocale::CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            FActive = true;
            break;
        }
    }
    if (FActive) QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

CommaLocale::~CommaLocale() {
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    FOldSoftLimit = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(FOldSoftLimit);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, FOldHandler);
}
