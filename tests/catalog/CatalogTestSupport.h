// Small builders shared by the catalog tests: shops with brands and
// leathers, pictures, and file helpers.
#pragma once

#include "catalog/UKV_Catalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <memory>
#include <string>

namespace catalogtest {

// The fill is needed because a new QImage of a given size starts with undefined pixels; with it,
// two pictures built with the same arguments are equal.
inline QImage picture(int w = 4, int h = 3, QRgb colour = qRgb(200, 30, 10)) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

inline std::unique_ptr<TKV_Catalog> leather(const char* name, float price = 0.0f) {
    auto l = std::make_unique<TKV_Catalog>();
    l->FName = QString::fromUtf8(name);
    l->FCategory = QStringLiteral("Leather");
    l->FUnitPrice = price;
    return l;
}

// A shop with one brand holding the given number of leathers, named "<shop> L<i>".
inline std::unique_ptr<TKV_CatalogShop> shop(const char* name, int leathers = 2, int version = 0) {
    auto s = std::make_unique<TKV_CatalogShop>();
    s->FName = QString::fromUtf8(name);
    s->FVersion = version;
    auto brand = std::make_unique<TKV_CatalogGroup>();
    brand->FName = s->FName + QStringLiteral(" brand");
    // Counting starts at 0, so shop("Alpha", 2) holds "Alpha L0" and "Alpha L1", both in the one
    // brand "Alpha brand"; 0 leathers still leaves an empty brand.
    for (int i = 0; i < leathers; ++i)
        brand->FItems.push_back(leather((std::string(name) + " L" + std::to_string(i)).c_str()));
    s->FItems.push_back(std::move(brand));
    return s;
}

// A file that is missing or cannot be opened reads as empty, just like an empty one, so a caller
// that cares must check for that.
inline QByteArray readAll(const QString& fileName) {
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& fileName, const QByteArray& bytes) {
    // QFile does not create folders, so the parents are made first; a failed open is silent and
    // writes nothing.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile f(fileName);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

inline QByteArray bytesOf(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

inline QString guidText(const TGUID& g) { return QString::fromStdString(g.toString()); }

} // namespace catalogtest
