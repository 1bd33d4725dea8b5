#include "TrafficUnit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

#include "CodePage.h"
#include "FieldText.h"
#include "IPHelper.h"

namespace {

// One direction of a sample. The difference wraps modulo 2^32 by definition, so a counter that
// passed 2^32 - 1 still gives the right figure; the 64-bit total does not wrap in any real run.
void sampleHalf(DWORD reading, DWORD& last, DWORD& perSec, std::uint64_t& total, DWORD& samples,
                DWORD& peak, DWORD& average)
{
    perSec = reading - last;
    total += perSec;
    if (perSec != 0)
        ++samples;
    if (perSec > peak)
        peak = perSec;
    // The only way the division could fail is a zero divisor. The total sums the samples counted
    // (a sample of 0 adds nothing), so the average never exceeds the largest of them and fits.
    average = samples != 0 ? static_cast<DWORD>(total / samples) : 0;
    last = reading;
}

// One direction of a gap of `cycles` cycles that carried `amount` bytes: as many samples of
// equal share, the remainder spread one byte to a sample, so that the samples that carried
// anything are all of them or, below one byte each, as many as there were bytes.
void gapHalf(std::uint64_t amount, std::uint64_t cycles, DWORD reading, DWORD& last, DWORD& perSec,
             std::uint64_t& total, DWORD& samples, DWORD& peak, DWORD& average)
{
    constexpr std::uint64_t Largest = std::numeric_limits<DWORD>::max();
    perSec = static_cast<DWORD>(std::min(amount / cycles, Largest));
    total += amount;
    // Counts of samples go on modulo 2^32, as a count of seconds does.
    samples += static_cast<DWORD>(std::min(amount, cycles));
    if (perSec > peak)
        peak = perSec;
    average = samples != 0 ? static_cast<DWORD>(std::min(total / samples, Largest)) : 0;
    last = reading;
}

// The bytes that passed since the last reading: the 64-bit difference where both readings have
// one and the counter went on; the 32-bit one, modulo 2^32, where not.
std::uint64_t passed(DWORD reading, DWORD last, const std::optional<std::uint64_t>& wide,
                     const std::optional<std::uint64_t>& lastWide)
{
    if (wide && lastWide && *wide >= *lastWide)
        return *wide - *lastWide;
    return static_cast<DWORD>(reading - last);
}

struct Unit {
    std::uint64_t divisor;
    const char* name;
};

std::string groupThousands(std::uint64_t whole, const std::string& separator)
{
    std::string digits = std::to_string(whole);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3 * separator.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

// The quotient value / divisor rounded half up to hundredths, exactly, in integers. The whole
// units are split off first: 200 times a 64-bit value would not fit, 200 times the remainder does.
std::string formatQuantity(std::uint64_t value, const Unit& unit, const TFormatSettings& settings)
{
    const std::uint64_t remainder = value % unit.divisor;
    const std::uint64_t hundredths =
        value / unit.divisor * 100 + (200 * remainder + unit.divisor) / (2 * unit.divisor);
    char decimals[3];
    std::snprintf(decimals, sizeof decimals, "%02u", static_cast<unsigned>(hundredths % 100));
    return groupThousands(hundredths / 100, settings.ThousandSeparator) +
           settings.DecimalSeparator + decimals + ' ' + unit.name;
}

// The first unit whose bound the value lies below; the largest one otherwise.
template <std::size_t N>
const Unit& unitFor(std::uint64_t value, const Unit (&units)[N], std::uint64_t step)
{
    std::uint64_t bound = step;
    for (std::size_t i = 0; i + 1 < N; ++i, bound *= step)
        if (value < bound)
            return units[i];
    return units[N - 1];
}

constexpr std::uint64_t KiB = 1024;
constexpr Unit ByteUnits[] = {{1, "B"},
                              {KiB, "KB"},
                              {KiB * KiB, "MB"},
                              {KiB * KiB * KiB, "GB"},
                              {KiB * KiB * KiB * KiB, "TB"},
                              {KiB * KiB * KiB * KiB * KiB, "PB"}};
constexpr std::uint64_t Kilo = 1000;
constexpr Unit RateUnits[] = {{1, "bps"},
                              {Kilo, "Kbps"},
                              {Kilo * Kilo, "Mbps"},
                              {Kilo * Kilo * Kilo, "Gbps"},
                              {Kilo * Kilo * Kilo * Kilo, "Tbps"}};

}  // namespace

TTraffic::TTraffic(const MIB_IFROW& row, const TTrafficEvent& OnCreated)
{
    Running = true;
    Connected = true;
    InterfaceIndex = row.dwIndex;
    IPAddress = LookupIPAddress(row.dwIndex);
    MACAddress = MacAddrToStr(row.bPhysAddr, row.dwPhysAddrLen);
    std::string converted;
    Description = std::string(brisvale::adapters::descriptionUtf8(row, converted));
    LastInOctets = row.dwInOctets;
    LastOutOctets = row.dwOutOctets;
    StartedAt = Now();
    Speed = row.dwSpeed;
    LinkSpeed = row.dwSpeed;
    if (OnCreated)
        OnCreated(this);
}

void TTraffic::NewValues(DWORD inOctets, DWORD outOctets, DWORD speed)
{
    ++SecondsActive;
    if (!Running)
        return;
    Speed = speed;
    sampleHalf(inOctets, LastInOctets, InPerSec, TotalIn, InSamples, PeakInSec, AvgInSec);
    sampleHalf(outOctets, LastOutOctets, OutPerSec, TotalOut, OutSamples, PeakOutSec, AvgOutSec);
    Samples.take(InPerSec, OutPerSec);
}

void TTraffic::NewCycle(DWORD inOctets, DWORD outOctets, DWORD speed, std::uint64_t seconds,
                        const TIfCounters* wide)
{
    const std::uint64_t cycles = brisvale::traffic::cyclesOf(seconds);
    const std::optional<brisvale::traffic::WideOctets> now = brisvale::traffic::wideOctetsOf(wide);
    if (cycles == 1) {
        NewValues(inOctets, outOctets, speed);
        if (Running)
            LastWideOctets = now;
        return;
    }
    SecondsActive += static_cast<DWORD>(cycles);
    if (!Running)
        return;
    Speed = speed;
    const auto in = [](const auto& octets) {
        return octets ? std::optional<std::uint64_t>(octets->in) : std::nullopt;
    };
    const auto out = [](const auto& octets) {
        return octets ? std::optional<std::uint64_t>(octets->out) : std::nullopt;
    };
    gapHalf(passed(inOctets, LastInOctets, in(now), in(LastWideOctets)), cycles, inOctets,
            LastInOctets, InPerSec, TotalIn, InSamples, PeakInSec, AvgInSec);
    gapHalf(passed(outOctets, LastOutOctets, out(now), out(LastWideOctets)), cycles, outOctets,
            LastOutOctets, OutPerSec, TotalOut, OutSamples, PeakOutSec, AvgOutSec);
    LastWideOctets = now;
}

void TTraffic::ClearCounters()
{
    StartedAt = Now();
    SecondsActive = 0;
    InSamples = 0;
    OutSamples = 0;
    TotalIn = 0;
    TotalOut = 0;
    InPerSec = 0;
    OutPerSec = 0;
    PeakInSec = 0;
    PeakOutSec = 0;
    Samples.clear();
}

void TTraffic::Freeze()
{
    Running = false;
    if (OnFreeze)
        OnFreeze(this);
}

void TTraffic::UnFreeze()
{
    Running = true;
    if (OnUnFreeze)
        OnUnFreeze(this);
}

void TTraffic::SetDisconnected()
{
    Connected = false;
    Running = false;
}

std::string TTraffic::GetStatus() const
{
    std::string status = Connected ? "Connected" : "NOT connected";
    status += Running ? ", Running" : ", NOT running";
    return status;
}

std::string TTraffic::GetActiveTime() const
{
    // unsigned, not DWORD: "%u" must fit wherever DWORD is unsigned long.
    const unsigned total = SecondsActive;
    const unsigned hours = total / 3600;
    const unsigned minutes = (total - 3600 * hours) / 60;
    const unsigned seconds = total - 3600 * hours - 60 * minutes;
    char text[32];
    std::snprintf(text, sizeof text, "%.2u:%.2u:%.2u", hours, minutes, seconds);
    return text;
}

std::string TTraffic::LookupIPAddress(DWORD index)
{
    TMibIPAddrArray table;
    GetIPAddrTableArray(table);
    const auto row = std::find_if(table.begin(), table.end(),
                                  [index](const MIB_IPADDRROW& r) { return r.dwIndex == index; });
    return row != table.end() ? IPAddrToStr(row->dwAddr) : NotFoundAddress;
}

std::string FormatBytes(std::uint64_t amount, const TFormatSettings& settings)
{
    return formatQuantity(amount, unitFor(amount, ByteUnits, 1024), settings);
}

std::string FormatBitRate(std::uint64_t rate, const TFormatSettings& settings)
{
    return formatQuantity(rate, unitFor(rate, RateUnits, 1000), settings);
}

std::string FormatLinkSpeed(std::uint64_t speed, const TFormatSettings& settings)
{
    return LinkSpeedKnown(speed) ? FormatBitRate(speed, settings) : UnknownSpeedText;
}
