/*
 * Finds the log's place, names an exception's class, formats one line and appends it to a file.
 * The functions share no state: a class name goes into the line, and the path and line go into the
 * append. The file is opened anew for each append and closed on return.
 */
#include "mainwindow/uPaintErrorLog.h"

#include "model/UKorvel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

QString paintErrorLogPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return QDir(folder).filePath(QString::fromLatin1(kPaintErrorLogFileName));
}

std::string exceptionClassName(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = 0;
    // typeid on the reference gives the thrown object's real class, not std::exception. The
    // demangled text comes from malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    return (status == 0 && demangled) ? std::string(demangled.get()) : std::string(mangled);
}

QString paintErrorLine(const QDateTime& when, const QString& className, const QString& message,
                       const TKV_Path* shape) {
    QString line = when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("  ") + className +
                   QStringLiteral(": ") + message;
    if (shape)
        line += QStringLiteral(" [shape ID=%1 type=%2]").arg(shape->FID).arg(shape->FShapeType);
    return line;
}

bool appendPaintErrorLine(const QString& path, const QString& line) noexcept {
    try {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
        const QByteArray bytes = line.toUtf8() + '\n';
        return file.write(bytes) == bytes.size();
    } catch (...) {
        // An exception leaving a noexcept function would end the program, so it becomes false.
        return false;
    }
}
