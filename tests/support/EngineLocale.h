#pragma once

#include <clocale>

// libmpv starts only where numbers are formatted the C way. The program's
// entry sets that once; tests and benchmarks that make engines without it
// call this right after making their application object (which takes the
// locale from the environment).
inline void UseEngineLocale() {
    std::setlocale(LC_NUMERIC, "C");
}
