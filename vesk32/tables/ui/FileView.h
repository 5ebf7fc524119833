#pragma once
// The file viewer window: a read-only text view of a whole text file, in the document area.
#include <QPlainTextEdit>
#include <QString>

class QMdiArea;
class QMdiSubWindow;

namespace vesk {

class CFileView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CFileView(const QString& path, QWidget* parent = nullptr);
  const QString& path() const { return path_; }
  // Reads the file; on failure tells the user why and stays empty. True when it was read.
  bool Load();

 private:
  QString path_;
};

// Opens `path` in a new file viewer window of `area` and reads it.
QMdiSubWindow* OpenFileViewer(QMdiArea* area, const QString& path);

}  // namespace vesk
