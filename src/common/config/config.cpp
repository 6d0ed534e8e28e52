#include "common/config/config.h"

namespace common::config {

// Placeholder until the reader lands: an empty record.
const Config& ReadConfig() {
    static const Config config;
    return config;
}

}  // namespace common::config
