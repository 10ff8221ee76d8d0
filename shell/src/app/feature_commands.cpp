#include "app/commands.h"

namespace qf {

void register_feature_commands(CommandTable& table) {
  // Each feature area registers its commands here.
  (void)table;
}

}  // namespace qf
