// A battery's takes in maintenance rounds as events of its history (电池档案, varnodek-cli
// cells show), each with its level in its round as the rounds' rules judge it now.
#pragma once

#include <string>
#include <vector>

#include "log/battery_records.h"
#include "log/maintenance_rounds.h"
#include "maintenance/string_rounds.h"

namespace varnodek::maintenance {

// The battery's round takes put among its events in time order (after the other events of
// the same moment). A store error leaves the events as they were.
log::LogStatus addRoundTakes(log::MaintenanceRounds& store, const std::string& cellId, const DayOf& dayOf,
                             std::vector<log::BatteryEvent>& events);

}  // namespace varnodek::maintenance
