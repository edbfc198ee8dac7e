// A small HTTP server on 127.0.0.1 standing in for the maker's server: each
// path answers with a status, a content type and a body, or not at all
// (to test time-outs). It runs on the test's thread, so the test spins the
// event loop while the window's worker fetches from it.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

class TLocalHttpServer : public QObject {
public:
    struct Answer {
        int Status = 200;
        QByteArray Body;
        QByteArray ContentType = "text/plain; charset=utf-8";
        bool Silent = false;  // reads the request and never answers
        QByteArray Location = {};  // sent as the Location header when not empty (redirections)
    };

    TLocalHttpServer() {
        QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = FServer.nextPendingConnection()) {
                FSockets.push_back(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            }
        });
    }

    bool listen() { return FServer.listen(QHostAddress::LocalHost, 0); }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(FServer.serverPort()); }
    QString url(const QString& path) const { return address() + path; }

    QHash<QString, Answer> Paths;
    QStringList Requests;  // the paths asked for, in order

private:
    void onRead(QTcpSocket* socket) {
        QByteArray& buffer = FBuffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QString path = first.size() >= 2 ? QString::fromLatin1(first[1]) : QString();
        Requests << path;
        buffer.clear();
        const auto it = Paths.constFind(path);
        const Answer answer = it != Paths.constEnd() ? *it : Answer{404, "not found", "text/plain", false};
        if (answer.Silent) return;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.Status) + " X\r\n";
        reply += "Content-Type: " + answer.ContentType + "\r\n";
        if (!answer.Location.isEmpty()) reply += "Location: " + answer.Location + "\r\n";
        reply += "Content-Length: " + QByteArray::number(answer.Body.size()) + "\r\n";
        reply += "Connection: close\r\n\r\n";
        reply += answer.Body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer FServer;
    std::vector<QPointer<QTcpSocket>> FSockets;
    QHash<QTcpSocket*, QByteArray> FBuffers;
};
