#pragma once
// "Select Quantities to be Discarded": every curve in a multi-selection list, "All" and "None";
// OK hands the chosen curves back in list order (the command removes them).
#include <QDialog>

#include <span>
#include <vector>

#include "vesk32/stack/CurvePickModel.h"

namespace vesk {

class CStackListBox;

class CDeleteStackDialog : public QDialog {
  Q_OBJECT
 public:
  CDeleteStackDialog(CurveStack& stack, QWidget* parent = nullptr);

  // The curves selected when OK was pressed, in list order.
  const std::vector<StackObject*>& Chosen() const { return chosen_; }
  CStackListBox* list() const { return list_; }
  // Opens with `curves` selected: OK discards them.
  void Preselect(std::span<StackObject* const> curves);

  void accept() override;

 private:
  CurvePickModel model_;
  CStackListBox* list_ = nullptr;
  std::vector<StackObject*> chosen_;
};

}  // namespace vesk
