// Small helpers shared by the test folders: a temporary HOME for tests that
// touch the data folder, paths of the fixture files, and a disk that fills up.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

// Points HOME at a fresh temporary folder for the life of the object and
// restores the old value afterwards.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    QString path() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    QByteArray FOldHome;
};

// Absolute path of a file under tests/data.
std::string testDataPath(const std::string& relative);

// Switches LC_ALL to a locale whose decimal separator is a comma; returns false
// when the system lacks it. Restores the C locale on destruction.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    bool active() const { return FActive; }

private:
    bool FActive = false;
};

// While it lives, no file of this process may grow beyond the given size: a
// write past it fails as it does on a full disk (the system reports "File too
// large"). The signal the system sends with it is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long FOldSoftLimit = 0;
    void (*FOldHandler)(int) = nullptr;
};

// While it lives, the calling thread obeys file permissions even when it runs
// as root (the tests in a container often do): the capabilities that override
// them leave its effective set, and come back at the end. A folder made
// read-only for its owner then refuses new files with "Permission denied".
class ObeyFilePermissions {
public:
    ObeyFilePermissions();
    ~ObeyFilePermissions();
    ObeyFilePermissions(const ObeyFilePermissions&) = delete;
    ObeyFilePermissions& operator=(const ObeyFilePermissions&) = delete;

private:
    unsigned FOldEffective[2] = {0, 0};
    bool FChanged = false;
};
