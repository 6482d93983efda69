#include "support/Wait.h"
