#include "platform/SafeFileWrite.h"

#include <QSaveFile>

#include <stdexcept>

bool writeFileReplacing(const QString& fileName, std::string_view bytes, QString* errorText) {
    QSaveFile file(fileName);
    const auto size = static_cast<qint64>(bytes.size());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), size) != size || !file.commit()) {
        if (errorText) *errorText = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void writeFileReplacingOrThrow(const QString& fileName, std::string_view bytes) {
    QString error;
    if (!writeFileReplacing(fileName, bytes, &error)) throw std::runtime_error(error.toStdString());
}
