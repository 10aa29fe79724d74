// Placeholder until the real drivers land.
#include "platform/Engines.h"

std::unique_ptr<MciDriverFactory> CreateMciDriverFactory() {
    return nullptr;
}
