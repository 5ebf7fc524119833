#pragma once
// "X vs Y Type Data Units": pick curves of one type, edit the prefix and quantity of each axis,
// Apply to every selected curve. The dialog stays open until Exit.
#include <QDialog>

#include <functional>
#include <span>

#include "vesk32/stack/UnitsModel.h"

class QButtonGroup;
class QLabel;
class QListWidget;
class QPushButton;

namespace vesk {

class CStackListBox;

class CUnitsDialog : public QDialog {
  Q_OBJECT
 public:
  // `changed` is told of every curve that took new units (documents showing it redraw).
  CUnitsDialog(CurveStack& stack, std::function<void(StackObject&)> changed, QWidget* parent = nullptr);

  UnitsModel& model() { return model_; }

  // Opens with `curves` selected (those of the first one's type), as if the user had picked them.
  void Preselect(std::span<StackObject* const> curves);

 private:
  void OnStackSelection();
  void ShowAxis();

  UnitsModel model_;
  std::function<void(StackObject&)> changed_;
  CStackListBox* stackList_ = nullptr;
  QListWidget* items_ = nullptr;
  QListWidget* unitNames_ = nullptr;
  QButtonGroup* prefixes_ = nullptr;
  QLabel* sampleLabel_ = nullptr;
  QLabel* multiplier_ = nullptr;
  QPushButton* apply_ = nullptr;
};

}  // namespace vesk
