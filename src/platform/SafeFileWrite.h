// Writing a whole file so that a failure never leaves it half written: the
// bytes go to a temporary file that replaces the old one only once complete.
// Every file of the user's data is saved through here.
#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

// True when the file now holds exactly these bytes; otherwise the old file is
// untouched and errorText (when given) says why.
bool writeFileReplacing(const QString& fileName, std::string_view bytes, QString* errorText = nullptr);

inline bool writeFileReplacing(const QString& fileName, const QByteArray& bytes, QString* errorText = nullptr) {
    return writeFileReplacing(fileName, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                              errorText);
}

// As writeFileReplacing, raising std::runtime_error with the reason instead.
void writeFileReplacingOrThrow(const QString& fileName, std::string_view bytes);
inline void writeFileReplacingOrThrow(const QString& fileName, const QByteArray& bytes) {
    writeFileReplacingOrThrow(fileName, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}
