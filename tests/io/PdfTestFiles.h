// Small PDF files for the backdrop tests: pages of given sizes written with
// QPdfWriter (each page black in its top-left quarter, white elsewhere), and
// a one-page file protected by a user password (the standard security
// handler, revision 2: 40-bit RC4), written by hand since QPdfWriter does not
// encrypt.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>
#include <QString>

#include <vector>

namespace pdftest {

// Pages of the given sizes in points, in order.
inline bool writePdf(const QString& path, const std::vector<QSizeF>& pages) {
    QPdfWriter writer(path);
    writer.setResolution(72);
    auto layoutOf = [](QSizeF points) {
        return QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                           QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    };
    writer.setPageLayout(layoutOf(pages.front()));
    QPainter p;
    if (!p.begin(&writer)) return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutOf(pages[i]));
            writer.newPage();
        }
        // At 72 dpi a device pixel is a point.
        p.fillRect(QRectF(0, 0, pages[i].width() / 2, pages[i].height() / 2), Qt::black);
    }
    return p.end();
}

inline QByteArray rc4(const QByteArray& key, const QByteArray& data) {
    unsigned char s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    QByteArray out(data.size(), '\0');
    for (int n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = static_cast<char>(data[n] ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

// A 200 × 100 point page that opens only with the user password.
inline bool writeProtectedPdf(const QString& path, const QByteArray& userPassword) {
    static const unsigned char pad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                          0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                          0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
    const QByteArray padding(reinterpret_cast<const char*>(pad), 32);
    auto padded = [&padding](const QByteArray& pw) { return (pw + padding).left(32); };
    auto md5 = [](const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5); };
    const QByteArray ownerPassword = "owner-only";
    const QByteArray fileId = md5("korvel test file");
    const qint32 permissions = -4;
    // O: the padded user password under the owner key.
    const QByteArray o = rc4(md5(padded(ownerPassword)).left(5), padded(userPassword));
    // The file key: MD5 of the padded user password, O, P (little-endian) and the first id.
    QByteArray p(4, '\0');
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((quint32(permissions) >> (8 * i)) & 0xFF);
    const QByteArray key = md5(padded(userPassword) + o + p + fileId).left(5);
    // U: the padding under the file key.
    const QByteArray u = rc4(key, padding);

    QByteArray pdf = "%PDF-1.4\n";
    std::vector<int> offsets;
    auto object = [&](const QByteArray& body) {
        offsets.push_back(int(pdf.size()));
        pdf += QByteArray::number(int(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
    object("<< /Filter /Standard /V 1 /R 2 /O <" + o.toHex() + "> /U <" + u.toHex() + "> /P " +
           QByteArray::number(permissions) + " >>");
    const int xref = int(pdf.size());
    pdf += "xref\n0 " + QByteArray::number(int(offsets.size()) + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(int(offsets.size()) + 1) +
           " /Root 1 0 R /Encrypt 4 0 R /ID [<" + fileId.toHex() + "> <" + fileId.toHex() + ">] >>\n";
    pdf += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

} // namespace pdftest
