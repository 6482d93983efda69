#pragma once

#include "transformers/ITransformer.h"

#include <afxwin.h>

// Runs the generic properties dialog on the transformer, modal over the page; OK has written the
// edited rows into the transformer, Cancel changed nothing.
void EditTransformerProperties(ITransformer& transformer, CWnd* page);
