// A new user's session end to end, through the real program's windows: start on a COMTRADE
// record, load channels from the dialog, discard, reopen from the recent list, and a second
// copy of the program handing its file over. With VESK_SHOT_DIR set (run on a real display, e.g.
// under Xvfb) every step is saved as a screenshot there.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>

#include "vesk32/app/ui/MainFrame.h"
#include "vesk32/app/ui/Vesk32App.h"
#include "vesk32/app/ui/WorkspaceViewerBackend.h"
#include "vesk32/readers/ui/LoadDialog.h"

using namespace vesk;

namespace {

void Shot(const QString& name) {
  const QString dir = qEnvironmentVariable("VESK_SHOT_DIR");
  if (dir.isEmpty()) return;
  QApplication::processEvents();
  QTest::qWait(150);  // let the window manager-less server paint
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) screen->grabWindow(0).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Answers every message box with its default button and remembers its text.
struct BoxWatcher {
  QStringList texts;
  QTimer timer;
  BoxWatcher() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          texts << box->text();
          Shot(QStringLiteral("message%1").arg(texts.size()));
          box->accept();
        }
    });
    timer.start();
  }
};

// Runs `action` once on the first visible CLoadDialog.
void OnLoadDialog(std::function<void(CLoadDialog*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<CLoadDialog*>(w); d && d->isVisible()) {
        timer->stop();
        timer->deleteLater();
        action(d);
        return;
      }
  });
  timer->start();
}

// The demo record of the repository.
QString DemoRecord() {
  return QFileInfo(QStringLiteral(VESK_SOURCE_DIR "/examples/demo_fault.cfg")).absoluteFilePath();
}

// A real record when the shared files are present, else the demo.
std::string Record() {
  const QString shared = QStringLiteral(VESK_SHARED_DIR "/testdata/comtrade/wisp_3_nrates0.cfg");
  if (QFileInfo::exists(shared)) return QFileInfo(shared).absoluteFilePath().toStdString();
  return DemoRecord().toStdString();
}

}  // namespace

class UserSessionTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void session() {
    QVERIFY(dir_.isValid());
    const std::string record = Record();
    if (!QFileInfo::exists(QString::fromStdString(record))) QSKIP("no COMTRADE record to open");
    qputenv("XDG_RUNTIME_DIR", dir_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    BoxWatcher boxes;

    // Start on the record: its load dialog opens; take all channels.
    std::size_t rows = 0;
    OnLoadDialog([&](CLoadDialog* d) {
      rows = d->working().lists.at(0).rows.size();
      Shot(QStringLiteral("02-load-dialog"));
      QTest::mouseClick(d->allButton(), Qt::LeftButton);
      Shot(QStringLiteral("03-load-all"));
      QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    CVesk32App::Options o;
    o.settingsFile = dir_.filePath(QStringLiteral("VESK.INI"));
    CVesk32App app({QStringLiteral("vesk32"), QString::fromStdString(record)}, o);
    QVERIFY(app.InitInstance());
    CMainFrame* frame = app.frame();
    auto* backend = dynamic_cast<WorkspaceViewerBackend*>(&frame->backend());
    QVERIFY(backend);
    QTRY_VERIFY(rows > 0);
    QTRY_COMPARE(backend->workspace().stack().size(), rows);
    QVERIFY(frame->windowTitle().startsWith(QStringLiteral("VESK - ")));
    Shot(QStringLiteral("04-loaded"));

    // Discard: the stack dialogs' command; whatever it shows, no curve may be lost by accident
    // and nothing may hang.
    frame->UpdateCommandStates();
    QVERIFY(frame->action(cmd::kDiscard)->isEnabled());
    const std::size_t before = backend->workspace().stack().size();
    QTimer::singleShot(300, [] {
      if (QWidget* m = QApplication::activeModalWidget()) {
        Shot(QStringLiteral("05-discard"));
        if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
      }
    });
    frame->action(cmd::kDiscard)->trigger();
    QTest::qWait(400);
    QCOMPARE(backend->workspace().stack().size(), before);  // cancelled: nothing removed

    // Reopen from the recent list: the load dialog again, now with every channel grey.
    bool allGrey = false;
    OnLoadDialog([&](CLoadDialog* d) {
      allGrey = true;
      for (const LoadRow& r : d->working().lists.at(0).rows) allGrey = allGrey && r.conflict;
      Shot(QStringLiteral("06-recent-reopen-grey"));
      d->reject();
    });
    QAction* recent = frame->findChild<QAction*>(QStringLiteral("cmd%1").arg(cmd::kRecentFirst));
    QVERIFY(recent);
    recent->trigger();
    QTRY_VERIFY(allGrey);
    QCOMPARE(backend->workspace().stack().size(), before);

    const auto noErrorBoxes = [&] {
      return boxes.texts.isEmpty() || !boxes.texts.join(QLatin1Char('\n')).contains(QStringLiteral("Error"));
    };
    QVERIFY2(noErrorBoxes(), qPrintable(boxes.texts.join(QLatin1Char('\n'))));

    // A second copy of the program with a file argument hands it over and ends.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../vesk32");
    if (!QFileInfo(program).isExecutable())
      QSKIP("vesk32 is not built beside the tests: the hand-over to a second copy was not tried");
    {
      const QString demo = DemoRecord();
      std::size_t demoRows = 0;
      OnLoadDialog([&](CLoadDialog* d) {
        // Rows already on the stack (when the first record was the demo itself) stay grey.
        for (const auto& row : d->working().lists.at(0).rows) demoRows += row.conflict ? 0 : 1;
        Shot(QStringLiteral("07-second-copy-handover"));
        QTest::mouseClick(d->allButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
      });
      QProcess second;
      second.setProgram(program);
      second.setArguments({demo});
      second.start();
      QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 15000);
      QCOMPARE(second.exitCode(), 0);
      QTRY_COMPARE(backend->FilePath(), demo.toStdString());
      QTRY_COMPARE_WITH_TIMEOUT(backend->workspace().stack().size(), before + demoRows, 15000);
      QCOMPARE(frame->windowTitle(), QStringLiteral("VESK - demo_fault.cfg"));
      Shot(QStringLiteral("08-after-handover"));
    }
    QVERIFY2(noErrorBoxes(), qPrintable(boxes.texts.join(QLatin1Char('\n'))));
  }
};

QTEST_MAIN(UserSessionTest)
#include "UserSessionTest.moc"
