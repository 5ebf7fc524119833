/*
 * Tells the user, with an information icon, that Help is not available.
 */
#include "vesk32/stack/ui/DialogHelp.h"

#include "base/Messenger.h"
#include "vesk32/app/ViewerBackend.h"

namespace vesk {
void ShowDialogHelp() {
  ShowText(NotAvailableText("Help"), MessageIcon::Information);
}
}  // namespace vesk
