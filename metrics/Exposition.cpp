/*
 * Turns a Figures value into Prometheus metric families and then into the text a scrape returns.
 * familiesOf builds twelve families and adds one series to each per interface, adapter or plan.
 * Interface series are labelled by the interface's name, adapter and plan series by name and MAC.
 * It then moves the families that got any series into the result. expositionText passes that
 * result to the library's text serializer.
 */
#include "Exposition.h"

#include <sstream>

#include <prometheus/text_serializer.h>

namespace brisvale::metrics {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

// Counters and gauges of bytes go as doubles: exact up to 2^53 bytes (8 PiB).
ClientMetric metric(std::vector<ClientMetric::Label> labels, MetricType type, double value)
{
    // Only the field that matches the given type is set; the other keeps its default.
    ClientMetric result;
    result.label = std::move(labels);
    if (type == MetricType::Counter)
        result.counter.value = value;
    else
        result.gauge.value = value;
    return result;
}

}  // namespace

// Each family starts empty and is filled by the loops below, which keep the order of each list in
// the figures.
std::vector<MetricFamily> familiesOf(const Figures& figures, const std::string& version)
{
    MetricFamily received{"brisvale_interface_receive_bytes_total",
                          "Bytes received by the network interface, as its counters show them.",
                          MetricType::Counter,
                          {}};
    MetricFamily sent{"brisvale_interface_transmit_bytes_total",
                      "Bytes sent by the network interface, as its counters show them.",
                      MetricType::Counter,
                      {}};
    MetricFamily up{"brisvale_interface_up",
                    "1 when the network interface's operational status is up, 0 otherwise.",
                    MetricType::Gauge,
                    {}};
    MetricFamily speed{"brisvale_interface_speed_bytes",
                       "The link speed of the network interface in bytes per second.",
                       MetricType::Gauge,
                       {}};
    // The only label is the interface's name, so two entries with one name would give a family the
    // same series twice; interfacesOf drops such repeats.
    for (const InterfaceFigures& link : figures.interfaces) {
        const std::vector<ClientMetric::Label> labels{{"interface", link.name}};
        received.metric.push_back(
            metric(labels, MetricType::Counter, static_cast<double>(link.received)));
        sent.metric.push_back(metric(labels, MetricType::Counter, static_cast<double>(link.sent)));
        // The flag becomes 1 or 0, so a down interface still has a series.
        up.metric.push_back(metric(labels, MetricType::Gauge, link.up ? 1 : 0));
        // A speed of 0 means unknown and gives no series here, although the interface still has
        // its received, sent and up series. If every speed is 0, the family stays empty and is
        // left out below.
        if (link.speedBytes != 0)
            speed.metric.push_back(
                metric(labels, MetricType::Gauge, static_cast<double>(link.speedBytes)));
    }

    MetricFamily adapterReceived{"brisvale_adapter_receive_bytes_total",
                                 "Bytes the adapter received, all time, from the traffic history "
                                 "and what is not written yet.",
                                 MetricType::Counter,
                                 {}};
    MetricFamily adapterSent{
        "brisvale_adapter_transmit_bytes_total",
        "Bytes the adapter sent, all time, from the traffic history and what is not written yet.",
        MetricType::Counter,
        {}};
    MetricFamily monthReceived{"brisvale_adapter_month_receive_bytes",
                               "Bytes the adapter received in this calendar month so far.",
                               MetricType::Gauge,
                               {}};
    MetricFamily monthSent{"brisvale_adapter_month_transmit_bytes",
                           "Bytes the adapter sent in this calendar month so far.",
                           MetricType::Gauge,
                           {}};
    for (const AdapterFigures& adapter : figures.adapters) {
        // Name and MAC together label the series, so two adapters with one name but different MACs
        // stay apart; an adapter without a hardware address has an empty MAC label.
        const std::vector<ClientMetric::Label> labels{{"adapter", adapter.name},
                                                      {"mac", adapter.mac}};
        adapterReceived.metric.push_back(
            metric(labels, MetricType::Counter, static_cast<double>(adapter.allTime.rx)));
        adapterSent.metric.push_back(
            metric(labels, MetricType::Counter, static_cast<double>(adapter.allTime.tx)));
        monthReceived.metric.push_back(
            metric(labels, MetricType::Gauge, static_cast<double>(adapter.month.rx)));
        monthSent.metric.push_back(
            metric(labels, MetricType::Gauge, static_cast<double>(adapter.month.tx)));
    }

    MetricFamily planUsed{"brisvale_plan_used_bytes",
                          "Bytes the adapter's data plan counted in its billing cycle so far.",
                          MetricType::Gauge,
                          {}};
    MetricFamily planLimit{"brisvale_plan_limit_bytes",
                           "The limit of the adapter's data plan per billing cycle, in bytes.",
                           MetricType::Gauge,
                           {}};
    // Plans are labelled just as adapters are, so a plan's series can be matched with its
    // adapter's.
    for (const PlanFigures& plan : figures.plans) {
        const std::vector<ClientMetric::Label> labels{{"adapter", plan.name}, {"mac", plan.mac}};
        planUsed.metric.push_back(
            metric(labels, MetricType::Gauge, static_cast<double>(plan.used)));
        planLimit.metric.push_back(
            metric(labels, MetricType::Gauge, static_cast<double>(plan.limit)));
    }

    // Built with its single series already in it, so this family is never empty and always reaches
    // the output.
    MetricFamily build{"brisvale_build_info",
                       "The program's version, as a label; the value is always 1.",
                       MetricType::Gauge,
                       {metric({{"version", version}}, MetricType::Gauge, 1)}};
    // One series without labels, so this family is also always present.
    MetricFamily writable{"brisvale_history_writable",
                          "1 when this process writes the traffic history, 0 otherwise.",
                          MetricType::Gauge,
                          {metric({}, MetricType::Gauge, figures.historyWritable ? 1 : 0)}};

    std::vector<MetricFamily> families;
    // Pointers let each family be moved into the result instead of copied with all its series; the
    // locals are not used after this. The list's order is the order of the output.
    for (MetricFamily* family :
         {&received, &sent, &up, &speed, &adapterReceived, &adapterSent, &monthReceived, &monthSent,
          &planUsed, &planLimit, &build, &writable})
        if (!family->metric.empty())
            families.push_back(std::move(*family));
    return families;
}

std::string expositionText(const Figures& figures, const std::string& version)
{
    std::ostringstream out;
    // The serializer writes every family, with its help text and type, into the stream; the string
    // of that stream is the answer.
    prometheus::TextSerializer().Serialize(out, familiesOf(figures, version));
    return out.str();
}

}  // namespace brisvale::metrics
