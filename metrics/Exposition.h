#pragma once
// The figures as Prometheus metric families, and as the text a scrape answers with (the text
// exposition format 0.0.4): names with the program's prefix, amounts in bytes, counters ending in
// _total, a help text and a type for each, no timestamps.

#include <string>
#include <vector>

#include <prometheus/metric_family.h>

#include "Figures.h"

namespace brisvale::metrics {

// The families in a fixed order, series in the figures' order; a family without series is left
// out (the interfaces' without interfaces, the adapters' without history).
// brisvale_interface_speed_bytes has no series for an interface whose speed is not known.
std::vector<prometheus::MetricFamily> familiesOf(const Figures& figures,
                                                 const std::string& version);

// The families as the exposer serves them.
std::string expositionText(const Figures& figures, const std::string& version);

}  // namespace brisvale::metrics
