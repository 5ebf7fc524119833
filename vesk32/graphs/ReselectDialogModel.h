#pragma once
// The "Re-select Items to Plot" dialog without a window: the stack's curves, the curves of the
// graph, and Add, Delete and OK.
#include <cstddef>
#include <vector>

#include "vesk32/stack/CurveStack.h"

namespace vesk {

class ReselectDialogModel {
 public:
  ReselectDialogModel(const CurveStack& stack, std::vector<StackObject*> onGraph);

  // Lists the stack's curves that can be re-selected; none: message 2064 and false.
  bool Open();
  const std::vector<StackListRow>& stackRows() const { return stackRows_; }
  const std::vector<StackListRow>& graphRows() const { return graphRows_; }

  // Appends the chosen stack rows whose curve is not on the graph yet; beeps when none was.
  void Add(const std::vector<std::size_t>& stackRowsChosen);
  // Removes the chosen graph rows; beeps when none is chosen.
  void Delete(const std::vector<std::size_t>& graphRowsChosen);
  // With no curve left on the graph: message 2064 and false (the dialog stays open).
  bool Accept();
  std::vector<StackObject*> Result() const;

 private:
  const CurveStack& stack_;
  std::vector<StackListRow> stackRows_, graphRows_;
};

}  // namespace vesk
