// Files handed over by other copies while this one is busy: they wait for the dialog or the
// work to end and open one after the other, in order; the same file waits once; a missing file
// or a full queue is refused, and the sending copy says why and exits non-zero. Through the real
// socket, with the real program as the second copy where it is built.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <fstream>
#include <thread>

#include "tests/ui/FakeViewerBackend.h"
#include "vesk32/app/ShellOpenRequest.h"
#include "vesk32/app/ui/MainFrame.h"
#include "vesk32/app/ui/ShellRequestDispatcher.h"
#include "vesk32/app/ui/SingleInstance.h"
#include "vesk32/app/ui/Vesk32App.h"
#include "vesk32/app/ui/WorkspaceViewerBackend.h"
#include "vesk32/readers/ui/LoadDialog.h"

using namespace vesk;
using vesk::test::FakeBackendLog;
using vesk::test::FakeViewerBackend;

namespace {

// Runs `work` on another thread while this one keeps serving events (the server lives here).
template <typename F>
bool RunBesideEventLoop(F work) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    work();
    done = true;
  });
  QDeadlineTimer deadline(20000);
  while (!done && !deadline.hasExpired()) QTest::qWait(5);
  t.join();
  return done;
}

std::string Write(const QString& path, const std::string& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  std::ofstream(path.toStdString(), std::ios::binary) << text;
  return path.toStdString();
}

// A COMTRADE record of two analog channels, four samples.
std::string WriteComtrade(const QString& cfgPath) {
  Write(cfgPath,
        "FEEDER,7,1999\n2,2A,0D\n1,VA,A,,V,1,0,0,-32767,32767,1,1,P\n2,IA,A,,A,1,0,0,-32767,32767,1,1,"
        "P\n50\n1\n"
        "1000,4\n01/02/2020,10:00:00.000000\n01/02/2020,10:00:00.001000\nASCII\n1\n");
  QString dat = cfgPath.left(cfgPath.size() - 4) + QStringLiteral(".dat");
  Write(dat, "1,0,10,20\n2,1000,11,21\n3,2000,12,22\n4,3000,13,23\n");
  return cfgPath.toStdString();
}

QString Request(const std::string& path) {
  return QString::fromStdString(MakeShellOpenRequest(path));
}

}  // namespace

class ShellQueueTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  CVesk32App::Options Options(FakeBackendLog& log, std::vector<std::string> openable, const QString& socket) {
    CVesk32App::Options o;
    o.instanceSocket = dir_.filePath(socket);
    o.settingsFile = dir_.filePath(QStringLiteral("VESK.INI"));
    o.makeBackend = [&log, openable] {
      return std::make_unique<FakeViewerBackend>(log, openable, std::vector<std::string>{"VA"});
    };
    return o;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
  }

  // A modal dialog that knows nothing of the queue (its own event loop is what shows it busy).
  void requestsWaitForAModalDialogThenOpenInOrder() {
    const std::string a = Write(dir_.filePath(QStringLiteral("m/a.pl4")), "a");
    const std::string b = Write(dir_.filePath(QStringLiteral("m/b.pl4")), "b");
    const std::string missing = dir_.filePath(QStringLiteral("m/missing.pl4")).toStdString();
    FakeBackendLog log;
    CVesk32App app({QStringLiteral("vesk32"), QStringLiteral("/n")},
                   Options(log, {a, b}, QStringLiteral("sock-m")));
    QVERIFY(app.InitInstance());
    const QString socket = dir_.filePath(QStringLiteral("sock-m"));

    std::vector<HandOverResult> results;
    std::size_t openedDuringDialog = 99;
    bool sent = false;
    QDialog dialog(app.frame());
    QTimer::singleShot(0, &dialog, [&] {
      sent = RunBesideEventLoop([&] {
        for (const std::string& p : {a, missing, b, a})
          results.push_back(HandOverToRunningInstance(socket, Request(p), 3000, 10000));
      });
      QTest::qWait(500);  // time for any wrongly early drain, retries included
      openedDuringDialog = log.opened.size();
      dialog.accept();
    });
    dialog.exec();
    QVERIFY(sent);
    QCOMPARE(openedDuringDialog, std::size_t(0));
    QCOMPARE(results.size(), std::size_t(4));
    for (const HandOverResult& r : results) QVERIFY(r.reached && r.answered);
    QVERIFY(results[0].answer.accepted);
    QVERIFY(!results[1].answer.accepted);
    QCOMPARE(results[1].answer.reason, std::string("file not found"));
    QVERIFY(results[2].answer.accepted);
    QVERIFY(results[3].answer.accepted);  // merged with the first
    QTRY_COMPARE(log.opened, (std::vector<std::string>{a, b}));
    QTest::qWait(300);
    QCOMPARE(log.opened.size(), std::size_t(2));
    QCOMPARE(log.failed.size(), std::size_t(0));  // the missing file showed nothing here
    QCOMPARE(log.loads, 2);                       // each opened file got its load
  }

  // Work marked busy keeps every request waiting; the queue is bounded.
  void busyViewerQueuesUpToItsBoundAndRefusesBeyond() {
    std::vector<std::string> files;
    for (int i = 0; i <= int(ShellRequestQueue::kDefaultCapacity); ++i)
      files.push_back(Write(dir_.filePath(QStringLiteral("q/f%1.pl4").arg(i)), "x"));
    FakeBackendLog log;
    CVesk32App app({QStringLiteral("vesk32"), QStringLiteral("/n")},
                   Options(log, files, QStringLiteral("sock-q")));
    QVERIFY(app.InitInstance());
    const QString socket = dir_.filePath(QStringLiteral("sock-q"));

    std::vector<HandOverResult> results;
    {
      CShellRequestDispatcher::Busy busy(app.frame()->shellRequests());
      QVERIFY(RunBesideEventLoop([&] {
        for (const std::string& f : files)
          results.push_back(HandOverToRunningInstance(socket, Request(f), 3000, 10000));
        results.push_back(HandOverToRunningInstance(socket, Request(files[3]), 3000, 10000));
      }));
      QTest::qWait(300);
      QCOMPARE(log.opened.size(), std::size_t(0));
      QCOMPARE(app.frame()->shellRequests().queue().pending(), ShellRequestQueue::kDefaultCapacity);
    }
    QCOMPARE(results.size(), files.size() + 1);
    for (std::size_t i = 0; i < ShellRequestQueue::kDefaultCapacity; ++i)
      QVERIFY2(results[i].answer.accepted, files[i].c_str());
    const HandOverResult& over = results[ShellRequestQueue::kDefaultCapacity];
    QVERIFY(over.answered && !over.answer.accepted);
    QVERIFY2(over.answer.reason.find("64 files waiting") != std::string::npos, over.answer.reason.c_str());
    QVERIFY(results.back().answer.accepted);  // already waiting: merged, not refused
    files.pop_back();
    QTRY_COMPARE_WITH_TIMEOUT(log.opened, files, 20000);
  }

  // The real scene: the load dialog of the first file is open when other copies of the program
  // hand over theirs. Nothing replaces the file under the dialog; the files open afterwards,
  // each with its own load dialog, in the order they came; a missing one is refused to its sender.
  void secondCopiesDuringTheLoadDialog() {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../vesk32");
    if (!QFileInfo(program).isExecutable())
      QSKIP("vesk32 is not built beside the tests: no second copy to start");
    QTemporaryDir runtime;  // the second copies find the socket through their runtime folder
    QVERIFY(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const std::string first = WriteComtrade(dir_.filePath(QStringLiteral("r/first.cfg")));
    const std::string second = WriteComtrade(dir_.filePath(QStringLiteral("r/second.cfg")));
    const std::string third = WriteComtrade(dir_.filePath(QStringLiteral("r/third.cfg")));
    const std::string missing = dir_.filePath(QStringLiteral("r/missing.cfg")).toStdString();

    CVesk32App::Options o;
    o.instanceSocket = QDir(runtime.path()).filePath(QStringLiteral("vesk32-instance"));
    o.settingsFile = dir_.filePath(QStringLiteral("VESK-r.INI"));

    // Every load dialog: the first starts the second copies and waits for them inside its own
    // event loop; each is then answered with all rows and OK.
    std::vector<std::string> dialogFiles;  // the current file when each dialog showed
    struct Child {
      std::string file;
      int exitCode = -1;
      QString err;
    };
    std::vector<Child> children;
    std::string currentWhileFirstOpen;
    WorkspaceViewerBackend* backend = nullptr;
    bool inside = false;
    CLoadDialog* current = nullptr;
    QTimer watcher;
    watcher.setInterval(10);
    int nestedDialogs = 0, messageBoxes = 0;
    // A load dialog over the first one means a handed-over file was opened under it; a message
    // box, that a request was handled inside the dialog. Closed by a timer of their own: a timer
    // does not fire again while its own handler waits.
    QTimer intruders;
    intruders.setInterval(10);
    connect(&intruders, &QTimer::timeout, [&] {
      if (!inside) return;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          ++messageBoxes;
          box->accept();
          continue;
        }
        auto* d = qobject_cast<CLoadDialog*>(w);
        if (!d || !d->isVisible() || d == current) continue;
        ++nestedDialogs;
        d->reject();
      }
    });
    intruders.start();
    connect(&watcher, &QTimer::timeout, [&] {
      if (!backend || inside) return;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<CLoadDialog*>(w);
        if (!d || !d->isVisible()) continue;
        inside = true;
        current = d;
        dialogFiles.push_back(backend->FilePath());
        if (dialogFiles.size() == 1) {
          for (const std::string& f : {second, missing, third, second}) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            p->start(program, {QString::fromStdString(f)});
            // One after the other, so that the order they came in is known.
            QDeadlineTimer deadline(30000);
            while (p->state() != QProcess::NotRunning && !deadline.hasExpired()) QTest::qWait(10);
            children.push_back({f, p->state() == QProcess::NotRunning ? p->exitCode() : -2,
                                QString::fromUtf8(p->readAllStandardError())});
          }
          QTest::qWait(300);
          currentWhileFirstOpen = backend->FilePath();
        }
        d->allButton()->click();
        d->okButton()->click();
        inside = false;
        return;
      }
    });
    watcher.start();

    CVesk32App app({QStringLiteral("vesk32"), QString::fromStdString(first)}, o);
    QVERIFY(app.InitInstance());
    backend = dynamic_cast<WorkspaceViewerBackend*>(&app.frame()->backend());
    QVERIFY(backend);

    QTRY_COMPARE_WITH_TIMEOUT(children.size(), std::size_t(4), 60000);
    QCOMPARE(currentWhileFirstOpen, first);
    QCOMPARE(nestedDialogs, 0);
    QCOMPARE(messageBoxes, 0);  // the missing file was refused to its sender, not shown here
    for (const Child& c : children) {
      const bool found = c.file != missing;
      QVERIFY2(c.exitCode == (found ? 0 : 1), qPrintable(QString::fromStdString(c.file) + c.err));
      if (!found)
        QCOMPARE(c.err.trimmed().split(QLatin1Char('\n')).last(),
                 QStringLiteral("vesk32: %1: file not found").arg(QString::fromStdString(missing)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(backend->workspace().stack().size(), std::size_t(6), 20000);
    QCOMPARE(dialogFiles, (std::vector<std::string>{first, second, third}));
    QCOMPARE(backend->FilePath(), third);
    QTest::qWait(300);
    QCOMPARE(dialogFiles.size(), std::size_t(3));  // the repeated second file opened once
  }
};

QTEST_MAIN(ShellQueueTest)
#include "ShellQueueTest.moc"
