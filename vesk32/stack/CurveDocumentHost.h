#pragma once
// What the stack needs from the windows that show curves: before a curve is deleted, every
// open document (graph or table) that uses it must close. The GUI implements this; tests
// record the calls.
namespace vesk {

class StackObject;

class CurveDocumentHost {
 public:
  virtual ~CurveDocumentHost() = default;
  // Closes every open document that uses `curve` (it is still alive during the call).
  virtual void CloseDocumentsUsing(const StackObject& curve) = 0;
};

}  // namespace vesk
