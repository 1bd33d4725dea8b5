#include "Accounting.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "CodePage.h"
#include "FieldText.h"

namespace brisvale::history {

namespace {

// A link of unknown speed is taken to carry at most this much a second: 2 GiB, about 17 Gbit/s.
constexpr std::uint64_t UnknownSpeedBytesPerSecond = std::uint64_t{1} << 31;
// A known speed is exceeded twice over before a difference counts as a restart.
constexpr std::uint64_t SpeedMargin = 2;

std::string keyText(const AdapterKey& key)
{
    return key.name + '\n' + key.mac;
}

// a × b, or the largest value where that would not fit.
std::uint64_t saturatedProduct(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b
               ? std::numeric_limits<std::uint64_t>::max()
               : a * b;
}

}  // namespace

std::uint64_t counterDifference(std::uint64_t last, std::uint64_t now, bool wide,
                                std::uint64_t speed,
                                std::optional<std::chrono::milliseconds> elapsed)
{
    if (!wide) {
        last &= 0xFFFF'FFFF;
        now &= 0xFFFF'FFFF;
    }
    if (now >= last)
        return now - last;
    const auto ms = static_cast<std::uint64_t>(
        std::max<std::int64_t>(elapsed.value_or(std::chrono::seconds(1)).count(), 1000));
    const std::uint64_t perSecond =
        speed != 0 ? saturatedProduct(speed / 8, SpeedMargin) : UnknownSpeedBytesPerSecond;
    const std::uint64_t ceiling = saturatedProduct(perSecond, ms) / 1000;
    if (wide) {
        // A counter that started again cannot have counted more than the link carried since;
        // a higher reading is the same counter gone back a little (drivers that sum per-queue
        // counters do so after a reconfiguration), and nothing passed.
        return now <= ceiling ? now : 0;
    }
    const std::uint64_t wrapped = (std::uint64_t{1} << 32) - last + now;
    return wrapped > ceiling ? now : wrapped;
}

void Adapter::add(int day, Amount amount)
{
    if (amount.rx == 0 && amount.tx == 0)
        return;
    auto entry = std::find_if(pending.rbegin(), pending.rend(),
                              [day](const DayAmount& d) { return d.day == day; });
    if (entry == pending.rend()) {
        pending.push_back({day, amount});
        return;
    }
    entry->bytes.rx += amount.rx;
    entry->bytes.tx += amount.tx;
}

namespace {

// No more than the 8 bytes a 32-bit row holds, whichever table the reading came from.
std::string addressText(std::span<const UCHAR> bytes)
{
    return adapters::hardwareAddressText(
        bytes.first(std::min<std::size_t>(bytes.size(), MAXLEN_PHYSADDR)));
}

}  // namespace

AdapterKey keyOf(const CounterReading& reading)
{
    return {adapters::utf8Of(reading.name), addressText(reading.address)};
}

void Accounting::restore(std::span<const InterfaceReading> saved)
{
    restored_.clear();
    for (const InterfaceReading& reading : saved)
        restored_[reading.index] = reading;
}

// An adapter is its name and permanent address where the system gives one, so that an address
// made up anew (per network, or daily) goes on in the same history; else its name and address.
Adapter& Accounting::adapterFor(const CounterReading& reading)
{
    AdapterKey key = keyOf(reading);
    std::string permanent = addressText(reading.permanentAddress);
    const std::string permanentKey = key.name + '\n' + permanent;
    if (!permanent.empty()) {
        if (auto known = byPermanent_.find(permanentKey); known != byPermanent_.end()) {
            Adapter& adapter = *known->second;
            if (adapter.key.mac != key.mac) {
                // The same hardware under another address: the address shown follows it.
                if (auto held = byKey_.find(keyText(adapter.key));
                    held != byKey_.end() && held->second == &adapter)
                    byKey_.erase(held);
                adapter.key.mac = std::move(key.mac);
                byKey_.try_emplace(keyText(adapter.key), &adapter);
                adapter.file.addressUnsaved = adapter.file.id != 0;
            }
            return adapter;
        }
    }
    const std::string text = keyText(key);
    if (auto known = byKey_.find(text); known != byKey_.end())
        return *known->second;
    adapters_.push_back(std::make_unique<Adapter>());
    Adapter& adapter = *adapters_.back();
    adapter.key = std::move(key);
    adapter.permanentMac = std::move(permanent);
    std::string converted;
    adapter.description =
        std::string(reading.row != nullptr ? adapters::descriptionUtf8(*reading.row, converted)
                                           : reading.description);
    byKey_.emplace(text, &adapter);
    if (!adapter.permanentMac.empty())
        byPermanent_.emplace(permanentKey, &adapter);
    new_.push_back(&adapter);
    return adapter;
}

// `interface` is a macro of the Windows headers.
void Accounting::hold(Interface& held, Adapter* holder)
{
    if (held.holder != nullptr)
        --held.holder->interfaces;
    held.holder = holder;
    if (holder != nullptr)
        ++holder->interfaces;
}

void Accounting::count(std::span<const CounterReading> readings, int day, std::int64_t nowMs,
                       bool counting, bool complete)
{
    const std::uint64_t cycle = ++cycles_;
    std::size_t read = 0;  // interfaces read in this cycle
    if (atPosition_.size() < readings.size())
        atPosition_.resize(readings.size(), nullptr);
    for (std::size_t position = 0; position < readings.size(); ++position) {
        const CounterReading& reading = readings[position];
        auto* at = atPosition_[position];
        bool first = false;
        if (at == nullptr || at->first != reading.index) {
            const auto made = interfaces_.try_emplace(reading.index);
            at = &*made.first;
            first = made.second;
            atPosition_[position] = at;
        }
        Interface& kept = at->second;
        if (kept.cycle != cycle) {
            kept.cycle = cycle;
            ++read;
        }
        const std::span<const UCHAR> address =
            reading.address.first(std::min<std::size_t>(reading.address.size(), MAXLEN_PHYSADDR));
        if (first || kept.name != reading.name || kept.addressLength != address.size() ||
            !std::equal(address.begin(), address.end(), kept.address.begin())) {
            hold(kept, &adapterFor(reading));
            kept.name.assign(reading.name);
            std::copy(address.begin(), address.end(), kept.address.begin());
            kept.addressLength = address.size();
        }
        std::optional<InterfaceReading> last;
        if (!first) {
            last = kept.last;
        } else if (auto saved = restored_.find(reading.index); saved != restored_.end()) {
            last = saved->second;
            restored_.erase(saved);
        }
        const InterfaceReading now{reading.index, reading.in, reading.out, reading.wide, nowMs};
        if (counting && last) {
            const bool wide = reading.wide && last->wide;
            std::optional<std::chrono::milliseconds> elapsed;
            if (last->takenMs)
                elapsed = std::chrono::milliseconds(nowMs - *last->takenMs);
            kept.holder->add(
                day, {counterDifference(last->in, reading.in, wide, reading.speed, elapsed),
                      counterDifference(last->out, reading.out, wide, reading.speed, elapsed)});
        }
        if (first || kept.last.in != now.in || kept.last.out != now.out ||
            kept.last.wide != now.wide)
            readingsUnsaved_ = true;
        kept.last = now;
    }
    if (!complete)
        return;
    // Interfaces that are gone, and readings of a run before this one whose interfaces went
    // while none ran: no later reading will count from them. Where interfaces are made and
    // deleted all day, keeping them would grow memory and the file without end.
    if (!restored_.empty()) {
        restored_.clear();
        readingsUnsaved_ = true;
    }
    for (auto at = interfaces_.begin(); read != interfaces_.size() && at != interfaces_.end();) {
        if (at->second.cycle == cycle) {
            ++at;
            continue;
        }
        hold(at->second, nullptr);
        at = interfaces_.erase(at);
        atPosition_.clear();
        readingsUnsaved_ = true;
    }
    forgetIdle();
}

// Adapters that hold no interface and have nothing to write: their rows on file stay, and
// should they come back, their rows are looked up again.
void Accounting::forgetIdle()
{
    const auto idle = [](const std::unique_ptr<Adapter>& a) {
        return a->interfaces == 0 && !a->unsaved();
    };
    if (std::none_of(adapters_.begin(), adapters_.end(), idle))
        return;
    for (const auto& adapter : adapters_)
        if (idle(adapter)) {
            if (auto held = byKey_.find(keyText(adapter->key));
                held != byKey_.end() && held->second == adapter.get())
                byKey_.erase(held);
            if (!adapter->permanentMac.empty())
                byPermanent_.erase(adapter->key.name + '\n' + adapter->permanentMac);
            std::erase(new_, adapter.get());
        }
    std::erase_if(adapters_, idle);
}

const Adapter* Accounting::holderOf(DWORD index) const
{
    const auto at = interfaces_.find(index);
    return at != interfaces_.end() ? at->second.holder : nullptr;
}

const Adapter* Accounting::find(const AdapterKey& key) const
{
    const auto at = byKey_.find(keyText(key));
    return at != byKey_.end() ? at->second : nullptr;
}

std::vector<Adapter*> Accounting::takeNewAdapters()
{
    return std::exchange(new_, {});
}

bool Accounting::unsaved() const
{
    return readingsUnsaved_ || std::any_of(adapters_.begin(), adapters_.end(),
                                           [](const auto& a) { return a->unsaved(); });
}

std::vector<InterfaceReading> Accounting::readings() const
{
    std::vector<InterfaceReading> all;
    all.reserve(interfaces_.size() + restored_.size());
    for (const auto& [index, kept] : interfaces_)
        all.push_back(kept.last);
    for (const auto& [index, reading] : restored_)
        all.push_back(reading);
    std::sort(all.begin(), all.end(), [](const InterfaceReading& a, const InterfaceReading& b) {
        return a.index < b.index;
    });
    return all;
}

void Accounting::written()
{
    for (const auto& adapter : adapters_) {
        adapter->pending.clear();
        adapter->file.descriptionUnsaved = false;
        adapter->file.addressUnsaved = false;
    }
    readingsUnsaved_ = false;
    forgetIdle();
}

void Accounting::fileReplaced()
{
    for (const auto& adapter : adapters_)
        adapter->file = {};
    readingsUnsaved_ = true;
}

void Accounting::clear()
{
    adapters_.clear();
    byKey_.clear();
    byPermanent_.clear();
    interfaces_.clear();
    atPosition_.clear();
    restored_.clear();
    new_.clear();
    cycles_ = 0;
    readingsUnsaved_ = false;
}

void addPending(std::vector<PeriodRow>& rows, const std::string& period, Amount amount)
{
    auto at = std::find_if(rows.begin(), rows.end(),
                           [&](const PeriodRow& r) { return r.period <= period; });
    if (at == rows.end() || at->period != period)
        at = rows.insert(at, {period, {}});
    at->bytes.rx += amount.rx;
    at->bytes.tx += amount.tx;
}

}  // namespace brisvale::history
