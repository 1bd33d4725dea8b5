#pragma once
// The traffic record of one network interface, and the texts of byte amounts and bit rates.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "IPHLPAPI.h"
#include "IfTableCounters.h"
#include "LocalClock.h"
#include "RegionalSettings.h"
#include "SampleRing.h"

class TTraffic;

namespace brisvale::traffic {

// The longest time between two poll cycles, in whole seconds, that is still one cycle. A longer
// one (the machine suspended, or stalled) is a gap of that many cycles.
inline constexpr std::uint64_t LongestCycle = 2;

// How many cycles `seconds` since the last poll cycle count for: one up to LongestCycle, all of
// them beyond.
constexpr std::uint64_t cyclesOf(std::uint64_t seconds)
{
    return seconds > LongestCycle ? seconds : 1;
}

// The whole seconds, rounded to the nearest, of a time between two poll cycles.
constexpr std::uint64_t wholeSeconds(std::chrono::milliseconds elapsed)
{
    return elapsed.count() <= 0 ? 0 : static_cast<std::uint64_t>((elapsed.count() + 500) / 1000);
}

// An interface's 64-bit octet counters, as one reading of the interface table gave them.
struct WideOctets {
    std::uint64_t in = 0;
    std::uint64_t out = 0;
};

// The 64-bit counters of a row's reading, or none.
inline std::optional<WideOctets> wideOctetsOf(const TIfCounters* counters)
{
    if (counters == nullptr)
        return std::nullopt;
    return WideOctets{counters->InOctets, counters->OutOctets};
}

}  // namespace brisvale::traffic

// An event of a record: a handler bound to its object, called with the record; an empty one is
// skipped.
using TTrafficEvent = std::function<void(TTraffic* Sender)>;

// Turns the cumulative octet counters of one interface into per-sample, peak, average and total
// figures. The counters and the per-sample figures are unsigned 32-bit, their differences taken
// modulo 2^32; the totals are unsigned 64-bit sums of the samples, so that they go on past 4 GiB.
class TTraffic {
public:
    // Builds the record from the interface's row and calls OnCreated last, with every field set
    // but Found and the two events.
    TTraffic(const MIB_IFROW& row, const TTrafficEvent& OnCreated);

    TTraffic(const TTraffic&) = delete;
    TTraffic& operator=(const TTraffic&) = delete;

    // One sample of the interface's counters and link speed.
    void NewValues(DWORD inOctets, DWORD outOctets, DWORD speed);
    // One poll cycle `seconds` after the last one, on a clock that counts suspend, with the row's
    // 64-bit counters where the reading has them (null otherwise). Up to LongestCycle it is one
    // sample, NewValues. Longer, it is a gap taken as that many cycles of equal samples: the
    // totals take the whole difference (from the 64-bit counters where both this reading and the
    // last one have them, so that no wrap of the 32-bit ones is lost), the figures of the last
    // sample and the peaks the share of one second, the sample counts as many samples as the
    // difference fills, so that the averages follow; SecondsActive advances by `seconds`. A gap
    // puts nothing into Samples: the poll cycle opens its slots as gaps. Frozen, a gap only
    // advances SecondsActive, as a frozen sample does.
    void NewCycle(DWORD inOctets, DWORD outOctets, DWORD speed, std::uint64_t seconds,
                  const TIfCounters* wide);
    // Restarts the statistics; the last readings and the averages stay until the next sample.
    void ClearCounters();
    void Freeze();
    void UnFreeze();
    void SetDisconnected();

    // "Connected, Running", "Connected, NOT running", "NOT connected, Running" or
    // "NOT connected, NOT running".
    std::string GetStatus() const;
    // SecondsActive as hh:mm:ss; hours are not limited to two digits.
    std::string GetActiveTime() const;

    // The text of the first IPv4 address bound to the interface index, or "!not_found!".
    static std::string LookupIPAddress(DWORD index);

    std::string IPAddress;
    std::string MACAddress;
    DWORD InPerSec = 0;
    std::uint64_t TotalIn = 0;
    DWORD PeakInSec = 0;
    DWORD InterfaceIndex = 0;
    DWORD InSamples = 0;
    DWORD SecondsActive = 0;
    DWORD LastInOctets = 0;
    std::string Description;
    std::uint64_t TotalOut = 0;
    DWORD PeakOutSec = 0;
    DWORD OutPerSec = 0;
    DWORD LastOutOctets = 0;
    DWORD OutSamples = 0;
    DWORD AvgInSec = 0;
    DWORD AvgOutSec = 0;
    TDateTime StartedAt{};
    bool Running = false;
    TTrafficEvent OnFreeze;
    TTrafficEvent OnUnFreeze;
    bool Connected = false;
    bool Found = false;
    DWORD Speed = 0;
    // The link's receive speed in bits per second, whole: the poll cycle sets it from its reading
    // of the 64-bit table where there is one, where a link faster than 4 Gbit/s is not cut down.
    // The row's 32-bit speed until then.
    std::uint64_t LinkSpeed = 0;
    // The 64-bit counters read with LastInOctets and LastOutOctets, where that reading had them:
    // set by the poll cycle at creation, and by NewCycle with the last readings.
    std::optional<brisvale::traffic::WideOctets> LastWideOctets;
    // The per-sample figures of the last poll cycles; the poll cycle opens a slot for every
    // record, a sample taken while running fills it, and ClearCounters empties it.
    brisvale::traffic::SampleRing Samples;
};

inline constexpr const char* NotFoundAddress = "!not_found!";

// "1.13 KB": the amount in B, KB, MB, GB, TB or PB, rounded half up to two decimals.
std::string FormatBytes(std::uint64_t amount, const TFormatSettings& settings = FormatSettings());

// "1.01 Kbps": the rate in bps, Kbps, Mbps, Gbps or Tbps, rounded half up to two decimals.
std::string FormatBitRate(std::uint64_t rate, const TFormatSettings& settings = FormatSettings());

// A link speed the system does not know: Windows reports 2^64 - 1 bits per second in the 64-bit
// table (a card without a link, many virtual adapters), 2^32 - 1 in the 32-bit one. No link runs
// at either. A speed of 0 is a known one.
constexpr bool LinkSpeedKnown(std::uint64_t speed)
{
    return speed != UINT64_MAX && speed != UINT32_MAX;
}

// The text of an unknown link speed: an en dash, in UTF-8.
inline constexpr const char* UnknownSpeedText = "\xE2\x80\x93";

// A link speed as FormatBitRate writes it, or UnknownSpeedText where it is not known.
std::string FormatLinkSpeed(std::uint64_t speed,
                            const TFormatSettings& settings = FormatSettings());
