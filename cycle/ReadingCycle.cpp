#include "ReadingCycle.h"

namespace brisvale::cycle {

bool ReadingCycle::step(bool hardwareOnly)
{
    // A failed or torn read, or a table without rows, tells nothing about any interface.
    if (!reading_.read())
        return false;
    // A reading that cannot tell which interfaces are hardware counts nothing in that view:
    // counting the others for a cycle would give them history they are not to have.
    if (hardwareOnly && !reading_.keepHardwareOnly())
        return false;
    usable_ = true;
    if (history_ != nullptr)
        history_->feed(reading_);
    publish();
    return true;
}

void ReadingCycle::setBoard(metrics::Board* board)
{
    board_ = board;
    if (usable_)
        publish();
}

void ReadingCycle::publish()
{
    if (board_ != nullptr)
        board_->publish(metrics::figuresOf(reading_, history_));
}

}  // namespace brisvale::cycle
