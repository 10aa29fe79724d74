// Placeholder until the libmpv movie control lands.
#include "platform/Engines.h"

TActiveMovie* CreateMovieControl(QWidget*) {
    return nullptr;
}
