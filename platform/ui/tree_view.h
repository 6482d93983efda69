// The tree-view class, registered on first use.
#pragma once

namespace fw::ui {
void EnsureTreeViewClass();
}
