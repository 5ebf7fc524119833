#pragma once
// One viewer per user session: the first copy listens on a local socket in the user's runtime
// folder (reachable by this user only); a later copy hands it a shell-open request and exits.
//
// Wire format, both ways big-endian: the request is a 32-bit byte count and that many UTF-8
// bytes (at most kMaxRequestBytes); the answer is one byte, '1' when the request was carried
// out and '0' when it was refused or failed. An empty request only asks the first copy to come
// to the front.
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace vesk {

inline constexpr quint32 kMaxRequestBytes = 1u << 16;

// The socket path for this user ($XDG_RUNTIME_DIR/vesk32-<suffix>).
QString InstanceSocketPath(const QString& suffix = QStringLiteral("instance"));

class CInstanceServer : public QObject {
  Q_OBJECT
 public:
  // Handles one request; returns whether it was carried out.
  using Handler = std::function<bool(const QString& request)>;

  explicit CInstanceServer(Handler handler, QObject* parent = nullptr);
  // Starts listening at `path`, replacing a socket file that no running copy answers.
  bool Listen(const QString& path);
  QString errorString() const { return server_.errorString(); }

 private:
  void OnNewConnection();

  Handler handler_;
  QLocalServer server_;
};

// Hands `request` to a running copy at `path`. Returns false when none answered (this copy
// should then start); `accepted` receives the running copy's answer.
bool SendToRunningInstance(const QString& path, const QString& request, int timeoutMs, bool* accepted);

}  // namespace vesk
