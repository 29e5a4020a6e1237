#include "ui/SqlFormBase.h"

// The SQL window's interface has no code of its own; this unit gives it its meta-object.
