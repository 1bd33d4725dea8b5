#pragma once
// Counts the releases of traffic records: each tracked record carries one token in its
// OnUnFreeze handler, and the token's destructor runs when the record's handler goes, that is
// when the record is released.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "TrafficUnit.h"

namespace brisvale::testing {

class ReleaseLedger {
public:
    struct Token {
        Token(ReleaseLedger* ledger, int id) : ledger(ledger), id(id) {}
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() { ++ledger->releases[static_cast<std::size_t>(id)]; }
        ReleaseLedger* ledger;
        int id;
    };

    // Fits a token into a record that has none yet, keeping its handler; returns its id.
    int track(TTraffic* record)
    {
        const int id = static_cast<int>(releases.size());
        releases.push_back(0);
        auto token = std::make_shared<Token>(this, id);
        record->OnUnFreeze = [token, handler = std::move(record->OnUnFreeze)](TTraffic* sender) {
            if (handler)
                handler(sender);
        };
        return id;
    }

    // The tracked records not released yet.
    long live() const
    {
        long count = 0;
        for (int released : releases)
            count += released == 0 ? 1 : 0;
        return count;
    }

    std::vector<int> releases;  // per id
};

}  // namespace brisvale::testing
