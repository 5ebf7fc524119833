#pragma once
// The base of every reader. A reader recognises and catalogues its file when it is opened
// (Identify, ReadCatalog, on the bytes of the file), turns the quantities the user picks in its
// load dialog into curves on the stack (Load), and, for simulation outputs, re-reads curves
// already on the stack when the file changed on disk (Refresh). Readers keep no file open:
// they re-open `path` through CurrentFileProvider() whenever they need data.
//
//   int status = 0;
//   std::unique_ptr<DataFile> r = CreateReader("/runs/case1.pl4", kTypeByExtension, 0, &table, &status);
//   r->Load(workspace);   // dialog (workspace.loadDialog), then curves on workspace.stack()
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ByteSource.h"
#include "vesk32/readers/LoadDialogModel.h"

namespace vesk {

class CurveStack;
class StackObject;
class Workspace;

using RefreshedCurves = std::set<StackObject*>;

class DataFile {
 public:
  DataFile() = default;
  virtual ~DataFile() = default;  // slot 0
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // --- the six operations, in slot order ----------------------------------------------------
  // 0 when the file is of this kind; any other value is the factory's status.
  virtual int Identify(const ByteSource& file);
  // Scans the file and builds the catalogue.
  virtual bool ReadCatalog(const ByteSource& file) = 0;
  // Shows the load dialog (Workspace::RunLoadDialog), re-opens `path` and adds the chosen
  // curves to the stack. Returns the number of curves added.
  virtual int Load(Workspace& ws);
  // Loads the named quantities without a dialog (names separated by blanks, commas, tabs or
  // line ends; each selects what LoadDialogModel::SelectNamed makes of it) over the dialog's
  // default point range. Names that stand for nothing are passed over. Returns the number of
  // curves added.
  virtual int LoadNamed(Workspace& ws, std::string_view names);
  // How a reader that reads LoadNamed's text its own way wants it written ("LIST NAME [GROUP]
  // ..."); empty when the text is the load dialog's quantity names.
  virtual std::string NamedLoadForm() const { return {}; }
  // Re-reads the stack curves that came from this file into the existing curve objects, puts
  // each into `refreshed` and returns how many were found.
  virtual int Refresh(CurveStack& stack, RefreshedCurves& refreshed);

  // Stores the text as both `path` and `name`.
  void SetFileName(std::string_view text) {
    path = std::string(text);
    name = std::string(text);
  }

  // --- shared by the dialogs and the command line --------------------------------------------
  // The reader's class name ("ComtradeDataFile").
  virtual std::string ReaderName() const = 0;
  // The load dialog with every quantity of the catalogue (conflicts not yet marked).
  virtual LoadDialogModel BuildLoadDialog() const = 0;
  // Creates the curves of the chosen rows of an accepted dialog. Returns the number added.
  virtual int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) = 0;
  // Why the last ReadCatalog refused the file, in one line ("line 2: ..."); empty when it gave
  // no reason. The factory puts it into the status text.
  virtual std::string CatalogError() const { return {}; }
  // Facts of the catalogue worth showing (label, value), in a fixed order.
  virtual std::vector<std::pair<std::string, std::string>> Facts() const { return {}; }

  std::string path;                // full path, used to re-open the file
  std::string name;                // display name
  std::uint64_t catalogBytes = 0;  // size of the file when it was catalogued (0: unknown)

 protected:
  // The base name of `path` (the source of every curve read from it).
  std::string SourceName() const { return std::string(PathStem(path)); }
  // Load with the reader's dialog: build, mark conflicts, run, then LoadSelection.
  int LoadWithDialog(Workspace& ws);
  // True when what was read from `file` cannot be used: it shrank while it was read or, for the
  // catalogued file itself (`catalogued`), it is now shorter than when it was catalogued.
  bool Changed(const ByteSource& file, bool catalogued) const {
    return file.damaged() || (catalogued && catalogBytes > 0 && file.size() < catalogBytes);
  }
  // Tells the user that `file` changed under the read (nothing of it was used).
  static void ReportChanged(const std::string& file);
};

}  // namespace vesk
