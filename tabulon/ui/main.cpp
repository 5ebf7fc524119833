// tabulon: converts columns of text/CSV into one PQDIF file.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("tabulon");
  QDialog dialog;
  dialog.setWindowTitle("tabulon");
  dialog.show();
  return QApplication::exec();
}
