// List-view and header messages beyond the list view's own header: removing columns, the selection
// mark, and a header item's rectangle.
#pragma once

#include "win/user.h"

#ifndef LVM_DELETECOLUMN
#define LVM_DELETECOLUMN (0x1000 + 28)
#endif
#ifndef LVM_GETSELECTIONMARK
#define LVM_GETSELECTIONMARK (0x1000 + 66)
#endif
#ifndef LVM_SETSELECTIONMARK
#define LVM_SETSELECTIONMARK (0x1000 + 67)
#endif
#ifndef HDM_GETITEMRECT
#define HDM_GETITEMRECT (0x1200 + 7)
#endif
