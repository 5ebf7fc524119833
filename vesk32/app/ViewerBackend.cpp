#include "vesk32/app/ViewerBackend.h"

#include "base/Messenger.h"
#include "vesk32/app/CommandTable.h"

namespace vesk {

std::string NotAvailableText(std::string_view what) {
  std::string s(what);
  s += " is not available in this build of VESK.";
  return s;
}

void UnavailableViewerBackend::ReportOpenFailure(int, const std::string& path) {
  ShowText(NotAvailableText("Reading data files") + "\n" + path, MessageIcon::Information);
}

bool UnavailableViewerBackend::OpenWithDialog(const std::string&, std::string*) {
  ShowText(NotAvailableText("Reading data files"), MessageIcon::Information);
  return false;
}

bool UnavailableViewerBackend::RunCommand(unsigned id) {
  const CommandInfo* c = FindCommand(id);
  std::string name = c ? std::string(c->text) : std::string("This command");
  // The menu text loses its mnemonic marks and a trailing ellipsis, so "&Export..." becomes
  // "Export". The size check leaves a bare "..." as it is.
  std::erase(name, '&');
  if (name.size() > 3 && name.ends_with("...")) name.resize(name.size() - 3);
  ShowText(NotAvailableText("\"" + name + "\""), MessageIcon::Information);
  return false;
}

}  // namespace vesk
