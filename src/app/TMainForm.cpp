// Placeholder until the main window lands.
#include "app/TMainForm.h"
