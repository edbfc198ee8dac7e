// The compiled-in parts archive and zip date and name helpers.
#include "catalog/uRepositoryZip.h"

#include <QDate>
#include <QFile>
#include <QTime>

// Supplies the parts archive compiled in as a Qt resource, as raw bytes or base64 text, and
// converts between packed zip date-times and QDateTime. The resource is registered before each
// opening, as Qt requires when resources come from a static library. If it cannot be opened, both
// the bytes and the text are empty.
static void registerRepositoryResource() { Q_INIT_RESOURCE(uRepositoryZip); }

QByteArray defaultRepositoryZipBytes() {
    registerRepositoryResource();
    QFile file(QStringLiteral(":/repository/builtin_parts.zip"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QString getDefaultRepositoryZip() { return QString::fromLatin1(defaultRepositoryZipBytes().toBase64()); }

QString zipEntryNameToString(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

QDateTime dosDateTimeToDateTime(std::uint32_t packed) {
    const int year = static_cast<int>((packed >> 25) & 0x7F) + 1980;
    const int month = static_cast<int>((packed >> 21) & 0x0F);
    const int day = static_cast<int>((packed >> 16) & 0x1F);
    const int hour = static_cast<int>((packed >> 11) & 0x1F);
    const int minute = static_cast<int>((packed >> 5) & 0x3F);
    const int second = 2 * static_cast<int>(packed & 0x1F);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // A packed 0 has month 0 and yields a null QDateTime; so does a seconds field of 30, which
    // decodes to 60.
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

std::uint32_t dateTimeToDosDateTime(const QDateTime& when) {
    const QDateTime local = when.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // Dates the format cannot reach become 1 January 1980, midnight.
    if (!date.isValid() || date.year() < 1980) return (1u << 21) | (1u << 16);
    // Seven bits hold 0 to 127, so later years are stored as 2107.
    const auto year = static_cast<std::uint32_t>(std::min(date.year() - 1980, 127));
    // Seconds are halved: 59 is stored as 29 and reads back as 58.
    return (year << 25) | (static_cast<std::uint32_t>(date.month()) << 21) |
           (static_cast<std::uint32_t>(date.day()) << 16) | (static_cast<std::uint32_t>(time.hour()) << 11) |
           (static_cast<std::uint32_t>(time.minute()) << 5) | static_cast<std::uint32_t>(time.second() / 2);
}
