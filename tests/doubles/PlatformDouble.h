#pragma once
// A scripted stand-in for the platform's GetIfTable and GetIpAddrTable, the 64-bit table's calls
// and our own GetIfTableCounters, linked into the tests in place of the real ones. Each table
// behaves like the platform's (size call, fill call) over the rows it holds, unless the test
// scripts the next answers; every call is recorded.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "IPHLPAPI.h"

namespace brisvale::testing {

struct PlatformCall {
    bool hadBuffer = false;  // a table pointer was passed
    std::optional<ULONG> sizeIn;  // *pdwSize on entry; none for a null size pointer
    BOOL order = 0;
    DWORD result = 0;
};

template <typename Row>
struct ScriptedAnswer {
    DWORD result = NO_ERROR;
    std::optional<ULONG> sizeOut;  // written to *pdwSize when given
    std::optional<std::vector<Row>> rows;  // written to the buffer when given (if it fits)
    std::optional<DWORD> numEntries;  // the count written, when it should lie about the rows
};

template <typename Row>
class TableDouble {
public:
    // The platform's current table, answered by unscripted calls.
    std::vector<Row> rows;
    // Answers for the next calls, taken first-in first-out before the live table.
    std::deque<ScriptedAnswer<Row>> script;
    // Runs at the start of every call, with the number of calls made before it.
    std::function<void(std::size_t)> beforeCall;
    std::vector<PlatformCall> calls;

    void reset()
    {
        rows.clear();
        script.clear();
        beforeCall = nullptr;
        calls.clear();
    }

    // The table's size in bytes as the platform lays it out.
    static ULONG sizeFor(std::size_t count)
    {
        return static_cast<ULONG>(sizeof(DWORD) + count * sizeof(Row));
    }

    DWORD answer(void* table, ULONG* size, BOOL order);
};

using IfTableDouble = TableDouble<MIB_IFROW>;
using AddrTableDouble = TableDouble<MIB_IPADDRROW>;

// The 64-bit interface table: GetIfTable2 allocates a copy of the rows, GetIfEntry2 finds one
// by identifier or index, FreeMibTable releases, GetIfTableCounters answers the counters of
// the rows of these indexes (ERROR_INVALID_DATA when one has none); unless the test scripts the
// next answers.
struct IfTable2Double {
    std::vector<MIB_IF_ROW2> rows;
    // Results for the next GetIfTable2 calls (a failure stores no table; NO_ERROR the rows).
    std::deque<DWORD> tableScript;
    // Results for the next GetIfEntry2 calls (a failure writes nothing; NO_ERROR looks up).
    std::deque<DWORD> entryScript;
    // Results for the next GetIfTableCounters calls (a failure writes nothing; NO_ERROR looks up).
    std::deque<DWORD> countersScript;
    std::size_t tableCalls = 0;
    std::size_t countersCalls = 0;
    std::vector<NET_IFINDEX> entryCalls;  // the index each GetIfEntry2 call asked for
    std::size_t tablesOut = 0;  // allocated and not yet released
    // IfTableListsFilterInterfaces' answer: a table like Windows', whose rows without their
    // counters cannot be told from filter layers.
    bool listsFilterInterfaces = false;

    void reset()
    {
        rows.clear();
        tableScript.clear();
        entryScript.clear();
        countersScript.clear();
        tableCalls = 0;
        countersCalls = 0;
        entryCalls.clear();
        tablesOut = 0;
        listsFilterInterfaces = false;
    }
};

IfTableDouble& ifTable();
AddrTableDouble& addrTable();
IfTable2Double& ifTable2();

// Clears the tables, their scripts and their call records.
void resetPlatform();

// Rows built for tests.
MIB_IFROW makeIfRow(DWORD index, DWORD inOctets = 0, DWORD outOctets = 0, DWORD speed = 0);
MIB_IPADDRROW makeAddrRow(DWORD index, BYTE a, BYTE b, BYTE c, BYTE d);
// A 64-bit row with every field the program reads set from the arguments and the rest zero.
MIB_IF_ROW2 makeIfRow2(NET_IFINDEX index, ULONG64 inOctets = 0, ULONG64 outOctets = 0,
                       ULONG64 speed = 0);
// Sets the row's hardware and filter flags, as Windows marks a card (hardware), a filter layer
// stacked on it (filter, and hardware where the card below is) and a virtual adapter (neither).
void setKind(MIB_IF_ROW2& row, bool hardware, bool filter);
// Sets a UTF-16 field from ASCII text, with its terminating zero.
void setText(WCHAR (&field)[IF_MAX_STRING_SIZE + 1], const char* text);
// Sets dwDescrLen and bDescr from the text, the terminating zero counted.
void setDescription(MIB_IFROW& row, const char* text);

}  // namespace brisvale::testing
