// Start-up end to end: the shell-open request through the local socket, a second start handing
// its file to the first, the About box rule and the registration switch.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include "base/IniStore.h"
#include "tests/ui/FakeViewerBackend.h"
#include "vesk32/app/ShellOpenRequest.h"
#include "vesk32/app/ui/AboutDlg.h"
#include "vesk32/app/ui/MainFrame.h"
#include "vesk32/app/ui/SingleInstance.h"
#include "vesk32/app/ui/Vesk32App.h"

using namespace vesk;
using vesk::test::FakeBackendLog;
using vesk::test::FakeViewerBackend;

namespace {

// Runs `work` on another thread while this one keeps serving events (the server lives here).
template <typename F>
void RunBesideEventLoop(F work) {
  // The flag is atomic because the worker thread sets it while this thread reads it between rounds
  // of event processing.
  std::atomic<bool> done{false};
  std::thread t([&] {
    work();
    done = true;
  });
  // This polls for up to 10 s and processes events meanwhile. The server lives on this thread and
  // answers only while events run, so joining straight away would leave the sender waiting on a
  // reply that never comes.
  QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
  t.join();
}

}  // namespace

class ShellStartupTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  // Each app gets the socket "instance" and "VESK.INI" in the temporary folder. Its fake backend
  // can open only the paths in `openable` and writes into `log`, which is captured by reference,
  // so `log` must outlive the app.
  CVesk32App::Options Options(FakeBackendLog& log, std::vector<std::string> openable) {
    CVesk32App::Options o;
    o.instanceSocket = dir_.filePath(QStringLiteral("instance"));
    o.settingsFile = dir_.filePath(QStringLiteral("VESK.INI"));
    o.makeBackend = [&log, openable] { return std::make_unique<FakeViewerBackend>(log, openable, std::vector<std::string>{"VA"}); };
    return o;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Keep the user's own desktop files out of reach.
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
  }

  void socketCarriesOnlyOpenRequests() {
    QStringList seen;
    // The handler accepts exactly the texts that ParseShellOpenRequest can parse, and it records
    // every text it receives, refused ones included.
    CInstanceServer server([&](const QString& r) {
      seen << r;
      return ShellAnswer{ParseShellOpenRequest(r.toStdString()).has_value(), {}};
    });
    const QString path = dir_.filePath(QStringLiteral("sock-a"));
    QVERIFY(server.Listen(path));

    struct Case {
      QString request;
      bool accepted;
    };
    const Case cases[] = {
        {QStringLiteral("[open(\"/data/ä b.pl4\")]"), true},
        {QStringLiteral("[print(\"/data/a.pl4\")]"), false},
        {QStringLiteral("open /data/a.pl4"), false},
    };
    for (const Case& c : cases) {
      // `accepted` starts at the opposite of the expected answer, so the comparison below shows
      // that SendToRunningInstance really wrote it.
      bool reached = false, accepted = !c.accepted;
      RunBesideEventLoop([&] { reached = SendToRunningInstance(path, c.request, 3000, &accepted); });
      QVERIFY(reached);
      QCOMPARE(accepted, c.accepted);
    }
    // All three requests reached the handler, and the first arrived byte for byte, with its
    // non-ASCII letter and its space.
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0], QStringLiteral("[open(\"/data/ä b.pl4\")]"));

    // Nobody listens at another path: the caller must start itself.
    bool accepted = true;
    // This uses a short 200 ms timeout and an empty request: with no listener the call fails fast
    // and reports not accepted.
    QVERIFY(!SendToRunningInstance(dir_.filePath(QStringLiteral("nobody")), QString(), 200, &accepted));
    QVERIFY(!accepted);
  }

  void secondStartHandsOverItsFile() {
    FakeBackendLog log;
    const std::string file = dir_.filePath(QStringLiteral("case1.pl4")).toStdString();
    {
      QFile f(QString::fromStdString(file));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("x");
    }
    // "/n" starts without the About box. Minimising the frame lets the test check afterwards that
    // the hand-over brings the window back.
    CVesk32App first({QStringLiteral("vesk32"), QStringLiteral("/n")}, Options(log, {file}));
    QVERIFY(first.InitInstance());
    QVERIFY(first.frame());
    QVERIFY(first.frame()->findChildren<CAboutDlg*>().isEmpty());  // /n: no About box
    first.frame()->showMinimized();

    FakeBackendLog unused;
    bool initialised = true, handedOver = false;
    int code = -1;
    // The second app is built on the worker thread with the same socket path. It finds the first
    // app listening, sends its file and stops: InitInstance returns false with exit code 0.
    RunBesideEventLoop([&] {
      CVesk32App second({QStringLiteral("vesk32"), QString::fromStdString(file)}, Options(unused, {}));
      initialised = second.InitInstance();
      handedOver = second.handedOver();
      code = second.exitCode();
    });
    QVERIFY(!initialised);
    QVERIFY(handedOver);
    QCOMPARE(code, 0);
    // It opens from the event loop, once nothing else runs.
    QTRY_COMPARE(log.opened, (std::vector<std::string>{file}));
    QVERIFY(!first.frame()->isMinimized());
    QCOMPARE(first.frame()->windowTitle(), QStringLiteral("VESK - case1.pl4"));

    // A refused request changes nothing.
    bool accepted = true;
    RunBesideEventLoop([&] {
      // "[close()]" is not an open request, so it is refused and the log keeps its single file.
      SendToRunningInstance(dir_.filePath(QStringLiteral("instance")), QStringLiteral("[close()]"), 3000, &accepted);
    });
    QVERIFY(!accepted);
    QCOMPARE(log.opened.size(), std::size_t(1));
  }

  void aboutShownOnlyWithoutArguments() {
    FakeBackendLog log;
    auto o = Options(log, {});
    // A socket path of its own means this start finds no listener and runs as the first copy.
    o.instanceSocket = dir_.filePath(QStringLiteral("instance-about"));
    CVesk32App app({QStringLiteral("vesk32")}, o);
    QVERIFY(app.InitInstance());
    QCOMPARE(app.frame()->findChildren<CAboutDlg*>().size(), 1);
    for (auto* d : app.frame()->findChildren<CAboutDlg*>()) d->close();
  }

  void aboutOnTheFirstStartOnlyUnlessAskedForEveryStart() {
    FakeBackendLog log;
    auto o = Options(log, {});
    o.instanceSocket = dir_.filePath(QStringLiteral("instance-about2"));
    o.settingsFile = dir_.filePath(QStringLiteral("ABOUT.INI"));
    // It returns -1 when the start fails, so a failed start cannot pass for "no About box".
    auto aboutBoxes = [&] {
      CVesk32App app({QStringLiteral("vesk32")}, o);
      if (!app.InitInstance()) return -1;
      return int(app.frame()->findChildren<CAboutDlg*>().size());
    };
    QCOMPARE(aboutBoxes(), 1);
    // The second start uses the same settings file and shows no box, so the first start must have
    // left its state in ABOUT.INI.
    QCOMPARE(aboutBoxes(), 0);
    IniStore ini(o.settingsFile.toStdString());
    QVERIFY(ini.Load());
    // Setting Preferences/ShowAboutAtStart to "1" asks for the box on every start.
    ini.SetString("Preferences", "ShowAboutAtStart", "1");
    QVERIFY(ini.Save());
    QCOMPARE(aboutBoxes(), 1);
  }

  void registerWritesTheDesktopFilesAndEnds() {
    FakeBackendLog log;
    // "/RegServer" writes its files under the XDG_DATA_HOME set in initTestCase. It then ends the
    // start with exit code 0 and builds no frame.
    CVesk32App app({QStringLiteral("vesk32"), QStringLiteral("/RegServer")}, Options(log, {}));
    QVERIFY(!app.InitInstance());
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(!app.frame());
    QFile entry(dir_.filePath(QStringLiteral("data/applications/vesk32.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("MimeType=application/x-vesk-emtdc-plot;"));
    QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("data/mime/packages/vesk32.xml"))));

    // The switch is accepted in lower case with a dash as well, and it removes the desktop entry
    // again.
    CVesk32App off({QStringLiteral("vesk32"), QStringLiteral("-unregserver")}, Options(log, {}));
    QVERIFY(!off.InitInstance());
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("data/applications/vesk32.desktop"))));
  }
};

QTEST_MAIN(ShellStartupTest)
#include "ShellStartupTest.moc"
