#include "vesk32/app/ui/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QtEndian>

#include <memory>

namespace vesk {

QString InstanceSocketPath(const QString& suffix) {
  // Qt makes sure the runtime folder exists, belongs to this user and is closed to others.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return QDir(dir).filePath(QStringLiteral("vesk32-") + suffix);
}

CInstanceServer::CInstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &CInstanceServer::OnNewConnection);
}

bool CInstanceServer::Listen(const QString& path) {
  if (server_.listen(path)) return true;
  if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
  // A socket file is there: when a copy answers on it, it is not ours to take.
  QLocalSocket probe;
  probe.connectToServer(path);
  if (probe.waitForConnected(500)) return false;
  QLocalServer::removeServer(path);
  return server_.listen(path);
}

void CInstanceServer::OnNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      if (buffer->size() < 4) return;
      quint32 length = qFromBigEndian<quint32>(buffer->constData());
      if (length > kMaxRequestBytes) {  // refuse without reading on
        socket->write("0", 1);
        socket->disconnectFromServer();
        return;
      }
      if (buffer->size() < qsizetype(4 + length)) return;
      QString request = QString::fromUtf8(buffer->constData() + 4, qsizetype(length));
      buffer->clear();
      // The handler may run a nested event loop (a message box); the socket may go meanwhile.
      QPointer<QLocalSocket> alive(socket);
      bool ok = handler_ ? handler_(request) : false;
      if (!alive) return;
      alive->write(ok ? "1" : "0", 1);
      alive->flush();
      alive->disconnectFromServer();
    });
  }
}

bool SendToRunningInstance(const QString& path, const QString& request, int timeoutMs, bool* accepted) {
  if (accepted) *accepted = false;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray bytes = request.toUtf8();
  if (quint32(bytes.size()) > kMaxRequestBytes) bytes.clear();  // too long to hand over: only activate
  char head[4];
  qToBigEndian<quint32>(quint32(bytes.size()), head);
  socket.write(head, 4);
  socket.write(bytes);
  socket.flush();
  socket.waitForBytesWritten(timeoutMs);
  if (socket.waitForReadyRead(timeoutMs)) {
    QByteArray answer = socket.read(1);
    if (accepted) *accepted = answer == "1";
  }
  socket.disconnectFromServer();
  return true;
}

}  // namespace vesk
