#pragma once

// Clients of the properties dialog implement its nested sink interface.
#include "utilities/GenericPropertiesDialog.h"
