/*
 * A read-only plain-text window for one file, filled through ReadFileViewerText. OpenFileViewer
 * adds the view to an MDI area, sizes it to two thirds of the area and shows it before loading. A
 * failed read therefore leaves an empty window open behind the message.
 */
#include "vesk32/tables/ui/FileView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "base/Messenger.h"
#include "vesk32/tables/FileViewerModel.h"

namespace vesk {

CFileView::CFileView(const QString& path, QWidget* parent) : QPlainTextEdit(parent), path_(path) {
  setObjectName(QStringLiteral("fileView"));
  setProperty("veskKind", QStringLiteral("file"));
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setWindowTitle(QString::fromStdString(FileViewerTitle(path.toStdString())));
}

bool CFileView::Load() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FileViewerText t = ReadFileViewerText(path_.toStdString());
  if (t.ok) {
    setPlainText(QString::fromStdString(t.text));
    // The freshly loaded text counts as unmodified.
    document()->setModified(false);
  }
  // The cursor is restored before any message, so the message box does not appear under a wait
  // cursor.
  QApplication::restoreOverrideCursor();
  if (!t.ok) CurrentMessenger().Message("VESK", t.message, MessageIcon::None);
  return t.ok;
}

QMdiSubWindow* OpenFileViewer(QMdiArea* area, const QString& path) {
  if (!area) return nullptr;
  auto* view = new CFileView(path);
  QMdiSubWindow* sub = area->addSubWindow(view);
  // Closing the window deletes the sub-window and, with it, the view it holds.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->resize(area->width() * 2 / 3, area->height() * 2 / 3);
  sub->show();
  // Load's result is not checked, so the window stays open even when the read fails.
  view->Load();
  return sub;
}

}  // namespace vesk
