/*
 * Objects here alter the surroundings of a test in their constructors and put them back in their
 * destructors. HOME, locale and file size limit belong to the whole process, capabilities to the
 * calling thread. Nested size limits must end in reverse order, since each saves the limit it
 * found.
 */
#include "TestSupport.h"

#include <QDir>
#include <QLocale>

#include <clocale>
#include <csignal>
#include <cstdlib>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

TemporaryHome::TemporaryHome() : FOldHome(qgetenv("HOME")) { qputenv("HOME", FDir.path().toLocal8Bit()); }

TemporaryHome::~TemporaryHome() { qputenv("HOME", FOldHome); }

std::string testDataPath(const std::string& relative) { return std::string(KORVEL_TEST_DATA) + "/" + relative; }

CommaLocale::CommaLocale() {
    // Systems spell the same locale differently, so the first name that setlocale accepts wins.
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
    // Ignored before the limit drops, because the signal's default action ends the process;
    // ignored, the write fails with EFBIG.
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    FOldSoftLimit = limit.rlim_cur;
    // Only the soft limit moves; the untouched hard limit lets the destructor raise it again
    // without privileges.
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

namespace {

bool capabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

} // namespace

ObeyFilePermissions::ObeyFilePermissions() {
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false)) return;
    FOldEffective[0] = data[0].effective;
    FOldEffective[1] = data[1].effective;
    // Version 3 splits the set into 32-bit words: CAP_FOWNER, 3, is bit 3 of word 0. The permitted
    // set stays, so the destructor may raise these again.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) data[cap / 32].effective &= ~(1u << (cap % 32));
    FChanged = capabilities(data, true);
}

ObeyFilePermissions::~ObeyFilePermissions() {
    if (!FChanged) return;
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false)) return;
    data[0].effective = FOldEffective[0];
    data[1].effective = FOldEffective[1];
    capabilities(data, true);
}
