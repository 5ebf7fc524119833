#pragma once
// "Set Per-Unit Base Quantities": pick curves of one type, set the base of each axis, Apply to
// every selected curve. The dialog stays open until Exit.
#include <QDialog>

#include <functional>
#include <span>

#include "vesk32/stack/PerUnitModel.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vesk {

class CStackListBox;

class CPerUnitDialog : public QDialog {
  Q_OBJECT
 public:
  CPerUnitDialog(CurveStack& stack, std::function<void(StackObject&)> changed, QWidget* parent = nullptr);

  PerUnitModel& model() { return model_; }

  // Opens with `curves` selected (those of the first one's type), as if the user had picked them.
  void Preselect(std::span<StackObject* const> curves);

 private:
  void OnStackSelection();
  void ShowAxis();
  void ReadControls();

  PerUnitModel model_;
  std::function<void(StackObject&)> changed_;
  CStackListBox* stackList_ = nullptr;
  QCheckBox* perUnitize_ = nullptr;
  QListWidget* axes_ = nullptr;
  QLineEdit* value_ = nullptr;
  QButtonGroup* forms_ = nullptr;
  QPushButton* apply_ = nullptr;
};

}  // namespace vesk
