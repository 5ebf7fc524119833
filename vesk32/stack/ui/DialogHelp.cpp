#include "vesk32/stack/ui/DialogHelp.h"

#include "vesk32/app/ViewerBackend.h"
#include "base/Messenger.h"

namespace vesk {
void ShowDialogHelp() { ShowText(NotAvailableText("Help"), MessageIcon::Information); }
}  // namespace vesk
