/*
 * The first copy of the viewer builds a CInstanceServer and calls Listen on the path from
 * InstanceSocketPath; a later copy passes its request to that path through
 * HandOverToRunningInstance or SendToRunningInstance and reads the one-line answer. Each accepted
 * connection keeps its own buffer until the four-byte big-endian length and the whole body have
 * arrived. It then gets exactly one answer from the handler and is disconnected. Listen takes over
 * a leftover socket file only when no copy accepts a probe connection on it.
 */
#include "vesk32/app/ui/SingleInstance.h"

#include <QDeadlineTimer>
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
  // UserAccessOption limits connections to the user who owns the socket.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &CInstanceServer::OnNewConnection);
}

bool CInstanceServer::Listen(const QString& path) {
  if (server_.listen(path)) return true;
  // Only an address in use is worth a second try; any other error makes Listen fail at once.
  if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
  // A socket file is there: when a copy answers on it, it is not ours to take.
  QLocalSocket probe;
  probe.connectToServer(path);
  // A copy that accepts within 500 ms owns the path, so this copy must not listen there and should
  // hand over instead.
  if (probe.waitForConnected(500)) return false;
  QLocalServer::removeServer(path);
  return server_.listen(path);
}

void CInstanceServer::OnNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // Shared with the readyRead lambda so that bytes from earlier calls are kept: a request may
    // arrive in several pieces.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      // Fewer than four bytes means the length prefix is still incomplete.
      if (buffer->size() < 4) return;
      quint32 length = qFromBigEndian<quint32>(buffer->constData());
      auto answer = [socket](const ShellAnswer& a) {
        const std::string bytes = EncodeShellAnswer(a);
        socket->write(bytes.data(), qint64(bytes.size()));
        socket->flush();
        socket->disconnectFromServer();
      };
      // A prefix of 70000, for example, is above the 65536 limit and is refused as soon as the
      // header arrives, without waiting for the body.
      if (length > kMaxRequestBytes) {  // refuse without reading on
        buffer->clear();
        answer({false, "the request is too long"});
        return;
      }
      // A length of 10 waits until 14 bytes (header plus body) are buffered.
      if (buffer->size() < qsizetype(4 + length)) return;
      QString request = QString::fromUtf8(buffer->constData() + 4, qsizetype(length));
      buffer->clear();
      // If the socket object is destroyed while the handler runs, no answer is written to it.
      QPointer<QLocalSocket> alive(socket);
      ShellAnswer a = handler_ ? handler_(request) : ShellAnswer{false, "the viewer is not ready"};
      if (alive) answer(a);
    });
  }
}

HandOverResult HandOverToRunningInstance(const QString& path, const QString& request, int connectMs,
                                         int answerMs) {
  HandOverResult r;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(connectMs)) return r;
  r.reached = true;
  QByteArray bytes = request.toUtf8();
  // The server reads a zero-length body as an empty request, which only brings the running copy to
  // the front.
  if (quint32(bytes.size()) > kMaxRequestBytes) bytes.clear();  // too long to hand over: only activate
  char head[4];
  qToBigEndian<quint32>(quint32(bytes.size()), head);
  socket.write(head, 4);
  socket.write(bytes);
  socket.flush();
  // One deadline covers both the write and the read, so answerMs bounds the whole exchange.
  QDeadlineTimer deadline(answerMs);
  socket.waitForBytesWritten(int(deadline.remainingTime()));
  // Read up to the line end, or to the end of the connection (a bare '1' or '0').
  QByteArray answer;
  while (!answer.contains('\n') && answer.size() < 4096) {
    answer += socket.readAll();
    if (answer.contains('\n')) break;
    if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0) break;
    if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
      // Takes whatever arrived last, so a bare '1' or '0' sent just before the close is still
      // read.
      answer += socket.readAll();
      break;
    }
  }
  // An unparsable answer leaves answered false while reached stays true.
  if (auto a = ParseShellAnswer(std::string_view(answer.constData(), std::size_t(answer.size())))) {
    r.answered = true;
    r.answer = std::move(*a);
  }
  socket.disconnectFromServer();
  return r;
}

bool SendToRunningInstance(const QString& path, const QString& request, int timeoutMs, bool* accepted) {
  HandOverResult r = HandOverToRunningInstance(path, request, timeoutMs, timeoutMs);
  if (accepted) *accepted = r.answered && r.answer.accepted;
  return r.reached;
}

}  // namespace vesk
