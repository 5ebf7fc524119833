// vesk32: the multi-document viewer and calculator.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("VESK");
  QMainWindow frame;
  frame.setWindowTitle("VESK");
  frame.resize(1024, 700);
  frame.show();
  return QApplication::exec();
}
