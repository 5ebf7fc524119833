#pragma once
// One viewer per user session: the first copy listens on a local socket in the user's runtime
// folder (reachable by this user only); a later copy hands it a shell-open request and exits.
//
// Wire format: the request is a 32-bit big-endian byte count and that many UTF-8 bytes (at most
// kMaxRequestBytes); the answer is one line, '1' when the request was accepted, or '0', a space
// and the reason when it was refused (ShellAnswer). A reader also takes a bare '1' or '0' with
// no line end, as earlier copies answered. An empty request only asks the first copy to come to
// the front. The first copy answers at once: a file waits in its queue while it is busy.
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

#include "vesk32/app/ShellOpenRequest.h"

namespace vesk {

inline constexpr quint32 kMaxRequestBytes = 1u << 16;

// The socket path for this user ($XDG_RUNTIME_DIR/vesk32-<suffix>).
QString InstanceSocketPath(const QString& suffix = QStringLiteral("instance"));

class CInstanceServer : public QObject {
  Q_OBJECT
 public:
  // Takes one request and says whether it was accepted. It must not run an event loop.
  using Handler = std::function<ShellAnswer(const QString& request)>;

  explicit CInstanceServer(Handler handler, QObject* parent = nullptr);
  // Starts listening at `path`, replacing a socket file that no running copy answers.
  bool Listen(const QString& path);
  QString errorString() const { return server_.errorString(); }

 private:
  void OnNewConnection();

  Handler handler_;
  QLocalServer server_;
};

struct HandOverResult {
  bool reached = false;   // a running copy took the connection
  bool answered = false;  // and answered within the time
  ShellAnswer answer;
};

// Hands `request` to a running copy at `path`: waits `connectMs` for the connection and
// `answerMs` for the answer.
HandOverResult HandOverToRunningInstance(const QString& path, const QString& request, int connectMs,
                                         int answerMs);

// The same with one time for both. Returns false when no copy runs there (this copy should
// then start); `accepted` receives the running copy's answer (false when it gave none).
bool SendToRunningInstance(const QString& path, const QString& request, int timeoutMs, bool* accepted);

}  // namespace vesk
